/*
 * Paints the rounded background and the outline of a card; the rows are child widgets that draw on
 * top.
 */
#include "app/ide/ide_settings_card.h"

#include "app/ui/orvane_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

void IdeSettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half pixel keeps the outline inside the widget and on whole pixels.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, rgba(OrvaneColors::raisedSurface));
    painter.setPen(rgba(OrvaneColors::hairline));
    painter.drawPath(card);
}

} // namespace orvane
