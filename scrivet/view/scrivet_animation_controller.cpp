#include "scrivet/view/scrivet_animation_controller.h"

#include "scrivet/core/scrivet_host.h"

#include <algorithm>
#include <cmath>

namespace orvane {

ScrivetAnimationController::ScrivetAnimationController(qint64 durationMs, double initialValue)
    : m_value(initialValue), m_durationMs(std::max<qint64>(1, durationMs))
{
}

ScrivetAnimationController::~ScrivetAnimationController() { dispose(); }

void ScrivetAnimationController::setValue(double value)
{
    stop();
    m_value.setValue(value);
}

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
    m_from = m_value.value();
    m_startMs = ScrivetHost::clock().nowMs();
    scheduleTick();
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
    const double elapsed = double(ScrivetHost::clock().nowMs() - m_startMs);
    const double d = double(m_durationMs);
    if (m_mode == Mode::Forward) {
        const double t = std::min(1.0, m_from + (1.0 - m_from) * elapsed / d);
        if (t >= 1.0)
            m_mode = Mode::Idle;
        m_value.setValue(t);
        if (m_mode == Mode::Forward)
            scheduleTick();
        return;
    }
    if (m_mode != Mode::RepeatReverse)
        return;
    // Down from the start value first, then a triangle between 0 and 1.
    const double firstSweep = m_from * d;
    double v = 0;
    if (elapsed < firstSweep) {
        v = m_from - elapsed / d;
    } else {
        const double phase = std::fmod(elapsed - firstSweep, 2 * d);
        v = phase < d ? phase / d : 1.0 - (phase - d) / d;
    }
    m_value.setValue(std::clamp(v, 0.0, 1.0));
    scheduleTick();
}

} // namespace orvane
