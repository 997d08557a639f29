/*
 * Reports the widget's global rectangle to a shared helper under an id of its own. Resize, move
 * and show only ask for a sync; the rectangle is measured after the frame and sent if it has
 * moved.
 */
#include "app/ide/workbench/ide_native_cursor_region.h"

#include "app/core/after_frame.h"
#include "app/ide/workbench/ide_split_pointer_capture_helper.h"

#include <QResizeEvent>

#include <cmath>

namespace orvane {

IdeNativeCursorRegion::IdeNativeCursorRegion(QWidget *child, IdePointerHitCursor cursor, QWidget *parent)
    : QWidget(parent), m_child(child), m_cursor(cursor), m_id(IdeSplitPointerCaptureHelper::instance().takeHitStripId())
{
    if (child)
        child->setParent(this);
    scheduleSync();
}

IdeNativeCursorRegion::~IdeNativeCursorRegion()
{
    // The id taken at construction is the key that withdraws the strip, so it does not outlive the
    // widget.
    IdeSplitPointerCaptureHelper::instance().clearHitStrip(m_id);
}

void IdeNativeCursorRegion::scheduleSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    AfterFrame::schedule(this, [this] {
        // Cleared before syncRect, so a request made during the sync can schedule another.
        m_syncScheduled = false;
        syncRect();
    });
}

void IdeNativeCursorRegion::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
    scheduleSync();
}

void IdeNativeCursorRegion::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    scheduleSync();
}

void IdeNativeCursorRegion::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleSync();
}

void IdeNativeCursorRegion::syncRect()
{
    if (width() <= 0 || height() <= 0)
        return;
    const QPointF topLeft = mapToGlobal(QPointF(0, 0));
    const QPointF bottomRight = mapToGlobal(QPointF(width(), height()));
    const QRectF rect(topLeft, bottomRight);
    // The comparison is with the last rectangle sent, not the last one measured, so shifts too
    // small to send still add up.
    if (m_lastSent && !IdeSplitPointerCaptureHelper::stripMoved(*m_lastSent, rect))
        return;
    m_lastSent = rect;
    IdeSplitPointerCaptureHelper::instance().setHitStrip(m_id, rect, m_cursor);
}

} // namespace orvane
