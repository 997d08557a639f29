#pragma once

#include <QColor>

namespace orvane {

// Colours of the code editor theme that diff views and their count badges
// use.
struct CodeDiffPalette {
    QColor background = QColor(0x1E, 0x1F, 0x2A);
    QColor text = QColor(0xE6, 0xE6, 0xE6);
    QColor addedBackground = QColor(0x3F, 0xB9, 0x50, 0x2E);
    QColor removedBackground = QColor(0xEF, 0x44, 0x44, 0x2E);
    QColor gutter = QColor(0x8B, 0x8F, 0x9C);
    // Text of added and removed counts.
    QColor addition = QColor(0x3F, 0xB9, 0x50);
    QColor deletion = QColor(0xEF, 0x44, 0x44);
};

} // namespace orvane
