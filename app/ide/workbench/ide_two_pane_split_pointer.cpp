/*
 * Turns pointer movement on the divider into pane widths. A press arms the split, and movement
 * then comes from the native capture helper or from the event filter, both feeding
 * onCapturedSplitterDelta. Past the threshold the deltas gather in m_pendingDelta until a frame
 * callback flushes them, which clamps the new leading width, commits it and emits the signal.
 * Release flushes what is left, closes the bus drag and lays out again. m_armed covers the whole
 * press, m_dragging only the part past the threshold.
 */
#include "app/core/after_frame.h"
#include "app/ide/workbench/ide_pane_resize_bus.h"
#include "app/ide/workbench/ide_split_pointer_capture_helper.h"
#include "app/ide/workbench/ide_two_pane_split.h"

#include <QMouseEvent>

#include <cmath>

namespace orvane {

void IdeTwoPaneSplit::armSplitterPointer()
{
    // A repeated press must not reset the distance already collected or start the capture a second
    // time.
    if (m_armed)
        return;
    m_armed = true;
    m_preDragDelta = 0;
    relayout();
    // Without a host that answers, native capture stays off and Qt's implicit
    // grab of the pressed divider keeps its movement coming.
    const QPointer<IdeTwoPaneSplit> self(this);
    IdeSplitPointerCaptureHelper::instance().start(
        [self](double dx) {
            // If the split is destroyed while the helper still holds these callbacks, the guarded
            // pointer is null and they do nothing.
            if (self)
                self->onCapturedSplitterDelta(dx);
        },
        [self] {
            if (self)
                self->releaseSplitterPointer();
        });
}

void IdeTwoPaneSplit::onCapturedSplitterDelta(double dx)
{
    if (!m_armed || dx == 0)
        return;
    if (m_dragging) {
        applySplitterPointerDelta(dx);
        return;
    }
    // The sum is signed, so movement back and forth cancels out: +10 then -8 leaves 2, while +10
    // then +9 gives 19 and starts the drag.
    m_preDragDelta += dx;
    if (std::abs(m_preDragDelta) >= kDragThreshold) {
        // The drag has to begin first, because applySplitterPointerDelta ignores movement while
        // m_dragging is false. The whole collected distance is then applied, all 19 px in that
        // case, so the divider catches up with the pointer.
        beginSplitterDrag();
        const double collected = m_preDragDelta;
        m_preDragDelta = 0;
        applySplitterPointerDelta(collected);
    }
}

void IdeTwoPaneSplit::applySplitterPointerDelta(double dx)
{
    if (!m_dragging || dx == 0)
        return;
    m_pendingDelta += dx;
    // A callback already waiting takes this movement too: three deltas of 4 within a frame become
    // one step of 12.
    if (m_deltaFrameScheduled)
        return;
    m_deltaFrameScheduled = true;
    // The context drops the callback with the split: movement after it is gone
    // has nowhere to go.
    AfterFrame::schedule(this, [this] {
        m_deltaFrameScheduled = false;
        flushPendingSplitterDelta();
    });
}

void IdeTwoPaneSplit::flushPendingSplitterDelta()
{
    if (!m_dragging || m_pendingDelta == 0)
        return;
    const double delta = m_pendingDelta;
    // Cleared before the width changes, so movement that arrives while listeners run is kept for
    // the next flush. Without a container width the delta is dropped.
    m_pendingDelta = 0;
    const double w = windowWidth();
    if (m_lastContainerWidth > 0)
        handleDragDelta(limits(m_lastContainerWidth, w), delta, w);
}

void IdeTwoPaneSplit::beginSplitterDrag()
{
    if (m_dragging)
        return;
    m_dragging = true;
    // This flag pairs each beginDrag on the shared bus with exactly one endDrag.
    if (!m_busDragActive) {
        m_busDragActive = true;
        IdePaneResizeBus::instance().beginDrag();
    }
    relayout();
}

void IdeTwoPaneSplit::endSplitterDrag()
{
    // Must run while m_dragging is still true, since the flush does nothing otherwise. A frame
    // callback that fires later finds nothing left of this drag.
    if (m_dragging)
        flushPendingSplitterDelta();
    m_pendingDelta = 0;
    m_dragging = false;
    if (m_busDragActive) {
        m_busDragActive = false;
        IdePaneResizeBus::instance().endDrag();
    }
}

void IdeTwoPaneSplit::releaseSplitterPointer()
{
    // One press can end more than once, for example by the button release and then by the lost
    // grab; the later calls stop here.
    if (!m_armed && !m_dragging)
        return;
    m_armed = false;
    m_preDragDelta = 0;
    m_lastPointerX.reset();
    IdeSplitPointerCaptureHelper::instance().stop();
    endSplitterDrag();
    relayout();
}

void IdeTwoPaneSplit::handleDragDelta(const SplitLimits &limits, double delta, double w)
{
    if (delta == 0 || !m_leadingWidth)
        return;
    if (usesSharedLayout()) {
        handleSharedLayoutDragDelta(limits, delta, w);
        return;
    }
    const double next = limits.clampLeadingForDrag(*m_leadingWidth + delta);
    if (next != *m_leadingWidth)
        commitLeadingWidth(next);
}

void IdeTwoPaneSplit::handleSharedLayoutDragDelta(const SplitLimits &limits, double delta, double w)
{
    // Pointer movement is in screen direction, while the leading width of a mirrored split grows
    // the other way, so +5 counts as -5.
    if (m_mirrored)
        delta = -delta;
    auto &layout = *m_sharedLayout;
    const double t = limits.available;
    const double current = *m_leadingWidth;
    const double proposed = current + delta;
    IdeSessionSplitLayout::PaneWidths widths;
    switch (*m_role) {
    case IdeSessionSplitRole::explorerEditor: {
        if (!m_explorerAvailable || m_leadingCollapsed)
            return;
        const double x = limits.clampLeadingForDrag(proposed);
        // Here and in the other cases, a divider already at its limit stores nothing and emits no
        // signal.
        if (x == current)
            return;
        layout.explorerWidth = x;
        widths = layout.applyPaneMins(*m_role, x, w, t, m_leadingCollapsed);
        break;
    }
    case IdeSessionSplitRole::editorAssistant: {
        if (m_trailingCollapsed)
            return;
        layout.enforceOuterMins(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, t, w);
        // The limit for this role comes from the shared layout, not from the split's own limits.
        const double x =
            layout.clampWorkspaceLeading(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, proposed, t, w);
        if (x == current)
            return;
        widths = layout.applyPaneMins(*m_role, x, w, t, false, m_trailingCollapsed);
        break;
    }
    case IdeSessionSplitRole::explorerAi:
    case IdeSessionSplitRole::aiExplorer: {
        const bool explorerLeads = *m_role == IdeSessionSplitRole::explorerAi;
        if (m_leadingCollapsed || (explorerLeads && !m_explorerAvailable))
            return;
        const double x = limits.clampLeadingForDrag(proposed);
        if (x == current)
            return;
        (explorerLeads ? layout.explorerWidth : layout.aiPanelWidth) = x;
        widths = layout.applyPaneMins(*m_role, x, w, t, m_leadingCollapsed, m_trailingCollapsed);
        break;
    }
    case IdeSessionSplitRole::editorTrailing: {
        const double x = limits.clampLeadingForDrag(proposed);
        if (x == current)
            return;
        layout.setSidePanelsBundleWidth(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, x, w);
        widths = layout.applyPaneMins(*m_role, x, w, t, m_leadingCollapsed);
        break;
    }
    case IdeSessionSplitRole::editorLeading: {
        const double x = limits.clampLeadingForDrag(proposed);
        if (x == current)
            return;
        // The side panels are on the trailing side here, so they get the remainder: with 1000
        // available and x at 700, the bundle is 300. For editorTrailing the bundle is x itself.
        layout.setSidePanelsBundleWidth(m_aiCollapsed, m_explorerCollapsed, m_explorerAvailable, t - x, w);
        widths = layout.applyPaneMins(*m_role, x, w, t, false, m_trailingCollapsed);
        break;
    }
    }
    // The leading width returned by applyPaneMins is committed, not the x that was passed to it.
    commitLeadingWidth(widths.leading);
}

void IdeTwoPaneSplit::commitLeadingWidth(double width)
{
    m_leadingWidth = width;
    // Layout comes before the signal, so listeners that read the split find it already laid out.
    relayout();
    emit leadingWidthChanged(width);
}

bool IdeTwoPaneSplit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        if (event->type() == QEvent::WindowBlocked)
            setRouteCovered(true);
        else if (event->type() == QEvent::WindowUnblocked)
            setRouteCovered(false);
        // The window is only observed; returning false lets it handle its own events.
        return false;
    }
    if (watched == m_overlay) {
        if (event->type() == QEvent::MouseButtonRelease) {
            releaseSplitterPointer();
            return true;
        }
        return false;
    }
    if (watched != m_divider)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        armSplitterPointer();
        m_lastPointerX = mouse->globalPosition().x();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_armed)
            return false;
        // A move with no button held means the release went elsewhere.
        if (mouse->buttons() == Qt::NoButton) {
            releaseSplitterPointer();
            return true;
        }
        // Global coordinates are needed because the divider moves under the pointer during a drag,
        // which would distort local ones. The position is recorded even while native capture
        // supplies the deltas, so that a later move is not measured from an old point.
        const double x = mouse->globalPosition().x();
        const double dx = m_lastPointerX ? x - *m_lastPointerX : 0;
        m_lastPointerX = x;
        if (!IdeSplitPointerCaptureHelper::instance().nativeCaptureActive())
            onCapturedSplitterDelta(dx);
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::UngrabMouse:
        releaseSplitterPointer();
        // A lost grab ends the drag too, but the event is passed on to the divider.
        return event->type() == QEvent::MouseButtonRelease;
    default:
        return false;
    }
}

} // namespace orvane
