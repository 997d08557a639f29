/*
 * Paints a rounded, clickable box whose fill and border ease between colours as the pointer comes
 * and goes. The hover handlers set a flag and call retint, which gives two animated colours their
 * targets; each tick asks for a repaint, and painting reads where the colours are now. Focus is
 * read straight from the widget while painting, so its outline does not ease.
 */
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
    m_fill.setOnTick([this] { update(); });
    m_border.setOnTick([this] { update(); });
    // Sets the starting colours without easing, so a selected row is tinted from its first paint.
    retint(false);
}

void SupportTileButton::retint(bool animate)
{
    QRgb fill = 0x00000000;
    QRgb border = 0x00000000;
    // Selection wins over hover: a selected tile keeps its accent tint while the pointer passes
    // over it.
    if (m_selected) {
        fill = withAlphaColor(OrvaneColors::accent, 0.14).rgba();
        border = withAlphaColor(OrvaneColors::accent, 0.7).rgba();
    } else if (m_hovered) {
        fill = OrvaneColors::hoverTint;
        border = OrvaneColors::hairline;
    }
    m_fill.setTarget(fill, animate);
    m_border.setTarget(border, animate);
}

QSize SupportTileButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(40, 40); }

QSize SupportTileButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(40, 40); }

void SupportTileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_fill.current();
    QColor border = m_border.current();
    if (hasFocus())
        border = rgba(OrvaneColors::accent);
    painter.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    // The half-pixel inset keeps the 1-wide outline inside the widget, where it would otherwise be
    // cut at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void SupportTileButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    retint(true);
}

void SupportTileButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    retint(true);
}

void SupportTileButton::keyPressEvent(QKeyEvent *event)
{
    // The base class handles Space; Return and the keypad's Enter are added here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace orvane
