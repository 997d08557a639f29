#pragma once

#include <QColor>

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
};

} // namespace orvane
