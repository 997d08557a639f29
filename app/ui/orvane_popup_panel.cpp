/*
 * Paints a rounded, bordered box around a child widget and eases its radius and elevation when the
 * shape changes. The drawn values are computed from a start, a target and the controller's
 * progress; each tick refreshes the shadow and repaints.
 */
#include "app/ui/orvane_popup_panel.h"

#include "app/ui/orvane_animation_controller.h"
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
constexpr qint64 kPopupShapeChangeMs = 200;
} // namespace

OrvanePopupPanel::OrvanePopupPanel(QWidget *child, std::optional<double> width, double radius, double elevation,
                                   QColor color, QWidget *parent)
    : QWidget(parent), m_child(child), m_fromRadius(radius), m_radius(radius), m_fromElevation(elevation),
      m_elevation(elevation), m_color(color),
      m_shapeChange(std::make_unique<OrvaneAnimationController>(this, kPopupShapeChangeMs))
{
    m_shapeChange->setValue(1.0);
    m_shapeChange->setOnTick([this] {
        applyShadow();
        update();
    });
    auto *layout = new QVBoxLayout(this);
    // Keeps the child off the border line. Set once from the initial radius; setShape leaves it
    // alone.
    const int side = int(ThemeHelper::orvanePopupShape(radius).side->width);
    layout->setContentsMargins(side, side, side, side);
    if (child)
        layout->addWidget(child);
    if (width)
        setFixedWidth(int(std::lround(*width)));
    applyShadow();
}

// Defined here because the header only declares the controller, and the unique pointer needs its
// full type to delete it.
OrvanePopupPanel::~OrvanePopupPanel() = default;

double OrvanePopupPanel::radius() const
{
    return m_fromRadius + (m_radius - m_fromRadius) * m_shapeChange->value();
}

double OrvanePopupPanel::elevation() const
{
    return m_fromElevation + (m_elevation - m_fromElevation) * m_shapeChange->value();
}

void OrvanePopupPanel::setShape(double radius, double elevation)
{
    // Compared with the targets, not the drawn values, so repeating a call mid-change does not
    // restart it.
    if (radius == m_radius && elevation == m_elevation)
        return;
    // Read before the targets are overwritten: reversing an 8 to 12 change at progress 0.5
    // continues from 10 without a jump.
    m_fromRadius = this->radius();
    m_fromElevation = this->elevation();
    m_radius = radius;
    m_elevation = elevation;
    m_shapeChange->setValue(0.0);
    m_shapeChange->forward();
}

void OrvanePopupPanel::applyShadow()
{
    const double elevation = this->elevation();
    // Removing the effect also deletes it; a later positive elevation creates a new one.
    if (elevation <= 0) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow);
    }
    shadow->setColor(QColor::fromRgba(kPopupShadowColor));
    // Elevation 8 gives a blur of 16 and a drop of 4.
    shadow->setBlurRadius(elevation * 2.0);
    shadow->setOffset(0, elevation / 2.0);
}

void OrvanePopupPanel::paintEvent(QPaintEvent *)
{
    const double radius = this->radius();
    const RoundedShape shape = ThemeHelper::orvanePopupShape(radius);
    QPainter p(this);
    paintOrvaneRoundedBox(p, QRectF(rect()), radius, m_color,
                          shape.side ? shape.side->color : QColor(Qt::transparent), shape.side ? shape.side->width : 0.0);
}

} // namespace orvane
