#include "app/project/create_project_wizard_glyphs.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvane {

// The type catalogue names its icons by the code points of a larger icon set
// than the one the program carries; these are the nearest glyphs it has.
char32_t createProjectCarriedGlyph(char32_t codePoint)
{
    switch (codePoint) {
    case 0xF019B: return 0xE32C; // app: smartphone
    case 0xF01BC: return 0xEA28; // 2D game: sports_esports
    case 0xF0289: return 0xE9FE; // 3D game: view_in_ar
    case 0xF83F: return 0xE894;  // web: language
    case 0xF8E6: return 0xE65F;  // premium web: auto_awesome
    case 0xF0251: return 0xE02C; // cinematic web: movie
    default: return codePoint;
    }
}

void paintCreateProjectGlyph(QPainter &painter, const QRectF &box, char32_t codePoint, double size,
                             const QColor &color)
{
    codePoint = createProjectCarriedGlyph(codePoint);
    if (codePoint == 0 || size <= 0)
        return;
    painter.save();
    painter.setFont(OrvaneIcons::font(size));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
    painter.restore();
}

void paintCreateProjectSoonBadge(QPainter &painter, const QRectF &tile)
{
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    const QString text = QStringLiteral("Soon");
    const QFontMetricsF metrics(font);
    const QRectF badge(tile.right() - metrics.horizontalAdvance(text) - 10, tile.top() + 2,
                       metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlphaColor(OrvaneColors::amber, 0.85));
    painter.drawRoundedRect(badge, 4, 4);
    painter.setPen(QColor::fromRgba(OrvaneColors::black));
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace orvane
