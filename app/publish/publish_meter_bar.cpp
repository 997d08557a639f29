/*
 * Paints a full-width track with an accent bar over it, sized by a fraction that both the
 * constructor and setFill pass through clampFill.
 */
#include "app/publish/publish_meter_bar.h"

#include "app/ui/orvane_colors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

PublishMeterBar::PublishMeterBar(double fill, QWidget *parent) : QWidget(parent), m_fill(clampFill(fill))
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double PublishMeterBar::clampFill(double fill)
{
    // NaN must be caught before std::clamp, which would hand it back unchanged; positive infinity
    // becomes 1 and negative infinity 0.
    if (!std::isfinite(fill))
        return std::isnan(fill) ? 0.0 : (fill > 0 ? 1.0 : 0.0);
    return std::clamp(fill, 0.0, 1.0);
}

void PublishMeterBar::setFill(double fill)
{
    m_fill = clampFill(fill);
    update();
}

void PublishMeterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF box(rect());
    const double radius = box.height() / 2;
    p.setBrush(QColor::fromRgba(OrvaneColors::hoverSurface));
    p.drawRoundedRect(box, radius, radius);
    if (m_fill <= 0)
        return;
    p.setBrush(QColor::fromRgba(OrvaneColors::accent));
    // At a width of 120 and a fill of 0.25 the bar is 30 wide.
    p.drawRoundedRect(QRectF(box.left(), box.top(), box.width() * m_fill, box.height()), radius, radius);
}

} // namespace orvane
