#include "app/ui/orvane_shrink_wrap_scroll_area.h"

#include <QEvent>

namespace orvane {

OrvaneShrinkWrapScrollArea::OrvaneShrinkWrapScrollArea(QWidget *parent) : QScrollArea(parent) {}

QSize OrvaneShrinkWrapScrollArea::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame, frame);
}

QSize OrvaneShrinkWrapScrollArea::minimumSizeHint() const
{
    return QSize(0, 0);
}

bool OrvaneShrinkWrapScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's layout has just settled on a new size: the layouts
    // round this area ask for it again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace orvane
