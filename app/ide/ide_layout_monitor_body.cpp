/*
 * Paints one workbench zone as a rounded card whose look follows four flags: highlighted, lifted,
 * ghost and hovered. The first three are set from outside, the last follows the pointer entering
 * and leaving. A changed flag only asks for a repaint, and paintEvent() reads all of them afresh.
 * Texts and icon come from the zone's IdeLayoutZoneInfo.
 */
#include "app/ide/ide_layout_monitor_body.h"

#include "app/ide/ide_layout_zone_info.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {

IdeLayoutMonitorBody::IdeLayoutMonitorBody(IdeLayoutZoneId zone, QWidget *parent) : QWidget(parent), m_zone(zone)
{
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(IdeLayoutZoneInfo::of(zone).longLabel);
}

void IdeLayoutMonitorBody::setHighlighted(bool highlighted)
{
    if (m_highlighted != highlighted) {
        m_highlighted = highlighted;
        update();
    }
}

void IdeLayoutMonitorBody::setLifted(bool lifted)
{
    if (m_lifted != lifted) {
        m_lifted = lifted;
        update();
    }
}

void IdeLayoutMonitorBody::setGhost(bool ghost)
{
    if (m_ghost != ghost) {
        m_ghost = ghost;
        update();
    }
}

void IdeLayoutMonitorBody::paintEvent(QPaintEvent *)
{
    const IdeLayoutZoneInfo &info = IdeLayoutZoneInfo::of(m_zone);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the opacity covers fill, border, texts and icon alike.
    if (m_ghost)
        painter.setOpacity(0.4);
    // Half a pixel inward puts a one-pixel line on whole pixels; on the very edge half of it would
    // be clipped.
    QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_lifted) {
        // The shadow has to fit inside the widget, which clips the painting. The frame gives up 4
        // px at the right and bottom, enough for a shadow moved by 2 and 3.
        frame.adjust(2, 2, -4, -4);
        QPainterPath shadow;
        shadow.addRoundedRect(frame.translated(2, 3), 8, 8);
        painter.fillPath(shadow, QColor(0, 0, 0, 90));
    }
    QPainterPath outline;
    outline.addRoundedRect(frame, 8, 8);
    painter.fillPath(outline, rgba(m_hovered ? OrvaneColors::hoverSurface : OrvaneColors::raisedSurface));
    const QRgb border =
        m_highlighted ? OrvaneColors::accent : (m_hovered ? OrvaneColors::mutedText : OrvaneColors::hairline);
    painter.setPen(QPen(rgba(border), m_highlighted ? 1.5 : 1));
    painter.drawPath(outline);

    const QRectF header(frame.left() + 10, frame.top(), frame.width() - 20, headerHeight);
    painter.setPen(rgba(OrvaneColors::hairline));
    painter.drawLine(QPointF(frame.left(), frame.top() + headerHeight), QPointF(frame.right(), frame.top() + headerHeight));
    painter.setFont(orvaneFont(12, 600));
    painter.setPen(rgba(OrvaneColors::text));
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, info.shortLabel);
    painter.setFont(orvaneFont(11, 500));
    painter.setPen(rgba(m_highlighted ? OrvaneColors::accent : OrvaneColors::mutedText));
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, info.share);
    // The editor zone has an accent icon even when it is not highlighted.
    const bool accentIcon = m_highlighted || m_zone == IdeLayoutZoneId::editor;
    // The icon gets the area under the header: a widget 112 px high has a frame of 111, which
    // leaves 75.
    const QRectF below(frame.left(), frame.top() + headerHeight, frame.width(), frame.height() - headerHeight);
    OrvaneIcons::paint(painter, below, info.icon, 22, rgba(accentIcon ? OrvaneColors::accent : OrvaneColors::mutedText));
}

void IdeLayoutMonitorBody::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void IdeLayoutMonitorBody::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

} // namespace orvane
