/*
 * Supplies the scrollbar look, with the thumb colour worked out per state by thumbColorFor.
 */
#include "app/ui/orvane_scrollbar_theme.h"

#include "app/ui/orvane_colors.h"

namespace orvane {

ScrollbarThemeData OrvaneScrollbarTheme::data()
{
    ScrollbarThemeData d;
    d.radius = thumbRadius;
    d.thumbColor = &OrvaneScrollbarTheme::thumbColorFor;
    return d;
}

QColor OrvaneScrollbarTheme::thumbColorFor(WidgetStates states)
{
    // Dragged is tested first, so a thumb both dragged and hovered gets the drag colour.
    if (states.testFlag(WidgetState::Dragged))
        return rgba(OrvaneColors::mutedText);
    if (states.testFlag(WidgetState::Hovered))
        return withAlphaColor(OrvaneColors::faintText, 0.85);
    return withAlphaColor(OrvaneColors::faintText, 0.55);
}

} // namespace orvane
