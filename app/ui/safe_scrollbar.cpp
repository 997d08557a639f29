/*
 * Turns changes in a scroll controller into a scrollbar policy on the area. Signals from the
 * controller only schedule a check, which runs after the frame and touches the area when the
 * answer differs from the last one. Setting a controller applies its answer at once and emits no
 * signal.
 */
#include "app/ui/safe_scrollbar.h"

#include "app/core/after_frame.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"

#include <QAbstractScrollArea>

namespace orvane {

SafeScrollbar::SafeScrollbar(QAbstractScrollArea *area, OrvaneScrollController *controller, Qt::Orientation axis)
    : QObject(area), m_area(area), m_axis(axis)
{
    setController(controller);
}

bool SafeScrollbar::canPaintScrollbar(const OrvaneScrollController *controller)
{
    const OrvaneScrollPosition *p = OrvaneScrollControllerX::singlePositionOrNull(controller);
    // Both extents must be known before the maximum is read; a maximum of 0 means there is nothing
    // to scroll.
    return p && p->minScrollExtent() && p->maxScrollExtent() && *p->maxScrollExtent() > 0;
}

void SafeScrollbar::setController(OrvaneScrollController *controller)
{
    // The old controller's connections go first, or its later changes would still schedule checks
    // here.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_controller = controller;
    if (controller) {
        m_connections << connect(controller, &OrvaneScrollController::changed, this, &SafeScrollbar::scheduleRepaint);
        m_connections << connect(controller, &OrvaneScrollController::metricsChanged, this,
                                 &SafeScrollbar::scheduleRepaint);
    }
    m_canPaint = canPaintScrollbar(controller);
    apply();
}

void SafeScrollbar::scheduleRepaint()
{
    // Several changes in one frame share the check already waiting.
    if (m_repaintScheduled)
        return;
    m_repaintScheduled = true;
    afterFrame(this, [this] {
        // Reset before the policy is applied, so a change caused by applying it can schedule a new
        // check.
        m_repaintScheduled = false;
        const bool next = canPaintScrollbar(m_controller);
        if (next == m_canPaint)
            return;
        m_canPaint = next;
        apply();
        Q_EMIT canPaintChanged(next);
    });
}

void SafeScrollbar::apply()
{
    // The area is held weakly and may already be gone.
    if (!m_area)
        return;
    // The scrollbar's own rules decide when it shows; nothing forces it on.
    const Qt::ScrollBarPolicy policy = m_canPaint ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (m_axis == Qt::Vertical)
        m_area->setVerticalScrollBarPolicy(policy);
    else
        m_area->setHorizontalScrollBarPolicy(policy);
}

} // namespace orvane
