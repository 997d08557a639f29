/*
 * Drives a number between 0 and 1 over time, either as one rising run or as an endless
 * back-and-forth sweep. A single timer serves both modes, so each start first stops whatever was
 * running. The rising run stores a new value every frame, while the sweep stores just 0 or 1 and
 * wakes only when that shown state flips. Reading the value during a sweep computes the exact
 * position from the clock instead.
 */
#include "scrivet/view/scrivet_animation_controller.h"

#include "scrivet/core/scrivet_host.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// A duration below 1 is raised to 1, because the sweep and tick arithmetic divides by it.
ScrivetAnimationController::ScrivetAnimationController(qint64 durationMs, double initialValue)
    : m_value(initialValue), m_durationMs(std::max<qint64>(1, durationMs))
{
}

ScrivetAnimationController::~ScrivetAnimationController() { dispose(); }

double ScrivetAnimationController::value() const
{
    if (m_mode == Mode::RepeatReverse)
        return sweepValueAt(ScrivetHost::clock().nowMs());
    return m_value.value();
}

void ScrivetAnimationController::setValue(double value)
{
    stop();
    m_value.setValue(value);
}

// After a sweep, value() falls back to the stored 0 or 1, not the in-between position it reported
// while running.
void ScrivetAnimationController::stop()
{
    m_mode = Mode::Idle;
    m_timer.cancel();
}

void ScrivetAnimationController::repeatReverse()
{
    stop();
    if (!m_lifetime)
        return;
    m_mode = Mode::RepeatReverse;
    m_from = std::clamp(m_value.value(), 0.0, 1.0);
    m_startMs = ScrivetHost::clock().nowMs();
    if (const double shown = sweepShownAt(0) ? 1.0 : 0.0; shown != m_value.value())
        m_value.setValue(shown);
    scheduleFlip();
}

void ScrivetAnimationController::forward(double from)
{
    stop();
    if (!m_lifetime)
        return;
    m_mode = Mode::Forward;
    m_from = std::clamp(from, 0.0, 1.0);
    m_startMs = ScrivetHost::clock().nowMs();
    m_value.setValue(m_from);
    scheduleTick();
}

// Once the lifetime object is gone, forward() and repeatReverse() return without starting;
// setValue() still stores.
void ScrivetAnimationController::dispose()
{
    stop();
    m_lifetime.reset();
}

void ScrivetAnimationController::scheduleTick()
{
    m_timer = ScrivetHost::clock().singleShot(kFrameMs, m_lifetime.get(), [this] { tick(); });
}

void ScrivetAnimationController::tick()
{
    if (m_mode != Mode::Forward)
        return;
    const double elapsed = double(ScrivetHost::clock().nowMs() - m_startMs);
    // The remaining distance is spread over the full duration: from 0.5 with 800 ms, the value at
    // 400 ms is 0.75.
    const double t = std::min(1.0, m_from + (1.0 - m_from) * elapsed / double(m_durationMs));
    // The mode goes idle before the last value is stored, and is checked again afterwards because
    // a listener may have stopped the run.
    if (t >= 1.0)
        m_mode = Mode::Idle;
    m_value.setValue(t);
    if (m_mode == Mode::Forward)
        scheduleTick();
}

double ScrivetAnimationController::sweepValueAt(qint64 nowMs) const
{
    const double elapsed = double(nowMs - m_startMs);
    const double d = double(m_durationMs);
    // Down from the start value first, then a triangle between 0 and 1.
    const double firstSweep = m_from * d;
    double v = 0;
    if (elapsed < firstSweep) {
        v = m_from - elapsed / d;
    } else {
        const double phase = std::fmod(elapsed - firstSweep, 2 * d);
        v = phase < d ? phase / d : 1.0 - (phase - d) / d;
    }
    return std::clamp(v, 0.0, 1.0);
}

// Counted by half sweeps rather than read from the value, so that the very
// instant of a crossing (where the value is exactly one half) already shows
// the side the sweep moves to.
bool ScrivetAnimationController::sweepShownAt(double elapsedMs) const
{
    const double d = double(m_durationMs);
    if (m_from > 0.5 && elapsedMs < (m_from - 0.5) * d)
        return true;
    // With a start of 1 and 500 ms, this is 750: shown until 250, hidden until 750, then shown
    // until 1250.
    const double firstUp = m_from * d + d / 2;
    if (elapsedMs < firstUp)
        return false;
    return qint64(std::floor((elapsedMs - firstUp) / d)) % 2 == 0;
}

double ScrivetAnimationController::nextFlipAfter(double elapsedMs) const
{
    const double d = double(m_durationMs);
    if (m_from > 0.5 && elapsedMs < (m_from - 0.5) * d)
        return (m_from - 0.5) * d;
    const double firstUp = m_from * d + d / 2;
    if (elapsedMs < firstUp)
        return firstUp;
    // Strictly later than the given time, so a call exactly on a crossing yields the next one.
    return firstUp + (std::floor((elapsedMs - firstUp) / d) + 1) * d;
}

void ScrivetAnimationController::scheduleFlip()
{
    const double elapsed = double(ScrivetHost::clock().nowMs() - m_startMs);
    // Rounding up keeps the timer from firing just before the crossing, where nothing would have
    // changed yet.
    const qint64 wait = std::max<qint64>(1, qint64(std::ceil(nextFlipAfter(elapsed) - elapsed)));
    m_timer = ScrivetHost::clock().singleShot(wait, m_lifetime.get(), [this] { flip(); });
}

void ScrivetAnimationController::flip()
{
    if (m_mode != Mode::RepeatReverse)
        return;
    const double shown = sweepShownAt(double(ScrivetHost::clock().nowMs() - m_startMs)) ? 1.0 : 0.0;
    if (shown != m_value.value())
        m_value.setValue(shown);
    scheduleFlip();
}

} // namespace orvane
