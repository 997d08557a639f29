#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace orvane {

// Marks a widget that walks Tab in its own reading order rather than the
// window's chain. An area nested in it that orders its own stops (a panel
// inside a workbench) hands its exits back to this order, and this order
// walks the nested one's stops in the nested one's order, as one block.
// Owned by the widget it marks.
class OrvaneTabOrderArea : public QObject {
    Q_OBJECT
public:
    // The stops of the area in its reading order; none while that order is
    // not in force (the area shows another page).
    using Stops = std::function<QList<QWidget *>()>;
    OrvaneTabOrderArea(QWidget *area, Stops stops);

    // The nearest area strictly above `widget`, within its window; none when
    // no widget above it orders its stops.
    static OrvaneTabOrderArea *enclosing(const QWidget *widget);
    // The area that marks `widget` itself, if any.
    static OrvaneTabOrderArea *of(const QWidget *widget);

    QWidget *area() const;
    // The stops with every nested area's run replaced by that area's own
    // order, standing where the run's first stop stood.
    QList<QWidget *> order() const;
    // The stop Tab (`next`) or Shift+Tab reaches past everything inside
    // `inner`; past this order's own end, what lies outside the area (as
    // its own Tab would go on), coming round when nothing does; none when
    // nothing outside `inner` takes Tab. Where this order does not place
    // `inner` (it is not in force), the window's chain decides.
    QWidget *stopPast(const QWidget *inner, bool next) const;

private:
    Stops m_stops;
};

} // namespace orvane
