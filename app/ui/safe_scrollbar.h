#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;

namespace orvane {

class OrvaneScrollController;

// Shows a scroll area's scrollbar only while its controller has exactly one
// position with something to scroll (maximum extent above 0). Re-checked at
// most once per frame, after the frame in which the controller changed.
class SafeScrollbar : public QObject {
    Q_OBJECT
public:
    SafeScrollbar(QAbstractScrollArea *area, OrvaneScrollController *controller, Qt::Orientation axis = Qt::Vertical);

    bool canPaint() const { return m_canPaint; }
    void setController(OrvaneScrollController *controller);
    static bool canPaintScrollbar(const OrvaneScrollController *controller);

Q_SIGNALS:
    void canPaintChanged(bool canPaint);

private:
    void scheduleRepaint();
    void apply();

    QPointer<QAbstractScrollArea> m_area;
    QPointer<OrvaneScrollController> m_controller;
    Qt::Orientation m_axis;
    bool m_canPaint = false;
    bool m_repaintScheduled = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace orvane
