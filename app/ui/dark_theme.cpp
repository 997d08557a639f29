/*
 * Translates the theme into the two forms Qt's own widgets understand: palette() fills the colour
 * roles for each state group, and styleSheet() writes rules for tooltips and menus. Both read the
 * theme's fields at the time of the call, so those must be filled in first, and later changes need
 * a new call.
 */
#include "app/ui/dark_theme.h"

#include "app/ui/orvane_colors.h"

namespace orvane {
namespace {

QString cssColor(const QColor &c)
{
    // Alpha is written as an integer from 0 to 255, so half-transparent black becomes rgba(0, 0,
    // 0, 128).
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

QPalette DarkTheme::palette() const
{
    QPalette p;
    const QColor textColor = rgba(OrvaneColors::text);
    const QColor faint = rgba(OrvaneColors::faintText);
    // QPalette keeps separate colours per group, so a role set for one leaves the others as they
    // were. Disabled differs only in three text roles, which turn faint.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, scaffoldBackground);
        p.setColor(group, QPalette::WindowText, disabled ? faint : textColor);
        p.setColor(group, QPalette::Base, inputDecoration.fillColor);
        p.setColor(group, QPalette::AlternateBase, rgba(OrvaneColors::raisedSurface));
        p.setColor(group, QPalette::Text, disabled ? faint : textColor);
        p.setColor(group, QPalette::PlaceholderText, inputDecoration.hintColor);
        p.setColor(group, QPalette::Button, scaffoldBackground);
        p.setColor(group, QPalette::ButtonText, disabled ? faint : textColor);
        p.setColor(group, QPalette::BrightText, textColor);
        p.setColor(group, QPalette::Highlight, textSelection.selectionColor);
        p.setColor(group, QPalette::HighlightedText, textColor);
        p.setColor(group, QPalette::ToolTipBase, tooltip.background);
        p.setColor(group, QPalette::ToolTipText, textColor);
        p.setColor(group, QPalette::Link, colorScheme.primary);
        // Visited links share the primary colour, so following one does not change its look.
        p.setColor(group, QPalette::LinkVisited, colorScheme.primary);
        p.setColor(group, QPalette::Mid, dividerColor);
        p.setColor(group, QPalette::Dark, rgba(OrvaneColors::baseSurface));
        p.setColor(group, QPalette::Light, rgba(OrvaneColors::hoverSurface));
    }
    return p;
}

// The first arg() call fills %1 and %2, and each later one the lowest marker left, so the calls
// must follow the marker numbers. The text colour fills %2 in both rules at once. A menu shape
// without a side gives a 0px transparent border.
QString DarkTheme::styleSheet() const
{
    // Only Qt's own pop-ups take the theme through a style sheet; the kit's
    // widgets paint themselves from the theme values.
    return QStringLiteral("QToolTip { background-color: %1; color: %2; border: %3px solid %4; border-radius: %5px;"
                          " padding: 4px 8px; font-size: %6px; }\n"
                          "QMenu { background-color: %7; color: %2; border: %8px solid %9; border-radius: %10px; }\n"
                          "QMenu::item { padding: 6px 14px; }\n"
                          "QMenu::item:selected { background-color: %11; }\n")
        .arg(cssColor(tooltip.background), cssColor(rgba(OrvaneColors::text)))
        .arg(tooltip.border.width)
        .arg(cssColor(tooltip.border.color))
        .arg(tooltip.radius)
        .arg(tooltip.textStyle.size)
        .arg(cssColor(popupMenu.color))
        .arg(popupMenu.shape.side ? popupMenu.shape.side->width : 0)
        .arg(cssColor(popupMenu.shape.side ? popupMenu.shape.side->color : QColor(Qt::transparent)))
        .arg(popupMenu.shape.radius)
        .arg(cssColor(rgba(OrvaneColors::hoverSurface)));
}

} // namespace orvane
