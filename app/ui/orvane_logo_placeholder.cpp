/*
 * Loads the logo once at construction, then on each paint draws either the image or the fallback
 * glyph inside the same rounded clip.
 */
#include "app/ui/orvane_logo_placeholder.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvane {

OrvaneLogoPlaceholder::OrvaneLogoPlaceholder(double size, std::optional<double> borderRadius, const QString &assetPath,
                                             QWidget *parent)
    : QWidget(parent), m_size(size), m_radius(borderRadius.value_or(0.22 * size)), m_logo(assetPath)
{
    // The widget's side is rounded to whole pixels while painting uses the exact size: 40.6 gives
    // a 41 pixel widget. Without a given radius, a size of 50 gets corners of 11.
    const int side = int(std::lround(size));
    setFixedSize(side, side);
}

void OrvaneLogoPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    p.setClipPath(clip);
    if (showsFallback()) {
        OrvaneIcons::paint(p, box, QStringLiteral("architecture"), fallbackIconSize(), rgba(OrvaneColors::accent));
        return;
    }
    // Cover: scale to fill the box, cropping the overflow around the centre.
    const QSizeF scaled = QSizeF(m_logo.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A 200 by 100 image in a box of 50 scales to 100 by 50 and starts at x = -25, so 25 is
    // cropped on each side.
    const QRectF target(QPointF((m_size - scaled.width()) / 2.0, (m_size - scaled.height()) / 2.0), scaled);
    p.drawPixmap(target, m_logo, QRectF(m_logo.rect()));
}

} // namespace orvane
