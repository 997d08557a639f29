/*
 * Renders a widget's content into an image once and then only copies that image, until the
 * widget's size or pixel ratio changes. Changed content alone is not noticed and needs clear().
 */
#include "app/ui/orvane_paint_cache.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace orvane {

void OrvanePaintCache::draw(const QWidget &widget, QPainter &target, const std::function<void(QPainter &)> &paint)
{
    const qreal ratio = widget.devicePixelRatioF();
    // Rounded up so the last partial pixel is covered: 101 wide at a ratio of 1.25 is 126.25,
    // hence 127.
    const QSize pixels(int(std::ceil(widget.width() * ratio)), int(std::ceil(widget.height() * ratio)));
    if (m_image.isNull() || m_image.size() != pixels || m_image.devicePixelRatio() != ratio) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        constexpr double kInchesPerMeter = 39.3700787;
        m_image.setDotsPerMeterX(int(std::lround(widget.logicalDpiX() * kInchesPerMeter)));
        m_image.setDotsPerMeterY(int(std::lround(widget.logicalDpiY() * kInchesPerMeter)));
        m_image.fill(Qt::transparent);
        QPainter painter(&m_image);
        paint(painter);
    }
    target.drawImage(0, 0, m_image);
}

} // namespace orvane
