#include "app/ui/support_unread_badge_dot.h"

#include "app/ui/orvane_colors.h"

#include <QPainter>

namespace orvane {

SupportUnreadBadgeDot::SupportUnreadBadgeDot(int size, QColor ringColor, QWidget *parent)
    : QWidget(parent), m_ring(ringColor)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SupportUnreadBadgeDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_ring, 1.5));
    painter.setBrush(QColor::fromRgba(OrvaneColors::accent));
    painter.drawEllipse(bounds);
}

} // namespace orvane
