#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvane {

// Fills a rounded box and strokes its border inside the edge, the way the
// kit's framed controls are drawn. A transparent fill or border, or a border
// of width 0, is skipped.
void paintOrvaneRoundedBox(QPainter &painter, const QRectF &box, double radius, const QColor &fill,
                           const QColor &border = QColor(Qt::transparent), double borderWidth = 0.0);

} // namespace orvane
