/*
 * Works out where Tab goes in marked areas that may nest. A marker is a QObject child of its
 * widget, so lookups search direct children while walking up the parents. order() asks the
 * callback for stops and recursively swaps in nested orders; stopPast() seeks the exit in that
 * list, then in the enclosing area, and falls back on the focus ring.
 */
#include "app/ui/orvane_tab_order_area.h"

#include "app/ui/orvane_focus_ring.h"

#include <QWidget>

namespace orvane {

namespace {

// isAncestorOf is false for the widget itself, hence the separate equality test.
bool holds(const QWidget *inner, const QWidget *stop) { return inner == stop || inner->isAncestorOf(stop); }

} // namespace

OrvaneTabOrderArea::OrvaneTabOrderArea(QWidget *area, Stops stops) : QObject(area), m_stops(std::move(stops)) {}

OrvaneTabOrderArea *OrvaneTabOrderArea::of(const QWidget *widget)
{
    return widget ? widget->findChild<OrvaneTabOrderArea *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

OrvaneTabOrderArea *OrvaneTabOrderArea::enclosing(const QWidget *widget)
{
    if (!widget || widget->isWindow())
        return nullptr;
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (OrvaneTabOrderArea *found = of(up))
            return found;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

// The cast holds because the constructor makes the marked widget the parent; giving the marker
// another parent would break it.
QWidget *OrvaneTabOrderArea::area() const { return static_cast<QWidget *>(parent()); }

QList<QWidget *> OrvaneTabOrderArea::order() const
{
    const QList<QWidget *> stops = m_stops ? m_stops() : QList<QWidget *>();
    const QWidget *self = area();
    QList<QWidget *> ordered;
    ordered.reserve(stops.size());
    QList<const OrvaneTabOrderArea *> folded;
    for (QWidget *stop : stops) {
        // The nearest marked widget between the stop and this area, if any.
        const OrvaneTabOrderArea *inner = nullptr;
        // Starts at the stop itself, so a stop that is marked counts as nested too.
        for (const QWidget *up = stop; up && up != self; up = up->parentWidget()) {
            if (const OrvaneTabOrderArea *marked = of(up)) {
                inner = marked;
                break;
            }
        }
        if (!inner) {
            ordered.append(stop);
            continue;
        }
        // The whole block went in at its first stop. With stops A, p1, p2, B and a nested order
        // p2, p1, the result is A, p2, p1, B.
        if (folded.contains(inner))
            continue;
        const QList<QWidget *> innerOrder = inner->order();
        if (innerOrder.isEmpty()) {
            // Its own order is not in force: the stop keeps its place here.
            ordered.append(stop);
            continue;
        }
        folded.append(inner);
        // Stops the nested order leaves out are left out here too.
        for (QWidget *innerStop : innerOrder) {
            if (stops.contains(innerStop))
                ordered.append(innerStop);
        }
    }
    return ordered;
}

QWidget *OrvaneTabOrderArea::stopPast(const QWidget *inner, bool next) const
{
    const QList<QWidget *> stops = order();
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (holds(inner, stops.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        QWidget *from = inner->focusWidget() ? inner->focusWidget() : const_cast<QWidget *>(inner);
        return OrvaneFocusRing::tabStopOutside(inner, from, next);
    }
    const qsizetype count = stops.size();
    // Begins beyond the outermost match, so foreign stops lying between inner's own are passed
    // over: for A, x1, B, x2, C with both x inside, Tab goes to C and Shift+Tab to A.
    for (qsizetype at = next ? last + 1 : first - 1; at >= 0 && at < count; at += next ? 1 : -1) {
        if (!holds(inner, stops.at(at)))
            return stops.at(at);
    }
    // Past this area's own end the walk leaves it as its own Tab would,
    // and comes round only when nothing lies outside.
    QWidget *self = area();
    QWidget *outside = nullptr;
    // The enclosing area sees this whole area as the inner widget, so the search climbs one level
    // per call.
    if (const OrvaneTabOrderArea *around = enclosing(self))
        outside = around->stopPast(self, next);
    else
        outside = OrvaneFocusRing::tabStopOutside(self, next ? stops.last() : stops.first(), next);
    if (outside)
        return outside;
    // Comes round from the far end, skipping what inner holds; null means every stop lies inside
    // it.
    for (qsizetype step = 0; step < count; ++step) {
        QWidget *stop = stops.at(next ? step : count - 1 - step);
        if (!holds(inner, stop))
            return stop;
    }
    return nullptr;
}

} // namespace orvane
