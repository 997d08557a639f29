/*
 * Prepares a scroll area for one axis: depending on the behavior it hides the native bar, wraps
 * the area in an edge fade, or leaves it alone. The caller must place the returned widget and not
 * the area, since a fade takes the area into its own layout.
 */
#include "app/ui/orvane_scroll_behavior.h"

#include "app/ui/orvane_scroll_edge_fade.h"
#include "app/ui/safe_scrollbar.h"

#include <QAbstractScrollArea>

namespace orvane {

QWidget *OrvaneScrollBehavior::buildScrollbar(QAbstractScrollArea *area, OrvaneScrollController *controller,
                                              Qt::Orientation axis) const
{
    if (axis == Qt::Horizontal) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return area;
    }
    new SafeScrollbar(area, controller, Qt::Vertical);
    return new OrvaneScrollEdgeFade(area, controller, 36.0, Qt::Vertical);
}

QWidget *OrvaneLocalScrollbarScrollBehavior::buildScrollbar(QAbstractScrollArea *area,
                                                            OrvaneScrollController *controller,
                                                            Qt::Orientation axis) const
{
    (axis == Qt::Vertical ? area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff)
                          : area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff));
    // The native bar of this axis is hidden by now either way; the flag decides only about the
    // fade.
    if (!m_edgeFade)
        return area;
    return new OrvaneScrollEdgeFade(area, controller, 36.0, axis);
}

OrvanePlainScrollBehavior OrvanePlainScrollBehavior::forDialogs()
{
    OrvanePlainScrollBehavior b;
    b.m_scrollbars = false;
    b.m_overscroll = false;
    return b;
}

QWidget *OrvanePlainScrollBehavior::buildScrollbar(QAbstractScrollArea *area, OrvaneScrollController *,
                                                   Qt::Orientation axis) const
{
    // With the default flags the area keeps the bar policy it already had. The overscroll flag
    // plays no part here.
    if (!m_scrollbars)
        (axis == Qt::Vertical ? area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff)
                              : area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff));
    return area;
}

} // namespace orvane
