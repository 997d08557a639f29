#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvane {

// Icon-font glyphs of the dashboard: the kit's names, plus the few only the
// dashboard draws (bell, people, handshake, support agent, gear, crossed-out
// magnifier, chat bubble).
bool dashboardGlyphKnown(const QString &name);
void paintDashboardGlyph(QPainter &painter, const QRectF &box, const QString &name, double size, const QColor &color);

} // namespace orvane
