/*
 * Separates the colour the button should have from the colour it paints. State changes set a new
 * target on an animated colour, whose ticks repaint the button until the painted colour has caught
 * up.
 */
#include "app/ui/orvane_toolbar_segment_button.h"

#include "app/ui/orvane_animated_color.h"
#include "app/ui/orvane_colors.h"

namespace orvane {
namespace {
constexpr qint64 kSegmentLookMs = 150;
} // namespace

OrvaneToolbarSegmentButton::OrvaneToolbarSegmentButton(QWidget *child, std::function<void()> onTap,
                                                       const QString &tooltip, const QMarginsF &insets, bool selected,
                                                       QWidget *parent)
    : OrvaneToolbarControl(child, parent), m_selected(selected)
{
    setInsets(insets);
    setTooltipText(tooltip);
    setTapAction(std::move(onTap));
    // Created last, so its starting colour already reflects the tap action and the selection.
    // Until this line the pointer is null, which is why the methods that use it check first.
    m_background = std::make_unique<OrvaneAnimatedColor>(this, kSegmentLookMs, backgroundColor().rgba());
    m_background->setOnTick([this] { update(); });
}

// Defined here because the header only forward-declares the animated colour, and unique_ptr needs
// the full type to delete it.
OrvaneToolbarSegmentButton::~OrvaneToolbarSegmentButton() = default;

void OrvaneToolbarSegmentButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    lookChanged();
}

QColor OrvaneToolbarSegmentButton::backgroundColor() const
{
    using namespace OrvaneColors;
    // Without a tap action hover is ignored, but a selected button still falls through to its 0.22
    // tint.
    if (isEnabledForTaps() && isToolbarHovered())
        return m_selected ? withAlphaColor(accent, 0.3) : withAlphaColor(0xFF242736, 0.78);
    if (m_selected)
        return withAlphaColor(accent, 0.22);
    return rgba(transparent);
}

QColor OrvaneToolbarSegmentButton::paintedBackground() const
{
    return m_background ? m_background->current() : backgroundColor();
}

void OrvaneToolbarSegmentButton::lookChanged()
{
    if (m_background)
        m_background->setTarget(backgroundColor().rgba());
    update();
}

} // namespace orvane
