/*
 * Turns a left click or a key press into one call of m_onTap, and paints a focus ring only while
 * OrvaneFocusRing says it is shown here.
 */
#include "app/ai/composer_bar/ai_composer_tap_area.h"

#include "app/ui/orvane_focus_ring.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {

AiComposerTapArea::AiComposerTapArea(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it, a click does not take focus from the composer.
    setFocusPolicy(Qt::TabFocus);
    OrvaneFocusRing::track();
}

void AiComposerTapArea::paintEvent(QPaintEvent *)
{
    if (!OrvaneFocusRing::isShownOn(this))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    OrvaneFocusRing::paint(painter, QRectF(rect()), 8);
}

void AiComposerTapArea::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so the
    // rect test lets a drag outside cancel the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled() && m_onTap)
        m_onTap();
}

void AiComposerTapArea::keyPressEvent(QKeyEvent *event)
{
    if (!OrvaneFocusRing::pressOnKey(event, isEnabled() ? m_onTap : std::function<void()>()))
        QWidget::keyPressEvent(event);
}

} // namespace orvane
