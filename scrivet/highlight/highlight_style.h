#pragma once

#include <QColor>
#include <QHash>
#include <QString>

#include <optional>

namespace orvane {

// What the editor paints of a theme entry. A background never reaches a
// highlighted line: only the "root" entry's fills the editor behind the text.
// Other properties a theme may carry (decoration, spacing) are not kept.
struct HighlightStyle {
    std::optional<QColor> color;
    std::optional<int> weight; // a QFont::Weight value
    std::optional<bool> italic;
    std::optional<QColor> background;

    bool operator==(const HighlightStyle &) const = default;
};

// Highlight class name to style.
using HighlightTheme = QHash<QString, HighlightStyle>;

} // namespace orvane
