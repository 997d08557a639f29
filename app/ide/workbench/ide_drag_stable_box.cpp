/*
 * Sizes a child widget to fill the box, except during a pane drag, when the child keeps the size
 * captured earlier. Flag changes, drag signals, showing and resizing all end in layoutChild, which
 * picks between zero, captured and current size.
 */
#include "app/ide/workbench/ide_drag_stable_box.h"

#include "app/ide/workbench/ide_pane_resize_bus.h"

namespace orvane {

IdeDragStableBox::IdeDragStableBox(QWidget *child, bool enabled, QWidget *parent)
    : QWidget(parent), m_child(child), m_enabled(enabled)
{
    if (child)
        child->setParent(this);
    connect(&IdePaneResizeBus::instance(), &IdePaneResizeBus::draggingChanged, this,
            &IdeDragStableBox::onDraggingChanged);
}

void IdeDragStableBox::setEnabledFlag(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    layoutChild();
}

void IdeDragStableBox::onDraggingChanged(bool dragging)
{
    if (dragging)
        capture();
    else
        m_captured.reset();
    // After the drag the capture is already gone, so this call gives the child the final size.
    layoutChild();
}

void IdeDragStableBox::capture()
{
    // A hidden or empty box captures nothing, as its size would be no use to hold; showEvent can
    // capture later in the drag.
    if (m_enabled && width() > 0 && height() > 0 && isVisible())
        m_captured = size();
}

void IdeDragStableBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown in the middle of a drag: hold from here on.
    if (IdePaneResizeBus::instance().isDragging() && !m_captured)
        capture();
    layoutChild();
}

void IdeDragStableBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChild();
}

void IdeDragStableBox::layoutChild()
{
    if (!m_child)
        return;
    if (!m_enabled) {
        m_child->setGeometry(0, 0, 0, 0);
        return;
    }
    // A child wider or taller than the box is clipped by the box itself.
    const QSize target = m_captured && IdePaneResizeBus::instance().isDragging() ? *m_captured : size();
    // With 400x600 captured and the box now 300x600, the child stays 400x600.
    m_child->setGeometry(QRect(QPoint(0, 0), target));
}

} // namespace orvane
