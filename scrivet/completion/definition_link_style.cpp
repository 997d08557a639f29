/*
 * Clamps the link bar's measures to drawable ranges and derives the bar's rectangle from them.
 */
#include "scrivet/completion/definition_link_style.h"

#include <algorithm>

namespace orvane {

double DefinitionLinkStyle::effectiveGap() const { return std::clamp(gap, 0.0, 8.0); }

double DefinitionLinkStyle::effectiveThickness() const { return std::clamp(thickness, 1.0, 6.0); }

double DefinitionLinkStyle::effectiveCornerRadius() const
{
    // With the defaults, radius 5 and thickness 2, the result is min(5, 1) = 1.
    return std::min(std::clamp(cornerRadius, 0.0, 12.0), effectiveThickness() / 2);
}

QRectF DefinitionLinkStyle::barRect(const QRectF &textRect) const
{
    // With the default style, text with left 10, bottom 20 and width 30 gets a bar at (9, 22), 32
    // wide and 2 high.
    return QRectF(textRect.left() - 1, textRect.bottom() + effectiveGap(), textRect.width() + 2, effectiveThickness());
}

} // namespace orvane
