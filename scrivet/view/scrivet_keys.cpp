/*
 * Maps key events to editor commands and holds the caret, word and multi-cursor helpers behind
 * them. _handleKey tries the configured shortcuts first, then an open suggestion list, then the
 * fixed Ctrl or Win chords, and last the plain keys; the first match ends the search, so the order
 * of the branches is part of the behaviour. Commands go through small wrappers that skip the work
 * on a dry run, refuse edits when read-only, or restart the caret blink afterwards. A false result
 * means the key was not handled here.
 */
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_spawn.h"
#include "scrivet/core/undo_redo_controller.h"
#include "scrivet/find/find_controller.h"
#include "scrivet/input/widget_text_input_connection.h"
#include "scrivet/view/scrivet.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "scrivet/view/scrivet_word_motion.h"

#include <QKeyEvent>

namespace orvane {

// Accepts the configured chord, and besides it a slash with Ctrl or Win and neither Shift nor Alt.
// With the default binding this adds Win+Slash; with another binding Ctrl+Slash still works. The
// event type is checked first because the fallback does not go through accepts.
bool Scrivet::_isToggleCommentShortcut(const QKeyEvent &event, const ScrivetKeyActivator &activator)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    if (activator.accepts(event))
        return true;
    const Qt::KeyboardModifiers m = ScrivetKeyActivator::relevantModifiers(event.modifiers());
    const bool primary = m & (Qt::ControlModifier | Qt::MetaModifier);
    const bool extra = m & (Qt::ShiftModifier | Qt::AltModifier);
    // The keypad's divide key arrives as a slash with the keypad flag.
    return event.key() == Qt::Key_Slash && primary && !extra;
}

// Returns whether the key belongs to the editor. A dry run walks the same branches and gives the
// same answer for the same state, but runs no command, so work with side effects must stay inside
// the wrappers or behind a dryRun test.
bool Scrivet::_handleKey(QKeyEvent *event, bool dryRun)
{
    if (!m_mounted)
        return false;
    ScrivetController &c = *_controller;
    const ScrivetKeyboardShortcuts &k = m_configuration.keyboardShortcuts;
    const QKeyEvent &e = *event;
    const Qt::KeyboardModifiers mods = ScrivetKeyActivator::relevantModifiers(e.modifiers());
    const bool shift = mods & Qt::ShiftModifier;
    const bool primary = mods & (Qt::ControlModifier | Qt::MetaModifier);

    // Done before the composition test and before any command, but not on a dry run, which must
    // leave the connection alone.
    if (!dryRun && !_readOnly && _hasFocus() && (!_connection || !_connection->isCurrent()))
        _ensureImeConnection(true);
    // During a composition the keys belong to the input method. Handling Backspace or an arrow
    // here would change the text or caret under it.
    if (c.imeComposition())
        return false;

    // Runs `fn` unless this is only the question whether the key is ours.
    const auto run = [dryRun](auto &&fn) {
        if (!dryRun)
            fn();
        return true;
    };
    // For commands that move the caret or change text: the blink restarts once they are done.
    const auto common = [this, run](auto &&fn) {
        return run([&] {
            fn();
            _commonKeyFunctions();
        });
    };
    const auto editing = [this, common](auto &&fn) {
        if (_readOnly)
            return true; // consumed, so it reaches no text input either
        return common(fn);
    };

    // From here on the configured chords are tested ahead of the fixed keys, so a shortcut rebound
    // to Ctrl+C takes that chord from copy, and Shift+Down extends the selection even while
    // suggestions are shown.
    if (k.duplicateLine.accepts(e))
        return editing([&] { c.duplicateLine(); });
    if (_isToggleCommentShortcut(e, k.toggleComment))
        return editing([&] { c.toggleLineComment(); });
    if (k.deleteWordBackward.accepts(e))
        return editing([&] { _deleteWordBackward(); });
    if (k.deleteWordForward.accepts(e))
        return editing([&] { _deleteWordForward(); });
    if (k.moveWordLeft.accepts(e))
        return common([&] { _moveWordLeft(false); });
    if (k.moveWordRight.accepts(e))
        return common([&] { _moveWordRight(false); });
    // Both bindings share one branch; the second accepts call tells whether to extend the
    // selection.
    if (k.documentStart.accepts(e) || k.selectDocumentStart.accepts(e))
        return common([&] { c.pressDocumentHomeKey(k.selectDocumentStart.accepts(e)); });
    if (k.documentEnd.accepts(e) || k.selectDocumentEnd.accepts(e))
        return common([&] { c.pressDocumentEndKey(k.selectDocumentEnd.accepts(e)); });
    if (k.find.accepts(e))
        return run([&] {
            // With the default Ctrl+F no Alt is held, so replace mode is switched off; only a
            // binding that itself includes Alt switches it on.
            _findController->setActive(true);
            _findController->setReplaceMode(mods & Qt::AltModifier);
        });
    if (k.replace.accepts(e))
        return run([&] {
            _findController->setActive(true);
            _findController->setReplaceMode(true);
        });
    if (k.triggerSuggest.accepts(e))
        return run([&] { _triggerCompletions(); });
    if (k.moveLineUp.accepts(e))
        return common([&] { c.moveLineUp(); });
    if (k.moveLineDown.accepts(e))
        return common([&] { c.moveLineDown(); });
    if (k.selectWordLeft.accepts(e))
        return common([&] { _moveWordLeft(true); });
    if (k.selectWordRight.accepts(e))
        return common([&] { _moveWordRight(true); });
    if (k.selectRight.accepts(e))
        return common([&] { _handleArrowRight(true); });
    if (k.selectLeft.accepts(e))
        return common([&] { _handleArrowLeft(true); });
    if (k.selectUp.accepts(e))
        return common([&] { c.pressUpArrowKey(true); });
    if (k.selectDown.accepts(e))
        return common([&] { c.pressDownArrowKey(true); });
    if (k.selectToLineStart.accepts(e))
        return common([&] { c.pressHomeKey(true); });
    if (k.selectToLineEnd.accepts(e))
        return common([&] { c.pressEndKey(true); });
    if (k.addCursorBelow.accepts(e))
        return run([&] { _addCursorBelow(); });
    if (k.addCursorAbove.accepts(e))
        return run([&] { _addCursorAbove(); });

    // Ctrl+Alt (or Win+Alt) chords belong to nobody else. AltGr is not
    // Ctrl+Alt on Linux, so typed characters pass.
    if (!e.isAutoRepeat() && primary && (mods & Qt::AltModifier))
        return true;

    const int key = e.key();
    // A list can be open yet empty. The arrows, Enter and Escape then act as if there were none,
    // while Tab further down is still swallowed.
    const bool listOpen = c.suggestionsNotifier.has_value();
    const bool listShown = listOpen && !c.suggestionsNotifier->isEmpty();
    if (listShown) {
        const int count = int(c.suggestionsNotifier->size());
        switch (key) {
        case Qt::Key_Down:
            // A list that shrank below the index comes back into range
            // by the same rule.
            return run([&] {
                // Wraps at the end: with 5 rows, row 4 goes to 5 % 5 = 0. A stale index 7 in a
                // list of 3 gives 8 % 3 = 2.
                _selectedSuggestionIndex = (std::max(_selectedSuggestionIndex, 0) + 1) % count;
                c.setCurrentlySelectedSuggestion(_selectedSuggestionIndex);
                _scrollToSelectedSuggestion();
            });
        case Qt::Key_Up:
            return run([&] {
                // Adding count - 1 steps back without going negative: with 5 rows, row 0 goes to 4
                // % 5 = 4.
                _selectedSuggestionIndex = (std::max(_selectedSuggestionIndex, 0) + count - 1) % count;
                c.setCurrentlySelectedSuggestion(_selectedSuggestionIndex);
                _scrollToSelectedSuggestion();
            });
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return run([&] { _acceptSuggestion(); });
        // Closes just the list; the wider clean-up of Escape below needs another press.
        case Qt::Key_Escape:
            return run([&] { _closeSuggestions(); });
        default:
            break;
        }
    }

    // Win counts like Ctrl here, and Shift is ignored except for undo. A key without a case falls
    // through to the plain keys below.
    if (primary) {
        switch (key) {
        case Qt::Key_C:
            return run([&] { c.copy(); });
        case Qt::Key_X:
            // The read-only test sits inside the wrapper, so the key is still consumed and reaches
            // nothing else.
            return run([&] {
                if (!_readOnly)
                    c.cut();
            });
        case Qt::Key_V:
            return run([&] {
                if (!_readOnly)
                    scrivetSpawn(c.paste(), QStringLiteral("editor paste"));
            });
        case Qt::Key_A:
            return run([&] { c.selectAll(); });
        case Qt::Key_Z:
        case Qt::Key_Y: {
            // Ctrl+Y and Ctrl+Shift+Z redo, Ctrl+Z undoes.
            const bool redo = key == Qt::Key_Y || shift;
            return run([&] {
                UndoRedoController *u = _undoRedoController;
                // The undo controller is optional and may already be disposed of, so both are
                // tested before it is asked anything. The chord is consumed even when there is
                // nothing to undo.
                if (_readOnly || !u || u->isDisposed() || !(redo ? u->canRedo() : u->canUndo()))
                    return;
                if (redo)
                    u->redo();
                else
                    u->undo();
                _commonKeyFunctions();
            });
        }
        default:
            break;
        }
    }

    switch (key) {
    // Qt reports Shift+Tab as Backtab. With Ctrl or Win held it is left unhandled.
    case Qt::Key_Backtab:
        if (primary)
            return false;
        return editing([&] { c.unindent(); });
    case Qt::Key_Backspace:
        return editing([&] {
            // The call for all cursors replaces the single one here, unlike the arrow keys below,
            // which run both.
            if (c.hasMultiCursors())
                c.backspaceAtAllCursors();
            else
                c.backspace();
            _closeSuggestions();
        });
    case Qt::Key_Delete:
        return editing([&] {
            if (c.hasMultiCursors())
                c.deleteAtAllCursors();
            else
                c.deleteForward();
            _closeSuggestions();
        });
    case Qt::Key_Down:
    case Qt::Key_Up:
        return common([&] {
            const bool down = key == Qt::Key_Down;
            const bool cursors = c.hasMultiCursors();
            // The main caret moves first, then the extra cursors. Whether extra cursors exist is
            // read before either move.
            if (down)
                c.pressDownArrowKey(shift);
            else
                c.pressUpArrowKey(shift);
            if (cursors) {
                if (down)
                    c.moveMultiCursorsDown(shift);
                else
                    c.moveMultiCursorsUp(shift);
            }
        });
    case Qt::Key_Right:
        return common([&] { _handleArrowRight(shift); });
    case Qt::Key_Left:
        return common([&] { _handleArrowLeft(shift); });
    case Qt::Key_Home:
        return common([&] { _handleHomeKey(shift); });
    case Qt::Key_End:
        return common([&] { _handleEndKey(shift); });
    case Qt::Key_Escape:
        return run([&] {
            _contextMenuOffsetNotifier.setValue(QPointF(-1, -1));
            _findController->setActive(false);
            _findController->setReplaceMode(false);
            _closeSuggestions();
            c.clearMultiCursors();
        });
    case Qt::Key_Tab:
        // Ctrl+Tab is the field's way out, as Ctrl+Shift+Tab is.
        if (primary)
            return false;
        // Consumed without effect, so that Tab in a read-only view or under an open list does not
        // move the focus away.
        if (_readOnly || listOpen)
            return true;
        return common([&] { c.indent(); });
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return run([&] {
            // Without exactly one client there is no single position to scroll from; the key is
            // consumed all the same.
            if (!_vscrollController->ruruvHasSingleClient())
                return;
            const double delta = key == Qt::Key_PageDown ? kPageScrollPixels : -kPageScrollPixels;
            _vscrollController->animateTo(_vscrollController->ruruvPixels() + delta, kPageScrollMs);
        });
    // Typed characters end here, as does Enter when no suggestions are shown.
    default:
        return false;
    }
}

void Scrivet::_commonKeyFunctions() { _resetCursorBlink(); }

// Moves the extent to the word target and, when extending, keeps the base: base 3, extent 10 and
// target 15 give 3 to 15, otherwise a caret at 15. Without a target the selection stays as it is.
void Scrivet::_moveWordRight(bool extend)
{
    const EditorSelection s = _controller->selection();
    const std::optional<qint64> target = ScrivetWordMotion::moveWordRightTarget(*_controller, s.extentOffset);
    if (!target)
        return;
    _controller->setSelectionSilently(EditorSelection(extend ? s.baseOffset : *target, *target));
}

void Scrivet::_moveWordLeft(bool extend)
{
    const EditorSelection s = _controller->selection();
    const std::optional<qint64> target = ScrivetWordMotion::moveWordLeftTarget(*_controller, s.extentOffset);
    if (!target)
        return;
    _controller->setSelectionSilently(EditorSelection(extend ? s.baseOffset : *target, *target));
}

void Scrivet::_deleteWordForward()
{
    if (_readOnly)
        return;
    const EditorSelection s = _controller->selection();
    // A word range is looked up only for a bare caret. With a selection, nullopt is passed and the
    // selection alone is deleted.
    _deleteSelectionOr(s.isCollapsed() ? ScrivetWordMotion::deleteWordForwardRange(*_controller, s.extentOffset)
                                       : std::nullopt);
}

void Scrivet::_deleteWordBackward()
{
    if (_readOnly)
        return;
    const EditorSelection s = _controller->selection();
    _deleteSelectionOr(s.isCollapsed() ? ScrivetWordMotion::deleteWordBackwardRange(*_controller, s.extentOffset)
                                       : std::nullopt);
}

// The selection takes precedence over the range; with neither, nothing changes.
void Scrivet::_deleteSelectionOr(std::optional<std::pair<qint64, qint64>> range)
{
    const EditorSelection s = _controller->selection();
    if (!s.isCollapsed())
        _controller->replaceRange(s.start(), s.end(), QString());
    else if (range)
        _controller->replaceRange(range->first, range->second, QString());
}

void Scrivet::_moveSelectionRight(bool extend)
{
    const EditorSelection s = _controller->selection();
    // A plain Right on a selection collapses it to its end rather than stepping: 4 to 9 gives a
    // caret at 9. Otherwise the extent moves by one and stops at the document's length.
    const qint64 extent = extend || s.isCollapsed() ? std::min(s.extentOffset + 1, _controller->length()) : s.end();
    _controller->setSelectionSilently(EditorSelection(extend ? s.baseOffset : extent, extent));
}

void Scrivet::_handleArrowRight(bool extend)
{
    // The list is closed before the caret leaves the place it was opened for.
    _closeSuggestions();
    _moveSelectionRight(extend);
    if (_controller->hasMultiCursors())
        _controller->moveMultiCursorsRight(extend);
}

void Scrivet::_handleArrowLeft(bool extend)
{
    _closeSuggestions();
    _controller->pressLetfArrowKey(extend);
    if (_controller->hasMultiCursors())
        _controller->moveMultiCursorsLeft(extend);
}

void Scrivet::_handleHomeKey(bool extend)
{
    _closeSuggestions();
    _controller->pressHomeKey(extend);
}

void Scrivet::_handleEndKey(bool extend)
{
    _closeSuggestions();
    _controller->pressEndKey(extend);
}

// Adds a cursor below the lowest one, so repeated presses grow the column downwards. Folded lines
// are skipped, and past the last line nothing is added.
void Scrivet::_addCursorBelow()
{
    ScrivetController &c = *_controller;
    const qint64 extent = c.selection().extentOffset;
    const qint64 extentLine = c.getLineAtOffset(extent);
    qint64 n = extentLine;
    for (const MultiCursorPosition &cursor : c.multiCursors())
        n = std::max(n, cursor.line);
    const auto folded = c.foldings().find(n);
    // A fold starting on this line is jumped whole: one from 10 to 14 leads to 15.
    if (folded != c.foldings().end() && folded->second && folded->second->isFolded)
        n = folded->second->endLine + 1;
    else
        ++n;
    while (n < c.lineCount() && c.isLineInFoldedRegion(n)) {
        const std::optional<qint64> start = c.getFoldStartForLine(n);
        const auto range = start ? c.foldings().find(*start) : c.foldings().end();
        // The maximum with n + 1 makes each pass advance, even if a fold's endLine lies above n;
        // otherwise the loop could hang.
        n = range != c.foldings().end() && range->second ? std::max(n + 1, range->second->endLine + 1) : n + 1;
    }
    if (n >= c.lineCount())
        return;
    // The column comes from the main caret, not from the nearest cursor, so a short line does not
    // narrow the next: column 12 becomes 5 on a line of 5 characters and 12 again on one of 20.
    // Length is counted in code points, so an emoji outside the basic plane counts once.
    const qint64 column = extent - c.getLineStartOffset(extentLine);
    c.addMultiCursor(n, std::clamp<qint64>(column, 0, c.getLineText(n).toStdU32String().size()));
}

void Scrivet::_addCursorAbove()
{
    ScrivetController &c = *_controller;
    const qint64 extent = c.selection().extentOffset;
    const qint64 extentLine = c.getLineAtOffset(extent);
    qint64 n = extentLine;
    for (const MultiCursorPosition &cursor : c.multiCursors())
        n = std::min(n, cursor.line);
    --n;
    while (n > 0 && c.isLineInFoldedRegion(n))
        --n;
    if (n >= 0 && c.isLineInFoldedRegion(n)) {
        if (const std::optional<qint64> start = c.getFoldStartForLine(n))
            n = *start;
    }
    if (n < 0)
        return;
    const qint64 column = extent - c.getLineStartOffset(extentLine);
    c.addMultiCursor(n, std::clamp<qint64>(column, 0, c.getLineText(n).toStdU32String().size()));
}

} // namespace orvane
