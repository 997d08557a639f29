#include "app/ui/orvane_popup_panel.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_rounded_box_painter.h"
#include "app/ui/theme_helper.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {
namespace {
constexpr QRgb kPopupShadowColor = 0x8A1A1A26;
} // namespace

OrvanePopupPanel::OrvanePopupPanel(QWidget *child, std::optional<double> width, double radius, double elevation,
                                   QColor color, QWidget *parent)
    : QWidget(parent), m_child(child), m_radius(radius), m_elevation(elevation), m_color(color)
{
    auto *layout = new QVBoxLayout(this);
    const int side = int(ThemeHelper::orvanePopupShape(radius).side->width);
    layout->setContentsMargins(side, side, side, side);
    if (child)
        layout->addWidget(child);
    if (width)
        setFixedWidth(int(std::lround(*width)));
    applyShadow();
}

void OrvanePopupPanel::setShape(double radius, double elevation)
{
    m_radius = radius;
    m_elevation = elevation;
    applyShadow();
    update();
}

void OrvanePopupPanel::applyShadow()
{
    if (m_elevation <= 0) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow);
    }
    shadow->setColor(QColor::fromRgba(kPopupShadowColor));
    shadow->setBlurRadius(m_elevation * 2.0);
    shadow->setOffset(0, m_elevation / 2.0);
}

void OrvanePopupPanel::paintEvent(QPaintEvent *)
{
    const RoundedShape shape = ThemeHelper::orvanePopupShape(m_radius);
    QPainter p(this);
    paintOrvaneRoundedBox(p, QRectF(rect()), m_radius, m_color,
                          shape.side ? shape.side->color : QColor(Qt::transparent), shape.side ? shape.side->width : 0.0);
}

} // namespace orvane
