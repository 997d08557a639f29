#pragma once

#include <QColor>

#include <optional>

namespace orvane {

struct TextSelectionThemeData {
    QColor cursorColor;
    QColor selectionColor;
    QColor selectionHandleColor;
};

class OrvaneSelectionTheme {
public:
    // The accent cursor when no cursor colour is given.
    static TextSelectionThemeData data(std::optional<QColor> cursorColor = std::nullopt);
    // For fields that paint their own rounded selection: the toolkit's
    // selection background is transparent.
    static TextSelectionThemeData roundedOverlayTheme(std::optional<QColor> cursorColor);
};

} // namespace orvane
