// The editor binding's viewport work: each path's place restored when it is
// shown again, and the session's open-at-line reveals. Both need a laid-out
// view, so they run after frames and try again on later ones, up to a cap.
#include "app/ide/editor/orvane_ruruv_editor_widget.h"

#include "app/core/after_frame.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_error.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <cmath>

namespace orvane {

// The key under which places are saved and looked up: the bound path, or m_path while none is
// bound.
QString OrvaneRuruvEditorWidget::viewportPath() const { return _boundPath.value_or(m_path); }

bool OrvaneRuruvEditorWidget::_hasPendingRevealForThisFile() const
{
    const std::optional<ControllerIdeSession::PendingReveal> &pending = m_session.pendingReveal();
    if (!pending || pending->path.isEmpty())
        return false;
    return m_session.resolveEditorRelativePath(viewportPath()) == pending->path;
}

bool OrvaneRuruvEditorWidget::_tryConsumePendingEditorReveal()
{
    if (!_hasPendingRevealForThisFile() || !_controller)
        return false;
    const int line = m_session.pendingReveal()->line;
    if (!_revealLineInEditor(line - 1))
        return false;
    m_session.consumePendingReveal();
    return true;
}

// Scrolls to a line counted from 0 and selects its text. Returns false, with the selection
// untouched, when the view is not ready or the line is out of range. Needs a controller, which the
// caller has checked.
bool OrvaneRuruvEditorWidget::_revealLineInEditor(qint64 line)
{
    _controller->autoScrollHold = false;
    _controller->clearDocumentHighlights();
    try {
        _controller->scrollToLine(line, false);
    } catch (const ScrivetError &) {
        // Not laid out yet, or the line is not there (yet): a later frame.
        return false;
    }
    if (line < 0 || line >= _controller->lineCount() || !_viewportShowsRevealedLine(line))
        return false;
    const qint64 start = _controller->getLineStartOffset(line);
    const qint64 end = start + _controller->getLineText(line).size();
    // Held while listeners hear of the new selection, so that following the caret does not move
    // the view off the revealed line. The next frame lifts it, unless this widget's own hold is
    // on.
    _controller->autoScrollHold = true;
    _controller->setSelectionSilently(EditorSelection(start, end));
    _controller->selectionOnlyChanged = true;
    _controller->notifyListeners();
    AfterFrame::scheduleNextFrame(this, [this] {
        if (_controller && !_autoScrollHold)
            _controller->autoScrollHold = false;
    });
    return true;
}

bool OrvaneRuruvEditorWidget::_viewportShowsRevealedLine(qint64 line) const
{
    const ScrivetScrollController &v = *_verticalScroll;
    if (!v.hasClients())
        return false;
    const double p = v.ruruvPixels();
    const double extent = v.ruruvViewportDimension();
    const double n = double(line);
    if (line > 0 && v.ruruvMaxScrollExtent() + extent < 12 * n)
        return false;
    if (extent <= 0)
        return false;
    if (line > 0)
        return 28 * n >= p - extent && 12 * n <= p + 2 * extent;
    return p <= 28;
}

// Tries the reveal now and then once a frame, until it succeeds, no longer concerns this file or
// reaches the cap. A reveal that succeeds cancels the pending restore, since the asked-for line
// outranks the old place.
void OrvaneRuruvEditorWidget::_schedulePendingEditorReveal(int attempt)
{
    if (_tryConsumePendingEditorReveal()) {
        _restorePending = false;
        _releaseAutoScrollHold();
        return;
    }
    if (_hasPendingRevealForThisFile() && attempt < kRevealAttempts)
        AfterFrame::scheduleNextFrame(this, [this, attempt] { _schedulePendingEditorReveal(attempt + 1); });
}

void OrvaneRuruvEditorWidget::_scheduleRevealOrViewportRestore(int attempt)
{
    if (m_disposing)
        return;
    if (_tryConsumePendingEditorReveal()) {
        _restorePending = false;
        _releaseAutoScrollHold();
        return;
    }
    // While a reveal waits for this file the saved place is not tried, so the two do not pull the
    // view to different positions.
    if (_hasPendingRevealForThisFile()) {
        if (attempt < kRevealAttempts)
            AfterFrame::scheduleNextFrame(this, [this, attempt] { _scheduleRevealOrViewportRestore(attempt + 1); });
        return;
    }
    if (_tryRestoreSavedViewport()) {
        _restorePending = false;
        return;
    }
    // After the last try the flag must fall, because scrolls are not recorded while a restore is
    // pending.
    if (attempt < kRestoreAttempts)
        AfterFrame::scheduleNextFrame(this, [this, attempt] { _scheduleRevealOrViewportRestore(attempt + 1); });
    else
        _restorePending = false;
}

// True means there is nothing left to try, which includes no restore being pending and no place
// being saved; false asks for another frame.
bool OrvaneRuruvEditorWidget::_tryRestoreSavedViewport()
{
    if (!_restorePending)
        return true;
    const std::optional<IdeEditorViewport> saved = IdeEditorViewportHelper::instance().viewportForPath(viewportPath());
    if (!saved)
        return true;
    if (!_controller || (!_verticalScroll->hasClients() && !_horizontalScroll->hasClients()))
        return false;
    // Both holds go up before the caret is placed: the controller's stops the view from following
    // the caret, and this widget's own marks the restore for the scroll handlers.
    _controller->autoScrollHold = true;
    _autoScrollHold = true;
    const qint64 length = _controller->length();
    // The text may have become shorter since the place was saved: an offset of 500 in a text of
    // 120 becomes 120.
    _controller->setSelectionSilently(EditorSelection(std::clamp<qint64>(saved->selectionBase, 0, length),
                                                      std::clamp<qint64>(saved->selectionExtent, 0, length)));
    _applySavedScroll();
    if (_scrollExtentReadyFor(saved->verticalOffset, saved->horizontalOffset) &&
        _scrollPixelsMatch(saved->verticalOffset, saved->horizontalOffset))
        return true;
    _ensureReapplySavedScroll();
    return false;
}

// Starts at most one chain of frames per viewport generation, however often the restore is
// retried.
void OrvaneRuruvEditorWidget::_ensureReapplySavedScroll()
{
    if (_reapplyGeneration == _viewportGeneration)
        return;
    _reapplyGeneration = _viewportGeneration;
    const int generation = _viewportGeneration;
    AfterFrame::scheduleNextFrame(this, [this, generation] { _reapplyFrame(generation, 0, 0); });
}

// Sets the saved scroll again on each frame, as layout may still be changing the extents. It stops
// after two matching frames in a row: match, miss, match, match ends on the fourth. A new
// generation, a released hold or the cap ends it as well.
void OrvaneRuruvEditorWidget::_reapplyFrame(int generation, int frame, int matched)
{
    if (m_disposing || generation != _viewportGeneration || !_autoScrollHold || frame >= kRestoreAttempts)
        return;
    const std::optional<IdeEditorViewport> saved = IdeEditorViewportHelper::instance().viewportForPath(viewportPath());
    if (!saved)
        return;
    const auto matches = [&] {
        return _scrollExtentReadyFor(saved->verticalOffset, saved->horizontalOffset) &&
               _scrollPixelsMatch(saved->verticalOffset, saved->horizontalOffset);
    };
    _applySavedScroll();
    matched = matches() ? matched + 1 : 0;
    if (matched >= 2)
        return;
    AfterFrame::scheduleNextFrame(this,
                                  [this, generation, frame, matched] { _reapplyFrame(generation, frame + 1, matched); });
}

// Whether the content is already large enough to reach the saved offsets. A saved 900 is not ready
// with a maximum of 400, but is with 899.5. Offsets up to 1 are ready even on an axis without a
// client.
bool OrvaneRuruvEditorWidget::_scrollExtentReadyFor(double vertical, double horizontal) const
{
    const auto ready = [](const ScrivetScrollController &axis, double saved) {
        if (saved <= 1.0)
            return true;
        const double max = axis.hasClients() ? axis.ruruvMaxScrollExtent() : 0.0;
        return saved <= max + 1.0;
    };
    return ready(*_verticalScroll, vertical) && ready(*_horizontalScroll, horizontal);
}

bool OrvaneRuruvEditorWidget::_scrollPixelsMatch(double vertical, double horizontal) const
{
    IdeEditorViewport saved;
    saved.verticalOffset = vertical;
    saved.horizontalOffset = horizontal;
    const auto live = [](const ScrivetScrollController &axis) {
        return axis.hasClients() ? std::optional<double>(axis.ruruvPixels()) : std::nullopt;
    };
    return saved.matchesLiveOffsets(live(*_verticalScroll), live(*_horizontalScroll));
}

void OrvaneRuruvEditorWidget::_applySavedScroll()
{
    const std::optional<IdeEditorViewport> saved = IdeEditorViewportHelper::instance().viewportForPath(viewportPath());
    if (!saved)
        return;
    // Makes _onEditorScroll ignore the jumps below, which would otherwise be saved as a new place.
    // The former value is put back, also on an exception, so a nested call does not clear the flag
    // of the outer one.
    const bool was = std::exchange(_applyingSavedScroll, true);
    try {
        _jumpScrollController(*_verticalScroll, saved->verticalOffset);
        _jumpScrollController(*_horizontalScroll, saved->horizontalOffset);
    } catch (...) {
        _applyingSavedScroll = was;
        throw;
    }
    _applyingSavedScroll = was;
}

void OrvaneRuruvEditorWidget::_jumpScrollController(ScrivetScrollController &controller, double offset)
{
    if (!controller.ruruvHasSingleClient())
        return;
    // Until layout has grown far enough the jump goes to the end: a saved 900 with a maximum of
    // 400 lands on 400, and a later pass goes further.
    const double target = std::clamp(offset, 0.0, controller.ruruvMaxScrollExtent());
    // Less than half a pixel away counts as there, which spares a needless jump.
    if (std::abs(controller.ruruvPixels() - target) < 0.5)
        return;
    controller.jumpTo(target);
}

// Saves the current scroll and selection under the given path, or under the shown one if none is
// given. With persist false the place is handed to the viewport helper, but no writing of the open
// files is scheduled.
void OrvaneRuruvEditorWidget::_captureViewport(const std::optional<QString> &path, bool persist)
{
    const QString key = path.value_or(viewportPath());
    // While a text is prepared the view still shows the one before.
    if (key.isEmpty() || !_controller || m_preparing)
        return;
    // Without a client on either axis there is no position to read, and saving zeros would
    // overwrite a good place.
    if (!_verticalScroll->hasClients() && !_horizontalScroll->hasClients())
        return;
    IdeEditorViewport viewport;
    viewport.verticalOffset = _verticalScroll->hasClients() ? _verticalScroll->ruruvPixels() : 0.0;
    viewport.horizontalOffset = _horizontalScroll->hasClients() ? _horizontalScroll->ruruvPixels() : 0.0;
    const EditorSelection selection = _controller->selection();
    viewport.selectionBase = int(selection.baseOffset);
    viewport.selectionExtent = int(selection.extentOffset);
    IdeEditorViewportHelper::instance().save(key, viewport);
    if (persist && m_session.tabPersistence())
        m_session.tabPersistence()->schedulePersistOpenEditorFiles();
}

void OrvaneRuruvEditorWidget::_onEditorScroll()
{
    if (_applyingSavedScroll || _restorePending || m_disposing)
        return;
    // During a hold, a scroll that still matches the saved place belongs to the restore. Any other
    // counts as a move by the user, which ends the reapplying before the new place is saved.
    if (_autoScrollHold) {
        const std::optional<IdeEditorViewport> saved =
            IdeEditorViewportHelper::instance().viewportForPath(viewportPath());
        if (saved && _scrollPixelsMatch(saved->verticalOffset, saved->horizontalOffset))
            return;
        _onUserMovedViewport();
    }
    _captureViewport();
}

void OrvaneRuruvEditorWidget::_onEditorScrollEnd()
{
    if (_applyingSavedScroll || _restorePending || m_disposing)
        return;
    _persistLiveViewportNow();
}

// Captures without scheduling, since the write follows at once.
void OrvaneRuruvEditorWidget::_persistLiveViewportNow()
{
    _captureViewport(std::nullopt, false);
    if (m_session.tabPersistence())
        m_session.tabPersistence()->persistOpenEditorFilesNow();
}

// Raising the generation ends a running reapply chain, which would otherwise go on pulling the
// view back.
void OrvaneRuruvEditorWidget::_onUserMovedViewport()
{
    _restorePending = false;
    if (_autoScrollHold)
        ++_viewportGeneration;
}

void OrvaneRuruvEditorWidget::_releaseAutoScrollHold()
{
    // Also the editor's own hold, which a switch to another file sets before
    // any place is restored: with none to restore, nothing else lifts it,
    // and the caret's moves would never be shown.
    _autoScrollHold = false;
    if (_controller)
        _controller->autoScrollHold = false;
}

} // namespace orvane
