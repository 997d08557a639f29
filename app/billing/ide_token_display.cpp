#include "app/billing/ide_token_display.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

namespace {

constexpr int kTokenDisplayHeight = 28;
constexpr int kTokenDisplayIcon = 16;

} // namespace

IdeTokenDisplay::IdeTokenDisplay(QString balanceText, std::optional<QString> subtitle, bool exhausted, bool compact,
                                 std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_balance(std::move(balanceText)), m_subtitle(std::move(subtitle)), m_exhausted(exhausted),
      m_compact(compact), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("ideTokenDisplay"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Open billings · ") + m_balance + QStringLiteral(" tokens"));
    setAccessibleName(toolTip());
}

QColor IdeTokenDisplay::foreground() const
{
    return m_exhausted ? rgba(exhaustedColor) : rgba(OrvaneColors::mutedText);
}

QColor IdeTokenDisplay::background() const
{
    if (m_exhausted)
        return withAlphaColor(exhaustedColor, 0.45);
    return m_hovered ? rgba(OrvaneColors::hoverSurface) : rgba(OrvaneColors::transparent);
}

QSize IdeTokenDisplay::sizeHint() const
{
    int width = 10 + kTokenDisplayIcon + 10;
    if (!m_compact)
        width += 6 + QFontMetrics(orvaneFont(12, 600)).horizontalAdvance(m_balance);
    if (m_subtitle && !m_compact)
        width += 6 + QFontMetrics(orvaneFont(11)).horizontalAdvance(*m_subtitle);
    return QSize(width, kTokenDisplayHeight);
}

void IdeTokenDisplay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(box, background());
    const QColor color = foreground();
    double x = 10;
    OrvaneIcons::paint(painter, QRectF(x, 0, kTokenDisplayIcon, height()), QStringLiteral("toll"), kTokenDisplayIcon,
                       color);
    x += kTokenDisplayIcon + 6;
    if (m_compact)
        return;
    painter.setFont(orvaneFont(12, 600));
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_balance);
    if (m_subtitle) {
        x += QFontMetrics(orvaneFont(12, 600)).horizontalAdvance(m_balance) + 6;
        painter.setFont(orvaneFont(11));
        painter.setPen(rgba(OrvaneColors::faintText));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, *m_subtitle);
    }
}

void IdeTokenDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        std::function<void()> tap = m_onTap;
        tap();
    }
}

void IdeTokenDisplay::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void IdeTokenDisplay::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

} // namespace orvane
