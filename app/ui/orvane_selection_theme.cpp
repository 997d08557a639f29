/*
 * Builds the cursor, selection and handle colours for text fields from the shared palette; the
 * rounded variant starts from the plain one and changes just the selection colour.
 */
#include "app/ui/orvane_selection_theme.h"

#include "app/ui/orvane_colors.h"

namespace orvane {

TextSelectionThemeData OrvaneSelectionTheme::data(std::optional<QColor> cursorColor)
{
    return TextSelectionThemeData{cursorColor.value_or(rgba(OrvaneColors::accent)), rgba(OrvaneColors::selection),
                                  rgba(OrvaneColors::text)};
}

TextSelectionThemeData OrvaneSelectionTheme::roundedOverlayTheme(std::optional<QColor> cursorColor)
{
    TextSelectionThemeData d = data(cursorColor);
    d.selectionColor = QColor(Qt::transparent);
    return d;
}

} // namespace orvane
