#pragma once

#include "app/core/clock.h"
#include "app/ui/frame_ticker.h"

#include <QObject>

#include <functional>

namespace orvane {

// A value that runs from 0 to 1 (forward) or back to 0 (reverse) over a
// fixed duration on the Clock. The value is read from the clock's time, so
// it is exact at any moment; a frame ticker asks for repaints in between and
// a timer at the exact end settles it. A run that starts part-way takes the
// matching part of the duration.
class OrvaneAnimationController {
public:
    enum class Status { dismissed, forward, reverse, completed };

    // `context` drops pending frames and the end once it is gone.
    OrvaneAnimationController(const QObject *context, qint64 durationMs);
    ~OrvaneAnimationController();
    OrvaneAnimationController(const OrvaneAnimationController &) = delete;
    OrvaneAnimationController &operator=(const OrvaneAnimationController &) = delete;

    // Runs once per frame while animating and once when the value settles.
    void setOnTick(std::function<void()> onTick) { m_onTick = std::move(onTick); }
    // Runs on every change of status, after the value has settled. It must
    // not destroy the controller (delete its owner later instead).
    void setOnStatus(std::function<void(Status)> onStatus) { m_onStatus = std::move(onStatus); }

    void forward() { run(1.0); }
    void reverse() { run(0.0); }
    // Jumps to `value` and stops.
    void setValue(double value);

    double value() const;
    Status status() const { return m_status; }
    bool isAnimating() const { return m_status == Status::forward || m_status == Status::reverse; }
    qint64 durationMs() const { return m_durationMs; }

private:
    void run(double target);
    void settle();

    const QObject *m_context;
    qint64 m_durationMs;
    std::function<void()> m_onTick;
    std::function<void(Status)> m_onStatus;
    FrameTicker m_ticker;
    TimerHandle m_end;
    Status m_status = Status::dismissed;
    double m_from = 0.0;
    double m_target = 0.0;
    qint64 m_startMs = 0;
    qint64 m_runMs = 0;
};

} // namespace orvane
