#pragma once

#include "app/ui/button_style.h"
#include "app/ui/field_decoration.h"
#include "app/ui/orvane_scrollbar_theme.h"
#include "app/ui/orvane_selection_theme.h"
#include "app/ui/theme_values.h"
#include "app/ui/widget_state.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace orvane {

// The component themes that every control of the system falls back on. Built
// once by ThemeHelper and never changed.

struct ColorScheme {
    QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface, onSurfaceVariant,
        background, onBackground;
};

// The standard dark type scale, set in the interface family.
struct TextTheme {
    TextStyleSpec displayLarge, displayMedium, displaySmall;
    TextStyleSpec headlineLarge, headlineMedium, headlineSmall;
    TextStyleSpec titleLarge, titleMedium, titleSmall;
    TextStyleSpec bodyLarge, bodyMedium, bodySmall;
    TextStyleSpec labelLarge, labelMedium, labelSmall;
};

struct TooltipTheme {
    QColor background;
    BorderSide border;
    double radius = 8.0;
    TextStyleSpec textStyle;
    int waitDurationMs = 400;
};

struct CardTheme {
    QColor color;
    double elevation = 0.0;
    RoundedShape shape;
};

struct PopupMenuTheme {
    QColor color;
    RoundedShape shape;
    bool menuPadding = false;
    StateProperty<Qt::CursorShape> mouseCursor;
};

struct MenuTheme {
    QColor background;
    double elevation = 8.0;
    RoundedShape shape;
    StateProperty<Qt::CursorShape> mouseCursor;
};

struct DialogTheme {
    QColor background;
    RoundedShape shape;
};

struct IconTheme {
    double size = 20.0;
    QColor color;
};

struct SnackBarTheme {
    QColor background;
    QColor actionTextColor;
    TextStyleSpec contentTextStyle;
    RoundedShape shape;
    bool floating = true;
};

struct ListTileTheme {
    RoundedShape shape;
    StateProperty<Qt::CursorShape> mouseCursor;
};

struct CheckboxTheme {
    double radius = 4.0;
    BorderSide side;
    StateProperty<std::optional<QColor>> fillColor;    // none: the default
    QColor checkColor;
    StateProperty<std::optional<QColor>> overlayColor; // none: the default
    StateProperty<Qt::CursorShape> mouseCursor;
};

struct DarkTheme {
    bool dark = true;
    QColor hoverColor;
    bool inkSplashes = false;
    QColor splashColor, highlightColor;
    QColor scaffoldBackground;
    QColor dividerColor;
    ColorScheme colorScheme;
    TextTheme textTheme;
    TextSelectionThemeData textSelection;
    TooltipTheme tooltip;
    FieldDecoration inputDecoration;
    CardTheme card;
    PopupMenuTheme popupMenu;
    MenuTheme menu;
    DialogTheme dialog;
    IconTheme icon;
    ScrollbarThemeData scrollbar;
    SnackBarTheme snackBar;
    ButtonStyle segmentedButton, outlinedButton, filledButton, elevatedButton;
    ListTileTheme listTile;
    CheckboxTheme checkbox;
    // Text buttons, icon buttons, tabs, radios, switches, sliders and data
    // tables carry only this cursor.
    StateProperty<Qt::CursorShape> clickableCursor;

    // The theme as Qt's own widgets take it.
    QPalette palette() const;
    QString styleSheet() const;
};

} // namespace orvane
