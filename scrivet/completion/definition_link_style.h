#pragma once

#include <QColor>
#include <QRectF>

namespace orvane {

// The look of the bar drawn under a definition link (the identifier under
// the pointer while the navigation modifier is held). Values from outside
// are kept as given; the effective ones are clamped to what still reads as
// an underline.
struct DefinitionLinkStyle {
    QColor color;
    double cornerRadius = 5;
    double thickness = 2;
    double gap = 2;

    double effectiveGap() const;
    double effectiveThickness() const;
    // At most half the bar's height, so the ends stay round, not pointed.
    double effectiveCornerRadius() const;
    // From one pixel left of the link's text to one pixel right of it,
    // below its bottom by the gap.
    QRectF barRect(const QRectF &textRect) const;
};

} // namespace orvane
