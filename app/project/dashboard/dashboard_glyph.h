#pragma once

#include "app/ui/orvane_icons.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvane {

// Icon-font glyphs the dashboard draws, by the kit's names.
inline bool dashboardGlyphKnown(const QString &name) { return OrvaneIcons::has(name); }
inline void paintDashboardGlyph(QPainter &painter, const QRectF &box, const QString &name, double size,
                                const QColor &color)
{
    OrvaneIcons::paint(painter, box, name, size, color);
}

} // namespace orvane
