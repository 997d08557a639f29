#pragma once

#include "app/ui/orvane_scroll_physics.h"

#include <QObject>
#include <QPointer>
#include <QWheelEvent>

#include <memory>

class QAbstractScrollArea;
class QScrollBar;

namespace orvane {

class OrvaneScrollController;
class OrvaneScrollPosition;

// Binds a Qt scroll area's axis to a scroll position from a controller: the
// area's range and viewport become the position's extents, the position's
// pixels move the area, wheel steps over the viewport go to the position's
// pointerScroll (one wheel notch = 100 logical pixels) and a scrollbar drag
// is the position's drag.
class OrvaneScrollable : public QObject {
    Q_OBJECT
public:
    static constexpr double pixelsPerWheelNotch = 100.0;

    OrvaneScrollable(QAbstractScrollArea *area, OrvaneScrollController *controller,
                     Qt::Orientation axis = Qt::Vertical, std::shared_ptr<const OrvaneScrollPhysics> physics = nullptr);
    ~OrvaneScrollable() override;

    OrvaneScrollPosition *position() const { return m_position; }
    OrvaneScrollController *controller() const { return m_controller; }
    QAbstractScrollArea *area() const { return m_area; }
    Qt::Orientation axis() const { return m_axis; }

    // Wheel delta in logical pixels along the axis (positive scrolls towards
    // the end).
    static double wheelDelta(const QWheelEvent *event, Qt::Orientation axis);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollBar *bar() const;
    void syncMetrics();
    void pushPixels();

    QPointer<QAbstractScrollArea> m_area;
    QPointer<OrvaneScrollController> m_controller;
    Qt::Orientation m_axis;
    OrvaneScrollPosition *m_position = nullptr;
    bool m_settingBar = false;
    double m_dragStartPixels = 0;
};

} // namespace orvane
