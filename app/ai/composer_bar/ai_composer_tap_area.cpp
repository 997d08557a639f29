#include "app/ai/composer_bar/ai_composer_tap_area.h"

#include <QMouseEvent>

namespace orvane {

AiComposerTapArea::AiComposerTapArea(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
}

void AiComposerTapArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled() && m_onTap)
        m_onTap();
}

} // namespace orvane
