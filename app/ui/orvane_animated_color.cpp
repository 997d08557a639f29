/*
 * Blends between two stored colours, with an animation controller's value from 0 to 1 as the blend
 * factor.
 */
#include "app/ui/orvane_animated_color.h"

#include "app/ui/orvane_colors.h"

namespace orvane {

OrvaneAnimatedColor::OrvaneAnimatedColor(const QObject *context, qint64 durationMs, QRgb initial)
    : m_controller(context, durationMs), m_from(initial), m_target(initial)
{
    m_controller.setValue(1.0);
}

void OrvaneAnimatedColor::setOnTick(std::function<void()> onTick) { m_controller.setOnTick(std::move(onTick)); }

void OrvaneAnimatedColor::setTarget(QRgb target, bool animate)
{
    if (target == m_target)
        return;
    // Read before m_target and the controller change, since current() depends on both; a jump
    // makes both ends equal, so the rewind to 0 already shows the target.
    m_from = animate ? current().rgba() : target;
    m_target = target;
    m_controller.setValue(0.0);
    if (animate)
        m_controller.forward();
    else
        m_controller.setValue(1.0);
}

QColor OrvaneAnimatedColor::current() const
{
    return QColor::fromRgba(lerpRgb(m_from, m_target, m_controller.value()));
}

} // namespace orvane
