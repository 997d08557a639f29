/*
 * Paints and drives the dashboard tile that starts a new project. Hover events run one animation
 * controller forward or back, its ticks request repaints, and paintEvent turns the eased value
 * into a single blend factor for colours and border width. Clicks and key presses end in the same
 * stored callback.
 */
#include "app/project/dashboard/dashboard_create_project_card_widget.h"

#include "app/project/dashboard/dashboard_glyph.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_curves.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {

DashboardCreateProjectCardWidget::DashboardCreateProjectCardWidget(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("DashboardCreateProjectCardWidget"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("New project"));
    setFocusPolicy(Qt::StrongFocus);
    // The enter and leave handlers never call update themselves, so without this the hover blend
    // would advance unseen.
    m_hover.setOnTick([this] { update(); });
}

void DashboardCreateProjectCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 240 by 292 the card spans x 0.5 to 239.5 and y 2.5 to 291.5; the half pixels
    // let a 1 px pen cover whole pixels.
    const QRectF card(0.5, 2.5, width() - 1, height() - 3);
    const double stripHeight = 64;
    const double h = OrvaneCurves::easeOut(m_hover.value());
    const auto mix = [h](QRgb rest, QRgb hovered) { return rgba(lerpRgb(rest, hovered, h)); };
    painter.setPen(QPen(mix(OrvaneColors::hairline, withAlpha(OrvaneColors::accent, 0.7)), 1.0 + 0.5 * h));
    painter.setBrush(mix(OrvaneColors::raisedSurface, withAlpha(OrvaneColors::accent, 0.10)));
    painter.drawRoundedRect(card, 14, 14);
    const QRectF preview(card.left(), card.top(), card.width(), card.height() - stripHeight);
    const QRectF square(preview.center().x() - 32, preview.center().y() - 32, 64, 64);
    painter.setPen(QPen(mix(OrvaneColors::hairline, withAlpha(OrvaneColors::accent, 0.5)), 1));
    painter.setBrush(withAlphaColor(OrvaneColors::text, 0.04));
    painter.drawRoundedRect(square, 16, 16);
    paintDashboardGlyph(painter, square, QStringLiteral("add"), 30, mix(OrvaneColors::mutedText, OrvaneColors::accent));
    // The divider fades as the hover grows: at h = 0.25 it keeps three quarters of its own alpha,
    // and at 1 it is skipped.
    if (h < 1.0) {
        painter.setPen(QPen(withAlphaColor(OrvaneColors::hairline, qAlpha(OrvaneColors::hairline) / 255.0 * (1.0 - h)), 1));
        painter.drawLine(QPointF(card.left(), preview.bottom()), QPointF(card.right(), preview.bottom()));
    }
    painter.setFont(orvaneFont(CustomTextSize::size14(this), 600));
    painter.setPen(mix(OrvaneColors::mutedText, OrvaneColors::text));
    painter.drawText(QRectF(card.left() + 14, preview.bottom() + 10, card.width() - 28, 20),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("New project"));
    OrvaneFocusRing::paintIfShown(this, painter, card, 14);
}

void DashboardCreateProjectCardWidget::keyPressEvent(QKeyEvent *event)
{
    // Keys the helper does not take go on to the base class, so other shortcuts still work.
    if (!OrvaneFocusRing::pressOnKey(event, m_onTap))
        QWidget::keyPressEvent(event);
}

void DashboardCreateProjectCardWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_isHovered = true;
    m_hover.forward();
}

void DashboardCreateProjectCardWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_isHovered = false;
    m_hover.reverse();
}

void DashboardCreateProjectCardWidget::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag, so the later left
    // release is no click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void DashboardCreateProjectCardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Needs a left press that began here and a release inside the tile; dragging off before
    // letting go cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click && m_onTap)
        m_onTap();
}

} // namespace orvane
