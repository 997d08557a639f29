/*
 * Paints one of three arrow icons in a fixed square and leaves mouse events to the widget beneath
 * it.
 */
#include "app/ai/blocks/ai_chevron_widget.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QPainter>

namespace orvane {

AiChevronWidget::AiChevronWidget(Direction direction, QRgb color, int size, QWidget *parent)
    : QWidget(parent), m_direction(direction), m_color(color), m_size(size)
{
    setFixedSize(size, size);
    // The row under it takes the taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AiChevronWidget::setDirection(Direction direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    // A repaint is enough: the square's size does not depend on the direction, so no layout has to
    // run again.
    update();
}

void AiChevronWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Whatever is neither right nor down draws expand_less, so a further Direction value needs its
    // own case here.
    const QString name = m_direction == Direction::right ? QStringLiteral("chevron_right")
                         : m_direction == Direction::down ? QStringLiteral("expand_more")
                                                          : QStringLiteral("expand_less");
    OrvaneIcons::paint(painter, QRectF(rect()), name, m_size, rgba(m_color));
}

} // namespace orvane
