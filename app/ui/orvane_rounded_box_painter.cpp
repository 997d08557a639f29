/*
 * Fills first and strokes over the fill, then gives the painter back with the pen, brush and hints
 * it came with.
 */
#include "app/ui/orvane_rounded_box_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvane {

void paintOrvaneRoundedBox(QPainter &painter, const QRectF &box, double radius, const QColor &fill,
                           const QColor &border, double borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        painter.fillPath(shape, fill);
    }
    if (borderWidth > 0 && border.alpha() > 0) {
        // A stroke is centred on its path: a border 2 wide on radius 6 follows a path 1 px in,
        // with radius 5.
        const double inset = borderWidth / 2.0;
        const double r = std::max(0.0, radius - inset);
        painter.setPen(QPen(border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), r, r);
    }
    painter.restore();
}

} // namespace orvane
