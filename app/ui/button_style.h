#pragma once

#include "app/ui/theme_values.h"
#include "app/ui/widget_state.h"

#include <QColor>
#include <QMarginsF>
#include <QSizeF>

#include <optional>

namespace orvane {

enum class VisualDensity { Standard, Compact };

// The look of a button in every interaction state. A button widget resolves
// each property from its current states and paints the result. Empty
// properties fall back to the widget's defaults.
struct ButtonStyle {
    StateProperty<QColor> backgroundColor;
    StateProperty<QColor> foregroundColor; // label and icon unless iconColor is set
    StateProperty<QColor> iconColor;
    StateProperty<QColor> overlayColor;
    StateProperty<std::optional<BorderSide>> side;
    StateProperty<Qt::CursorShape> mouseCursor;

    QMarginsF padding;
    RoundedShape shape;
    std::optional<TextStyleSpec> textStyle; // none: the style shows no text size of its own
    double elevation = 0.0;
    std::optional<QSizeF> minimumSize;
    std::optional<QSizeF> maximumSize; // a component may be unbounded (infinity)
    std::optional<double> iconSize;
    VisualDensity density = VisualDensity::Standard;
    bool shrinkTapTarget = false;
    Qt::Alignment alignment = Qt::AlignCenter;

    // Resolved values with transparent / no side for empty properties.
    QColor background(WidgetStates s) const { return backgroundColor ? backgroundColor(s) : QColor(Qt::transparent); }
    QColor foreground(WidgetStates s) const { return foregroundColor ? foregroundColor(s) : QColor(Qt::white); }
    QColor icon(WidgetStates s) const { return iconColor ? iconColor(s) : foreground(s); }
    QColor overlay(WidgetStates s) const { return overlayColor ? overlayColor(s) : QColor(Qt::transparent); }
    std::optional<BorderSide> borderSide(WidgetStates s) const { return side ? side(s) : std::nullopt; }
    Qt::CursorShape cursor(WidgetStates s) const { return mouseCursor ? mouseCursor(s) : Qt::ArrowCursor; }
};

} // namespace orvane
