#pragma once

#include "scrivet/core/editor_clock.h"
#include "scrivet/view/scrivet_animation_value.h"

#include <QObject>

#include <memory>

namespace orvane {

// Drives a ScrivetAnimationValue on the library clock, so tests step the
// caret blink and the line flash with their fake clock. A forward run ticks a
// frame at a time until it ends; the endless blink wakes only when the caret
// shows or hides, so an editor at rest costs two timer events a second.
class ScrivetAnimationController {
public:
    static constexpr qint64 kFrameMs = 16;

    explicit ScrivetAnimationController(qint64 durationMs, double initialValue = 0.0);
    ~ScrivetAnimationController();
    ScrivetAnimationController(const ScrivetAnimationController &) = delete;
    ScrivetAnimationController &operator=(const ScrivetAnimationController &) = delete;

    ScrivetAnimationValue &animation() { return m_value; }
    // Where the run stands now; for the blink, the exact point of its sweep.
    double value() const;
    qint64 durationMs() const { return m_durationMs; }
    bool isAnimating() const { return m_mode != Mode::Idle; }

    // Stops and holds the value.
    void setValue(double value);
    void stop();
    // Runs from the current value down to 0 and back up, one sweep per
    // duration, until stopped. Meanwhile the animation's value holds whether
    // the sweep is above one half (1) or not (0), and notifies only when that
    // flips: what draws it shows or hides, it never fades.
    void repeatReverse();
    // Runs from `from` up to 1 over the duration, then stops.
    void forward(double from = 0.0);
    void dispose();

private:
    enum class Mode { Idle, RepeatReverse, Forward };
    void scheduleTick();
    void tick();
    double sweepValueAt(qint64 nowMs) const;
    bool sweepShownAt(double elapsedMs) const;
    double nextFlipAfter(double elapsedMs) const;
    void scheduleFlip();
    void flip();

    ScrivetAnimationValue m_value;
    qint64 m_durationMs;
    Mode m_mode = Mode::Idle;
    qint64 m_startMs = 0;
    double m_from = 0;
    EditorTimer m_timer;
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>();
};

} // namespace orvane
