#include "app/ui/orvane_dim_backdrop.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane {

OrvaneDimBackdrop::OrvaneDimBackdrop(QColor color, std::function<void()> onPress, QWidget *parent)
    : QWidget(parent), m_color(color), m_onPress(std::move(onPress))
{
}

void OrvaneDimBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}

void OrvaneDimBackdrop::mousePressEvent(QMouseEvent *event)
{
    // Taken even without a handler, so the press never reaches the page.
    event->accept();
    if (m_onPress)
        m_onPress();
}

} // namespace orvane
