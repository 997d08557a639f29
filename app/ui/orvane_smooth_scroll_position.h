#pragma once

#include "app/core/clock.h"
#include "app/ui/frame_ticker.h"
#include "app/ui/orvane_scroll_position.h"

#include <optional>

namespace orvane {

// A position that turns mouse-wheel steps into a short eased glide. A run of
// wheel steps sends one start, several updates and one end notification; the
// end comes 90 ms after the last step once the glide has settled.
class OrvaneSmoothScrollPosition : public OrvaneScrollPosition {
    Q_OBJECT
public:
    static constexpr qint64 idleFinishMs = 90;
    static constexpr double settleDistance = 0.45;
    static constexpr double fineStep = 8.0;

    using OrvaneScrollPosition::OrvaneScrollPosition;
    ~OrvaneSmoothScrollPosition() override;

    void pointerScroll(double delta) override;
    void jumpTo(double value) override;
    void animateTo(double to, qint64 durationMs) override;
    void absorb(OrvaneScrollPosition *other) override;
    void drag() override;
    void dispose() override;

    bool isWheelRunActive() const { return m_wheelRunActive; }
    double wheelTargetPixels() const { return m_wheelTargetPixels; }
    bool isGliding() const { return m_ticker && m_ticker->isTicking(); }

    // One frame of the glide; the ticker calls it with the time since it
    // started (frame gaps longer than 50 ms count as 50 ms).
    void onTick(qint64 elapsedUs);

    // Ends a run of wheel steps now; with `apply` the glide's target is
    // taken first, else the position stays where the glide left it.
    void _finishPointerSession(bool apply) { finishPointerSession(apply); }

private:
    void beginPointerSessionIfNeeded();
    void ensureTicker();
    void armIdleFinish();
    void applyPointerPixels(double value);
    void finishPointerSession(bool apply);
    void stopTicker();

    std::unique_ptr<FrameTicker> m_ticker;
    TimerHandle m_idleFinishTimer;
    std::optional<qint64> m_lastTickElapsedUs;
    bool m_wheelRunActive = false;
    bool m_wheelStartNotified = false;
    bool m_finishingWheelRun = false;
    double m_wheelTargetPixels = 0.0;
};

} // namespace orvane
