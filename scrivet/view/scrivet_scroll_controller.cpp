#include "scrivet/view/scrivet_scroll_controller.h"

#include "scrivet/core/scrivet_host.h"

#include <algorithm>
#include <cmath>

namespace orvane {

void ScrivetScrollController::attach(double viewportDimension, double maxScrollExtent)
{
    m_hasClient = true;
    m_viewport = std::max(0.0, viewportDimension);
    m_maxExtent = std::max(0.0, maxScrollExtent);
    m_pixels = std::clamp(m_pixels, 0.0, m_maxExtent);
}

void ScrivetScrollController::detach()
{
    m_hasClient = false;
    m_pixels = 0;
}

void ScrivetScrollController::setViewportDimension(double viewportDimension)
{
    m_viewport = std::max(0.0, viewportDimension);
}

void ScrivetScrollController::setMaxScrollExtent(double maxScrollExtent)
{
    m_maxExtent = std::max(0.0, maxScrollExtent);
    if (m_pixels > m_maxExtent)
        jumpTo(m_maxExtent);
}

void ScrivetScrollController::jumpTo(double pixels)
{
    m_animation.cancel();
    m_animationDone = nullptr;
    moveTo(pixels);
}

void ScrivetScrollController::moveTo(double pixels)
{
    if (!m_hasClient)
        return;
    const double next = std::clamp(pixels, 0.0, m_maxExtent);
    if (next == m_pixels)
        return;
    m_pixels = next;
    m_listeners.notify();
}

namespace {

constexpr qint64 kScrollAnimationFrameMs = 16;

double scrollEaseInOut(double t)
{
    // The standard ease-in-out cubic.
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

} // namespace

void ScrivetScrollController::animateTo(double pixels, qint64 durationMs, std::function<void()> done)
{
    m_animation.cancel();
    if (!m_hasClient)
        return;
    m_animationFrom = m_pixels;
    m_animationTo = std::clamp(pixels, 0.0, m_maxExtent);
    m_animationStartMs = ScrivetHost::clock().nowMs();
    m_animationMs = std::max<qint64>(1, durationMs);
    m_animationDone = std::move(done);
    m_animation = ScrivetHost::clock().singleShot(kScrollAnimationFrameMs, m_lifetime.get(), [this] { animationTick(); });
}

void ScrivetScrollController::animationTick()
{
    const double t = std::min(1.0, double(ScrivetHost::clock().nowMs() - m_animationStartMs) / double(m_animationMs));
    moveTo(m_animationFrom + (m_animationTo - m_animationFrom) * scrollEaseInOut(t));
    if (t < 1.0) {
        m_animation = ScrivetHost::clock().singleShot(kScrollAnimationFrameMs, m_lifetime.get(), [this] { animationTick(); });
        return;
    }
    if (auto done = std::move(m_animationDone))
        done();
}

} // namespace orvane
