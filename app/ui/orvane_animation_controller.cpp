/*
 * Computes a value from the clock between a start and a target, with a ticker for frames and a
 * timer for the end. run() starts a stretch and settle() closes it, while setValue() drops any run
 * at once. When idle, m_from holds the resting value.
 */
#include "app/ui/orvane_animation_controller.h"

#include <algorithm>
#include <cmath>

namespace orvane {

OrvaneAnimationController::OrvaneAnimationController(const QObject *context, qint64 durationMs)
    : m_context(context), m_durationMs(std::max<qint64>(durationMs, 0)), m_ticker(context, [this](qint64) {
          if (m_onTick)
              m_onTick();
      })
{
}

OrvaneAnimationController::~OrvaneAnimationController()
{
    m_end.cancel();
    m_ticker.stop();
}

double OrvaneAnimationController::value() const
{
    if (!isAnimating())
        return m_from;
    if (m_runMs <= 0)
        return m_target;
    // The clamp holds the target if the end timer fires late.
    const double progress = std::clamp(double(Clock::instance().nowMs() - m_startMs) / double(m_runMs), 0.0, 1.0);
    return m_from + (m_target - m_from) * progress;
}

void OrvaneAnimationController::setValue(double value)
{
    m_end.cancel();
    m_ticker.stop();
    m_from = std::clamp(value, 0.0, 1.0);
    m_target = m_from;
    const Status before = m_status;
    // Anything below 1 counts as dismissed, so a jump to 0.5 does too.
    m_status = m_from >= 1.0 ? Status::completed : Status::dismissed;
    if (m_onTick)
        m_onTick();
    if (m_status != before && m_onStatus)
        m_onStatus(m_status);
}

void OrvaneAnimationController::run(double target)
{
    // Read while the old run's start, length and status still stand, so a reversal carries on from
    // the value shown.
    const double from = value();
    m_end.cancel();
    m_ticker.stop();
    m_from = from;
    m_target = target;
    m_startMs = Clock::instance().nowMs();
    // With a duration of 200 ms, a run from 0.25 to 1 takes 150 ms.
    m_runMs = qint64(std::llround(double(m_durationMs) * std::abs(target - from)));
    if (m_runMs <= 0) {
        settle();
        return;
    }
    m_status = target > from ? Status::forward : Status::reverse;
    if (m_onStatus)
        m_onStatus(m_status);
    m_ticker.start();
    m_end = Clock::instance().singleShot(m_runMs, m_context, [this] { settle(); });
}

void OrvaneAnimationController::settle()
{
    m_end.cancel();
    m_ticker.stop();
    m_from = m_target;
    m_status = m_target >= 1.0 ? Status::completed : Status::dismissed;
    if (m_onTick)
        m_onTick();
    if (m_onStatus)
        m_onStatus(m_status);
}

} // namespace orvane
