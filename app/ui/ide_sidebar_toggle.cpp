/*
 * Draws a sidebar icon, a rounded frame with a filled bar near its left or right edge, and wraps
 * it in a clickable header button. The icon's measures are fractions of its box, so it scales with
 * the size; the button passes the tooltip and callback on to the inner header button, which fills
 * it.
 */
#include "app/ui/ide_sidebar_toggle.h"

#include "app/ui/ide_panel_header.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

IdeSidebarToggleIcon::IdeSidebarToggleIcon(IdeSidebarToggleSide side, double size, QWidget *parent)
    : QWidget(parent), m_side(side), m_size(size)
{
    // Rounded up so that a fractional size still fits, while painting uses the exact size.
    const int side_ = int(std::ceil(size));
    setFixedSize(side_, side_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF IdeSidebarToggleIcon::frameRect(const QSizeF &box)
{
    const double m = 0.12 * box.width();
    return QRectF(QPointF(m, m), QPointF(box.width() - m, box.height() - m));
}

QRectF IdeSidebarToggleIcon::panelBarRect(IdeSidebarToggleSide side, const QSizeF &box)
{
    const double w = box.width();
    const double h = box.height();
    // The two positions mirror each other: in a box 14 wide the left bar spans 2.52 to 5.04 and
    // the right one 8.96 to 11.48.
    const double left = side == IdeSidebarToggleSide::left ? 0.18 * w : w - 0.36 * w;
    const double top = 0.12 * w + 0.14 * h;
    const double bottom = h - 0.12 * w - 0.14 * h;
    return QRectF(QPointF(left, top), QPointF(left + 0.18 * w, bottom));
}

void IdeSidebarToggleIcon::paintEvent(QPaintEvent *)
{
    const QSizeF box(m_size, m_size);
    const QColor color = QColor::fromRgba(kColor);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 0.09 * box.width());
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double r = 0.14 * box.width();
    p.drawRoundedRect(frameRect(box), r, r);
    QPainterPath bar;
    const double barRadius = 0.045 * box.width();
    bar.addRoundedRect(panelBarRect(m_side, box), barRadius, barRadius);
    p.fillPath(bar, color);
}

IdeSidebarToggleButton::IdeSidebarToggleButton(IdeSidebarToggleSide side, const QString &tooltip,
                                               std::function<void()> onPressed, double extent, QWidget *parent)
    : QWidget(parent)
{
    IdePanelHeaderIconButton::Options options;
    options.tooltip = tooltip;
    options.child = new IdeSidebarToggleIcon(side, 14.0);
    m_button = new IdePanelHeaderIconButton(options, std::move(onPressed));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button is created without a parent; adding it to the layout makes it a child of this
    // widget, which then deletes it.
    layout->addWidget(m_button);
    const int side_ = int(std::lround(extent));
    setFixedSize(side_, side_);
}

} // namespace orvane
