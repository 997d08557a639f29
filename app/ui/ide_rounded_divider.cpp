/*
 * Paints a horizontal bar with round ends in a fixed-height widget that ignores the mouse.
 */
#include "app/ui/ide_rounded_divider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

IdeRoundedDivider::IdeRoundedDivider(QColor color, double thickness, double indent, QWidget *parent)
    : QWidget(parent), m_color(color), m_thickness(thickness), m_indent(indent)
{
    setFixedHeight(int(std::ceil(thickness + 8.0)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF IdeRoundedDivider::barRect() const
{
    // A widget narrower than both indents gets an empty bar instead of a negative width: 15 wide
    // with indents of 10 gives 0.
    return QRectF(m_indent, 4.0, std::max(0.0, width() - 2 * m_indent), m_thickness);
}

void IdeRoundedDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    const QRectF r = barRect();
    // Half the height as radius makes each end a semicircle.
    const double radius = std::min(999.0, r.height() / 2.0);
    bar.addRoundedRect(r, radius, radius);
    p.fillPath(bar, m_color);
}

} // namespace orvane
