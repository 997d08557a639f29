/*
 * Picks the chip's fill and border afresh from hover and window bar placement on each call, so
 * nothing has to be refreshed when the chip moves.
 */
#include "app/ui/orvane_toolbar_lone_chip.h"

#include "app/platform/orvane_window_bar.h"
#include "app/ui/orvane_colors.h"

namespace orvane {

OrvaneToolbarLoneChip::OrvaneToolbarLoneChip(QWidget *child, std::function<void()> onTap, const QString &tooltip,
                                             const QMarginsF &insets, std::optional<double> width,
                                             std::optional<QColor> borderColor, QWidget *parent)
    : OrvaneToolbarControl(child, parent), m_borderColor(borderColor)
{
    setTooltipText(tooltip);
    setTapAction(std::move(onTap));
    setFixedControlWidth(width);
    setInsets(insets);
}

QColor OrvaneToolbarLoneChip::backgroundColor() const
{
    // Hover is tested before placement, so a hovered chip gets the same fill inside the bar as
    // outside.
    if (isToolbarHovered())
        return withAlphaColor(OrvaneColors::raisedSurface, 0.9);
    if (OrvaneWindowBarStyle::isActive(this))
        return rgba(OrvaneColors::transparent);
    return rgba(OrvaneColors::raisedSurface);
}

std::optional<QColor> OrvaneToolbarLoneChip::borderColor() const
{
    // Here placement comes first: in the bar even a hovered chip has no border.
    if (OrvaneWindowBarStyle::isActive(this))
        return std::nullopt;
    if (isToolbarHovered())
        return rgba(OrvaneColors::hairline);
    // The caller's colour applies only at rest, with the standard line colour as fallback.
    return m_borderColor.value_or(rgba(OrvaneColors::line));
}

} // namespace orvane
