/*
 * Turns wheel deltas into a target that the pixels approach frame by frame. pointerScroll opens a
 * run, shifts m_wheelTargetPixels, and either applies it at once or lets the ticker glide there;
 * an idle timer, armed again by each accepted step, closes the run. Jumps, animations and drags
 * close the run before they act, so the glide does not pull against them.
 */
#include "app/ui/orvane_smooth_scroll_position.h"

#include "app/ui/orvane_desktop_smooth_scroll_helper.h"

#include <cmath>

namespace orvane {

OrvaneSmoothScrollPosition::~OrvaneSmoothScrollPosition()
{
    m_idleFinishTimer.cancel();
    m_ticker.reset();
}

void OrvaneSmoothScrollPosition::pointerScroll(double delta)
{
    if (isDisposed())
        return;
    if (delta == 0.0) {
        finishPointerSession(true);
        goBallistic(0.0);
        return;
    }
    const double s = OrvaneDesktopSmoothScrollHelper::scalePointerDelta(delta);
    // Checked only outside a run: during one the pixels lag behind the target, so they do not tell
    // whether a step still matters.
    if (!m_wheelRunActive && isLaidOut() && clampToRange(*pixels() + s) == *pixels())
        return; // already at the edge in that direction
    beginPointerSessionIfNeeded();
    updateUserScrollDirection(-s > 0 ? ScrollDirection::Forward : ScrollDirection::Reverse);
    setIsScrolling(true);
    // Steps add to the target, not to the pixels: two steps of 50 from 100 aim at 200 even if the
    // glide has only reached 130.
    m_wheelTargetPixels = clampToRange(m_wheelTargetPixels + s);
    // The distance is tested as well as the step, so a small step during a long glide extends it
    // instead of jumping to its end.
    if (std::abs(s) <= fineStep && pixels() && std::abs(m_wheelTargetPixels - *pixels()) <= fineStep) {
        // Trackpads and fine wheels: no glide.
        applyPointerPixels(m_wheelTargetPixels);
        armIdleFinish();
        return;
    }
    ensureTicker();
    armIdleFinish();
}

void OrvaneSmoothScrollPosition::beginPointerSessionIfNeeded()
{
    if (m_wheelRunActive)
        return;
    goIdle();
    m_wheelRunActive = true;
    m_wheelTargetPixels = pixels().value_or(0.0);
    setIsScrolling(true);
    didStartScroll();
    m_wheelStartNotified = true;
}

void OrvaneSmoothScrollPosition::ensureTicker()
{
    if (!m_ticker)
        m_ticker = std::make_unique<FrameTicker>(this, [this](qint64 us) { onTick(us); });
    if (!m_ticker->isTicking()) {
        // Elapsed time counts from the ticker's start, so the base restarts with it; a step that
        // finds the ticker running leaves both alone.
        m_lastTickElapsedUs = 0;
        m_ticker->start();
    }
}

void OrvaneSmoothScrollPosition::stopTicker()
{
    if (m_ticker)
        m_ticker->stop();
}

void OrvaneSmoothScrollPosition::onTick(qint64 elapsedUs)
{
    if (!m_wheelRunActive || !pixels()) {
        stopTicker();
        return;
    }
    double dt = m_lastTickElapsedUs ? double(elapsedUs - *m_lastTickElapsedUs) / 1'000'000.0 : 0.0;
    m_lastTickElapsedUs = elapsedUs;
    // A first tick without measurable time counts as one 60 Hz frame; otherwise it would move
    // nothing.
    if (dt <= 0)
        dt = 1.0 / 60.0;
    if (dt > 0.05)
        dt = 0.05;
    // The extents may have changed since the wheel event.
    m_wheelTargetPixels = clampToRange(m_wheelTargetPixels);
    const double current = *pixels();
    // The share covered depends on time, not on the number of frames: 1/60 s closes about 31% of
    // the gap, so 0 moves to about 30.7 for a target of 100.
    const double next = current + (m_wheelTargetPixels - current) * (1.0 - std::exp(-22.0 * dt));
    // The curve alone would only creep towards the target, so the last 0.45 is taken in one step.
    if (std::abs(next - m_wheelTargetPixels) > settleDistance) {
        applyPointerPixels(next);
    } else {
        applyPointerPixels(m_wheelTargetPixels);
        stopTicker();
    }
}

void OrvaneSmoothScrollPosition::applyPointerPixels(double value)
{
    if (!pixels())
        return;
    // std::clamp needs ordered bounds; the inner max provides them when the maximum extent lies
    // below the minimum.
    if (hasContentDimensions())
        value = std::clamp(value, *minScrollExtent(), std::max(*minScrollExtent(), *maxScrollExtent()));
    const double old = *pixels();
    if (value == old)
        return;
    forcePixels(value);
    didUpdateScrollPositionBy(value - old);
}

void OrvaneSmoothScrollPosition::armIdleFinish()
{
    m_idleFinishTimer.cancel();
    m_idleFinishTimer = Clock::instance().singleShot(idleFinishMs, this, [this] {
        if (!m_wheelRunActive)
            return;
        if (isGliding() && pixels() && std::abs(*pixels() - m_wheelTargetPixels) > settleDistance) {
            armIdleFinish(); // never end a run while the glide is under way
            return;
        }
        finishPointerSession(true);
        goBallistic(0.0);
    });
}

void OrvaneSmoothScrollPosition::finishPointerSession(bool apply)
{
    // A listener that jumps during the notifications below comes back here through jumpTo; the
    // flag keeps it from ending the run twice.
    if (m_finishingWheelRun || !m_wheelRunActive) {
        m_idleFinishTimer.cancel();
        stopTicker();
        return;
    }
    m_finishingWheelRun = true;
    m_idleFinishTimer.cancel();
    m_idleFinishTimer = TimerHandle();
    stopTicker();
    m_lastTickElapsedUs.reset();
    if (apply && pixels())
        applyPointerPixels(m_wheelTargetPixels);
    m_wheelRunActive = false;
    if (m_wheelStartNotified) {
        m_wheelStartNotified = false;
        didEndScroll();
    }
    m_finishingWheelRun = false;
}

void OrvaneSmoothScrollPosition::jumpTo(double value)
{
    finishPointerSession(false);
    OrvaneScrollPosition::jumpTo(value);
}

void OrvaneSmoothScrollPosition::animateTo(double to, qint64 durationMs)
{
    finishPointerSession(false);
    OrvaneScrollPosition::animateTo(to, durationMs);
}

void OrvaneSmoothScrollPosition::absorb(OrvaneScrollPosition *other)
{
    finishPointerSession(false);
    OrvaneScrollPosition::absorb(other);
}

void OrvaneSmoothScrollPosition::drag()
{
    // Takes the glide's target first, so the drag starts from where the wheel was heading; jumpTo,
    // animateTo and absorb leave the target unapplied.
    finishPointerSession(true);
    OrvaneScrollPosition::drag();
}

void OrvaneSmoothScrollPosition::dispose()
{
    m_idleFinishTimer.cancel();
    m_ticker.reset();
    m_wheelRunActive = false;
    m_wheelStartNotified = false;
    m_finishingWheelRun = false;
    OrvaneScrollPosition::dispose();
}

} // namespace orvane
