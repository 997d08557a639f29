#include "app/project/create_project_wizard_glyphs.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvane {

void paintCreateProjectGlyph(QPainter &painter, const QRectF &box, char32_t codePoint, double size,
                             const QColor &color)
{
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
