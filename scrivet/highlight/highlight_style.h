#pragma once

#include <QColor>
#include <QHash>
#include <QString>

#include <optional>

namespace orvane {

// What the editor paints of a theme entry. Other properties a theme may carry
// (background, decoration, spacing) never reach a highlighted line.
struct HighlightStyle {
    std::optional<QColor> color;
    std::optional<int> weight; // a QFont::Weight value
    std::optional<bool> italic;

    bool operator==(const HighlightStyle &) const = default;
};

// Highlight class name to style.
using HighlightTheme = QHash<QString, HighlightStyle>;

} // namespace orvane
