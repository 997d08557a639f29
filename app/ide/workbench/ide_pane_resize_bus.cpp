/*
 * Counts overlapping drags and signals only when the count leaves or reaches zero, so each
 * beginDrag needs one endDrag; an endDrag at zero is ignored.
 */
#include "app/ide/workbench/ide_pane_resize_bus.h"

namespace orvane {

IdePaneResizeBus &IdePaneResizeBus::instance()
{
    static IdePaneResizeBus bus;
    return bus;
}

void IdePaneResizeBus::beginDrag()
{
    if (m_depth++ == 0) {
        m_dragging = true;
        emit draggingChanged(true);
    }
}

void IdePaneResizeBus::endDrag()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0) {
        m_dragging = false;
        emit draggingChanged(false);
    }
}

} // namespace orvane
