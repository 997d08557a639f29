#pragma once

#include <QColor>
#include <QHash>
#include <QString>

namespace orvane {

// Colours of the code editor theme that diff views and their count badges
// use; the IDE fills them from the chosen theme, chat cards use the default.
struct CodeDiffPalette {
    QColor background = QColor(0x1E, 0x1F, 0x2A);
    QColor text = QColor(0xE6, 0xE6, 0xE6);
    QColor addedBackground = QColor(0x3F, 0xB9, 0x50, 0x33);
    QColor removedBackground = QColor(0xEF, 0x44, 0x44, 0x33);
    QColor gutter = QColor(0x8B, 0x8F, 0x9C);
    // Text of added and removed counts, the signs and the edge bars.
    QColor addition = QColor(0x3F, 0xB9, 0x50);
    QColor deletion = QColor(0xF8, 0x71, 0x71);
    // Ground of the changed characters inside a replaced line.
    QColor addedHighlight = QColor(0x3F, 0xB9, 0x50, 0x66);
    QColor removedHighlight = QColor(0xEF, 0x44, 0x44, 0x66);
    // Numbers and signs of unchanged lines, separators, the footer.
    QColor muted = QColor::fromRgba(0x99D5D2D0);
    // Text colour of each highlight class ("keyword", "string", ...); a
    // class without an entry is drawn in `text`.
    QHash<QString, QColor> syntax = defaultSyntaxColours();

    // The colour at `opacity` of its own opacity (a translucent colour
    // stays as translucent relative to itself).
    static QColor faded(QColor colour, double opacity)
    {
        colour.setAlphaF(float(colour.alphaF() * opacity));
        return colour;
    }

    static QHash<QString, QColor> defaultSyntaxColours()
    {
        return {
            {QStringLiteral("keyword"), QColor::fromRgba(0xFFF26623)},
            {QStringLiteral("literal"), QColor::fromRgba(0xFF7FD4E8)},
            {QStringLiteral("built_in"), QColor::fromRgba(0xFF7FD4E8)},
            {QStringLiteral("string"), QColor::fromRgba(0xFFA8D89A)},
            {QStringLiteral("subst"), QColor::fromRgba(0xFFA8D89A)},
            {QStringLiteral("number"), QColor::fromRgba(0xFFF7951F)},
            {QStringLiteral("title.function"), QColor::fromRgba(0xFF7CB8F0)},
            {QStringLiteral("meta"), QColor::fromRgba(0xFFC8E088)},
            {QStringLiteral("type"), QColor::fromRgba(0xFFFFD48A)},
            {QStringLiteral("title.class"), QColor::fromRgba(0xFFFFD48A)},
            {QStringLiteral("title.class.inherited"), QColor::fromRgba(0xFFFFD48A)},
            {QStringLiteral("comment"), QColor::fromRgba(0xFF7A8499)},
            {QStringLiteral("punctuation"), QColor::fromRgba(0xFF9DA3B4)},
            {QStringLiteral("attr"), QColor::fromRgba(0xFFD8B4FE)},
            {QStringLiteral("attribute"), QColor::fromRgba(0xFFD8B4FE)},
            {QStringLiteral("tag"), QColor::fromRgba(0xFFF26623)},
            {QStringLiteral("name"), QColor::fromRgba(0xFFF26623)},
        };
    }
};

} // namespace orvane
