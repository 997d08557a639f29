/*
 * Holds one scroll offset, clamps it to the content and serves two sets of listeners: one hears of
 * moves, the other of a scroll coming to rest. Jumps and animation ticks both change the offset
 * through moveTo, whose result decides whether an end is due. During a drag, a jump only marks
 * that something moved, and endDrag reports the end.
 */
#include "scrivet/view/scrivet_scroll_controller.h"

#include "scrivet/core/scrivet_host.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
    // The offset is dropped without notifying, so the next client starts at 0.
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
    if (m_pixels > m_maxExtent) {
        m_animation.cancel();
        m_animationDone = nullptr;
        moveTo(m_maxExtent);
        // A moving animation cut short by the content still came to rest.
        if (std::exchange(m_movedInAnimation, false))
            endScroll();
    }
}

void ScrivetScrollController::jumpTo(double pixels)
{
    m_animation.cancel();
    m_animationDone = nullptr;
    // moveTo stands first so that it runs in any case. A jump that lands on the present offset
    // still ends the scroll an interrupted animation had begun.
    const bool moved = moveTo(pixels) || m_movedInAnimation;
    m_movedInAnimation = false;
    if (!moved)
        return;
    if (m_dragging)
        m_movedInDrag = true;
    else
        endScroll();
}

bool ScrivetScrollController::moveTo(double pixels)
{
    if (!m_hasClient)
        return false;
    const double next = std::clamp(pixels, 0.0, m_maxExtent);
    if (next == m_pixels)
        return false;
    // Stored before notifying, so listeners read the new offset.
    m_pixels = next;
    m_listeners.notify();
    return true;
}

void ScrivetScrollController::beginDrag()
{
    m_dragging = true;
    m_movedInDrag = false;
}

void ScrivetScrollController::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (std::exchange(m_movedInDrag, false))
        endScroll();
}

void ScrivetScrollController::endScroll() { m_endListeners.notify(); }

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
    // An animation that takes over a running one carries on the same scroll.
    const bool carriesOn = m_animation.isActive();
    m_animation.cancel();
    if (!m_hasClient)
        return;
    m_animationFrom = m_pixels;
    m_animationTo = std::clamp(pixels, 0.0, m_maxExtent);
    m_animationStartMs = ScrivetHost::clock().nowMs();
    // At least 1, since the tick divides by it.
    m_animationMs = std::max<qint64>(1, durationMs);
    m_animationDone = std::move(done);
    if (!carriesOn)
        m_movedInAnimation = false;
    m_animation = ScrivetHost::clock().singleShot(kScrollAnimationFrameMs, m_lifetime.get(), [this] { animationTick(); });
}

void ScrivetScrollController::animationTick()
{
    // Progress follows the clock and not the frame count, so a late frame catches up. Going from 0
    // to 100 in 200 ms, a tick at 50 ms has t 0.25 and lands on 6.25.
    const double t = std::min(1.0, double(ScrivetHost::clock().nowMs() - m_animationStartMs) / double(m_animationMs));
    if (moveTo(m_animationFrom + (m_animationTo - m_animationFrom) * scrollEaseInOut(t)))
        m_movedInAnimation = true;
    if (t < 1.0) {
        m_animation = ScrivetHost::clock().singleShot(kScrollAnimationFrameMs, m_lifetime.get(), [this] { animationTick(); });
        return;
    }
    if (std::exchange(m_movedInAnimation, false))
        endScroll();
    // Moved out first, so that done may start another animation with its own callback.
    if (auto done = std::move(m_animationDone))
        done();
}

} // namespace orvane
