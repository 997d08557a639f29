/*
 * Finds and draws icon glyphs by name, asking OrvaneIcons first and a small local table second. A
 * local entry needs only a code point, as it is drawn with the font OrvaneIcons supplies.
 */
#include "app/project/dashboard/dashboard_glyph.h"

#include "app/ui/orvane_icons.h"

#include <QHash>
#include <QPainter>

namespace orvane {

namespace {

const QHash<QString, char16_t> &dashboardOwnGlyphs()
{
    static const QHash<QString, char16_t> table{
        {QStringLiteral("notifications_none"), 0xe7f5}, {QStringLiteral("people_outline"), 0xe7fc},
        {QStringLiteral("handshake"), 0xebcb},          {QStringLiteral("support_agent"), 0xf0e2},
        {QStringLiteral("settings"), 0xe8b8},           {QStringLiteral("search_off"), 0xea76},
        {QStringLiteral("chat_bubble_outline"), 0xe0cb},
    };
    return table;
}

} // namespace

bool dashboardGlyphKnown(const QString &name) { return OrvaneIcons::has(name) || dashboardOwnGlyphs().contains(name); }

void paintDashboardGlyph(QPainter &painter, const QRectF &box, const QString &name, double size, const QColor &color)
{
    if (OrvaneIcons::has(name)) {
        OrvaneIcons::paint(painter, box, name, size, color);
        return;
    }
    // A name in neither set draws nothing and reports nothing; dashboardGlyphKnown tells
    // beforehand.
    const auto it = dashboardOwnGlyphs().constFind(name);
    if (it == dashboardOwnGlyphs().constEnd())
        return;
    // Callers go on painting afterwards, so the font and pen set here must not leak out.
    painter.save();
    painter.setFont(OrvaneIcons::font(size));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(*it)));
    painter.restore();
}

} // namespace orvane
