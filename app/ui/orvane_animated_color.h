#pragma once

#include "app/ui/orvane_animation_controller.h"

#include <QColor>
#include <QRgb>

#include <functional>

namespace orvane {

// A colour that eases to each new target over a fixed duration on the Clock,
// starting from whatever is shown at that moment.
class OrvaneAnimatedColor {
public:
    OrvaneAnimatedColor(const QObject *context, qint64 durationMs, QRgb initial = 0x00000000);

    // Runs on every frame of a change; a widget repaints there.
    void setOnTick(std::function<void()> onTick);
    // Jumps without animating when `animate` is false.
    void setTarget(QRgb target, bool animate = true);
    QRgb target() const { return m_target; }
    QColor current() const;

private:
    OrvaneAnimationController m_controller;
    QRgb m_from;
    QRgb m_target;
};

} // namespace orvane
