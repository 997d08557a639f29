/*
 * Draws a focus ring over a scroll area from a child widget that follows the area through an event
 * filter. A resize refits the ring, an added child makes it rise to the top again, and a focus
 * change repaints it. Painting then asks OrvaneFocusRing whether the area shows a ring at all. The
 * area is the Qt parent, so it deletes the ring along with itself.
 */
#include "app/ui/orvane_scroll_area_focus_ring.h"

#include "app/ui/orvane_focus_ring.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace orvane {

OrvaneScrollAreaFocusRing *OrvaneScrollAreaFocusRing::install(QAbstractScrollArea *area, double radius)
{
    return new OrvaneScrollAreaFocusRing(area, radius);
}

OrvaneScrollAreaFocusRing::OrvaneScrollAreaFocusRing(QAbstractScrollArea *area, double radius)
    : QWidget(area), m_area(area), m_radius(radius)
{
    setObjectName(QStringLiteral("scrollAreaFocusRing"));
    // Wheel, clicks and drags go on to the content below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    OrvaneFocusRing::track();
    setGeometry(area->rect());
    raise();
    area->installEventFilter(this);
}

bool OrvaneScrollAreaFocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        switch (event->type()) {
        case QEvent::Resize:
            // The area already has its new size when this event arrives, so rect() is current.
            setGeometry(m_area->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::ChildAdded:
            // A corner widget or a new viewport would cover the ring.
            raise();
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the area still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

void OrvaneScrollAreaFocusRing::paintEvent(QPaintEvent *)
{
    if (!OrvaneFocusRing::isShownOn(m_area))
        return;
    QPainter painter(this);
    OrvaneFocusRing::paint(painter, QRectF(rect()), m_radius);
}

} // namespace orvane
