#include "app/support/support_tile_button.h"

#include "app/ui/orvane_colors.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

namespace orvane {

SupportTileButton::SupportTileButton(bool selected, QWidget *parent) : QAbstractButton(parent), m_selected(selected)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize SupportTileButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(40, 40); }

QSize SupportTileButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(40, 40); }

void SupportTileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    if (m_selected) {
        fill = withAlphaColor(OrvaneColors::accent, 0.14);
        border = withAlphaColor(OrvaneColors::accent, 0.7);
    } else if (m_hovered) {
        fill = rgba(OrvaneColors::hoverTint);
        border = rgba(OrvaneColors::hairline);
    }
    if (hasFocus())
        border = rgba(OrvaneColors::accent);
    painter.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void SupportTileButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void SupportTileButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void SupportTileButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace orvane
