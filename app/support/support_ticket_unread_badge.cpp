/*
 * Draws the unread mark of a ticket in one of three forms, chosen once in the constructor from the
 * count and the dot flag. The count has no setter, so a changed count needs a new badge.
 */
#include "app/support/support_ticket_unread_badge.h"

#include "app/support/support_unread_badge_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/support_unread_badge_dot.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace orvane {

namespace {
constexpr int kPillMinimum = 18;
constexpr int kDotSize = 8;
} // namespace

SupportTicketUnreadBadge::SupportTicketUnreadBadge(qint64 count, bool showDotOnly, QWidget *parent)
    : QWidget(parent), m_count(count), m_showDotOnly(showDotOnly)
{
    if (m_count <= 0) {
        setFixedSize(0, 0);
        // An explicit hide keeps the badge hidden when its parent is shown later.
        hide();
        return;
    }
    if (m_showDotOnly) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SupportUnreadBadgeDot(kDotSize, QColor::fromRgba(0xFF1A1A26), this));
        setFixedSize(kDotSize, kDotSize);
        return;
    }
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(10);
    setFont(bold);
    // Must follow setFont, because sizeHint measures the text in the widget's current font.
    setFixedSize(sizeHint());
}

QString SupportTicketUnreadBadge::text() const
{
    return m_count > 0 && !m_showDotOnly ? SupportUnreadBadgeHelper::formatUnreadCount(m_count) : QString();
}

QSize SupportTicketUnreadBadge::sizeHint() const
{
    if (m_count <= 0)
        return {0, 0};
    if (m_showDotOnly)
        return {kDotSize, kDotSize};
    // Adds 5 pixels on each side. A 6 pixel digit gives 16, raised to the minimum of 18; a 13
    // pixel text gives 23.
    const int width = QFontMetrics(font()).horizontalAdvance(text()) + 10;
    return {std::max(kPillMinimum, width), kPillMinimum};
}

void SupportTicketUnreadBadge::paintEvent(QPaintEvent *)
{
    if (m_count <= 0 || m_showDotOnly)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(OrvaneColors::accent));
    // Half the height as radius rounds the ends fully, so at the minimum width of 18 the pill is a
    // circle.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace orvane
