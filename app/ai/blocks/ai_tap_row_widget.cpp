/*
 * Turns mouse and key events on a row into one tapped signal. A left press arms the row, and the
 * release fires only if the row is still armed and the pointer is inside it. Events it does not
 * use go on to QWidget.
 */
#include "app/ai/blocks/ai_tap_row_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace orvane {

AiTapRowWidget::AiTapRowWidget(QWidget *parent) : QWidget(parent) { setTappable(true); }

void AiTapRowWidget::setTappable(bool tappable)
{
    m_tappable = tappable;
    // Disarms a press in progress, so its release cannot tap after the row was switched.
    m_pressed = false;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
}

void AiTapRowWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_tappable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void AiTapRowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (!m_tappable || event->button() != Qt::LeftButton || !wasPressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Dragging out of the row before letting go cancels the tap, though the event is still
    // consumed.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void AiTapRowWidget::keyPressEvent(QKeyEvent *event)
{
    const bool activates = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
                           || event->key() == Qt::Key_Enter;
    if (m_tappable && activates && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane
