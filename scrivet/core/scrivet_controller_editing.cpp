/*
 * Applies caret and selection edits to the document: typing at the caret, deleting, indenting and
 * the clipboard commands. Text lives in a rope with a one-line buffer in front of it; deleting a
 * single character goes through that buffer, while wider edits work on the rope or go through
 * replaceRange. The delete paths first look for a collapsed fold, so that its hidden lines go
 * together with the visible header. Each deletion bumps the document version, marks what is dirty
 * and records an undo step with the selections before and after, and listeners are told last.
 * Offsets count Unicode scalars, not UTF-16 units.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/editor_clipboard.h"
#include "scrivet/core/identifier_chars.h"
#include "scrivet/core/scalar_text.h"
#include "scrivet/core/scrivet_fold_edit_helper.h"

#include <QPointer>
#include <QRegularExpression>

namespace orvane {

QString ScrivetController::getCurrentWordPrefix(const QString &documentText, qint64 offset) const
{
    // While the buffer is active both arguments are ignored: the prefix comes from the buffered
    // line and its own cursor column, because the caller's text may lack what is still buffered.
    if (_bufferActive()) {
        const qint64 column = bufferCursorColumn();
        if (column <= 0 || column > _bufferScalarLength)
            return QString();
        return IdentifierChars::prefixBefore(_bufferText, _bufferIndex(column));
    }
    const qint64 o = std::clamp<qint64>(offset, 0, ScalarText::length(documentText));
    if (o == 0)
        return QString();
    return IdentifierChars::prefixBefore(documentText, scalarToStringIndex(documentText, o));
}

// Works from the extent end of the selection alone; the base end is neither read nor deleted. With
// replaceTypedChar the identifier part before the caret is replaced, otherwise the text is
// inserted at the caret.
void ScrivetController::insertAtCurrentCursor(const QString &text, bool replaceTypedChar)
{
    if (readOnly)
        return;
    _flushBuffer();
    const qint64 c = std::clamp<qint64>(_selection().extentOffset, 0, length());
    const qint64 line = getLineAtOffset(c);
    // A caret on a hidden line would put text where it can't be seen, so the call moves the caret
    // to the end of the document and inserts nothing.
    if (isLineInFoldedRegion(line)) {
        setSelection(EditorSelection::collapsed(length()));
        return;
    }
    qint64 from = c;
    if (replaceTypedChar) {
        // Only the caret's line can hold the typed word, so only it is read.
        const qint64 lineStart = getLineStartOffset(line);
        const QString prefix = getCurrentWordPrefix(getLineText(line), c - lineStart);
        // The prefix length is counted in scalars to match the caret. With the line starting at 8,
        // the caret at 12 and the prefix "pr", from becomes 10 and the range 10 to 12 is replaced.
        from = std::clamp<qint64>(c - ScalarText::length(prefix), 0, length());
    }
    replaceRange(from, c, text);
}

// ---------------------------------------------------------------- deletion

qint64 ScrivetController::_exclusiveFoldEndOffset(const FoldRange &fold) const
{
    // Lines are looked up in the rope directly, not through the buffer-aware getters, so pending
    // buffered text has to be flushed before this is called.
    return ScrivetFoldEditHelper::exclusiveEndOffset(
        _rope.length(), fold.endLine, [this](qint64 line) { return _rope.getLineStartOffset(line); },
        [this](qint64 line) { return _rope.getLineText(line); });
}

void ScrivetController::_deleteEntireFold(const FoldRange &fold, const EditorSelection &before)
{
    _deleteOffsetRange(_rope.getLineStartOffset(fold.startLine), _exclusiveFoldEndOffset(fold), before);
}

// Reads and edits the rope directly, so callers flush the buffer first. It does the whole job,
// including undo, LSP sync and notification; a caller has to return afterwards instead of
// repeating those steps.
void ScrivetController::_deleteOffsetRange(qint64 start, qint64 end, const EditorSelection &before)
{
    const qint64 len = _rope.length();
    start = std::clamp<qint64>(start, 0, len);
    // Clamping end to no less than start turns a reversed range into an empty one, which the next
    // test drops without recording an undo step.
    end = std::clamp<qint64>(end, start, len);
    if (start == end)
        return;
    // Folds are matched by the offsets of their header lines in the old text, so this has to run
    // before the rope changes. The removed text is read before the removal for the same reason:
    // undo needs it.
    _forgetFoldsOverlappingDeletedRange(start, end);
    const QString removed = _rope.substring(start, end);
    _rope.remove(start, end);
    ++_documentVersion;
    const EditorSelection caret = EditorSelection::collapsed(start);
    _setSelection(caret);
    dirtyLine = _rope.getLineAtOffset(start);
    lineStructureChanged = true;
    _recordDeletion(start, removed, before, caret);
    dirtyRange = EditorRange(start, start);
    _lastEditRemovedText = true;
    _invalidateImeSnapshotAndScheduleSync();
    _scheduleLspSyncAfterMutation();
    notifyListeners();
}

// True means the deletion is finished, with the range widened over the collapsed folds it touches.
// False leaves the text to the caller, but folds whose header lies inside the selection have
// already been dropped, so the caller must go on and delete that selection.
bool ScrivetController::_tryDeleteFoldedRangeFromSelection(const EditorSelection &selection,
                                                           const EditorSelection &before)
{
    if (const auto widened = _expandedOffsetsForCollapsedFolds(selection.start(), selection.end())) {
        _deleteOffsetRange(widened->first, widened->second, before);
        return true;
    }
    _forgetFoldsOverlappingDeletedRange(selection.start(), selection.end());
    return false;
}

// With the caret anywhere on the header line of a collapsed fold, one Backspace or Delete removes
// the whole fold, header included. Both callers try this before their document-edge checks, so
// Backspace at offset 0 still deletes a fold whose header is the first line.
bool ScrivetController::_tryDeleteFoldedRangeAtCaretLine(qint64 caret, const EditorSelection &before)
{
    const qint64 line = getLineAtOffset(caret);
    const FoldRange::Ptr fold = ScrivetFoldEditHelper::foldedRangeStartingAt(_foldings, line);
    if (!fold)
        return false;
    const qint64 lineStart = getLineStartOffset(line);
    if (caret < lineStart || caret > lineStart + _lineLength(line))
        return false;
    _flushBuffer();
    _deleteEntireFold(*fold, before);
    return true;
}

// Changes text, caret, undo record and dirty marks, but leaves LSP sync and notification to the
// caller. The buffer must be flushed beforehand, since before is applied to the rope as it stands.
void ScrivetController::_deleteSelectionFromRope(const EditorSelection &before, bool setsRemovedFlag)
{
    const qint64 start = before.start();
    const qint64 end = std::min(before.end(), _rope.length());
    const QString removed = _rope.substring(start, end);
    _rope.remove(start, end);
    ++_documentVersion;
    const EditorSelection caret = EditorSelection::collapsed(start);
    _setSelection(caret);
    dirtyLine = _rope.getLineAtOffset(start);
    _recordDeletion(start, removed, before, caret);
    dirtyRange = EditorRange(start, start);
    // The flag is raised when a line break went away and is left alone otherwise, so a change that
    // is already pending from an earlier edit isn't lost.
    if (removed.contains(QLatin1Char('\n')))
        lineStructureChanged = true;
    if (setsRemovedFlag)
        _lastEditRemovedText = true;
    _invalidateImeSnapshotAndScheduleSync();
}

// Removes one character of a line by way of the line buffer, loading that line if another one or
// none is buffered. The range is half open: a buffer starting at 20 with 5 characters covers 20 to
// 24, so the line break at 25 is refused. On None no text has been removed, and callers must not
// record a deletion.
ScrivetController::BufferCut ScrivetController::_cutCharThroughBuffer(qint64 at)
{
    if (_bufferActive() && at >= _bufferLineStart && at < _bufferLineStart + _bufferScalarLength) {
        _cutBuffer(at, at + 1);
        ++_documentVersion;
        return BufferCut::IntoActiveBuffer;
    }
    _flushBuffer();
    _initBuffer(_rope.getLineAtOffset(at));
    if (at < _bufferLineStart || at >= _bufferLineStart + _bufferScalarLength)
        return BufferCut::None;
    _cutBuffer(at, at + 1);
    _bufferDirty = true;
    ++_documentVersion;
    dirtyLine = *_bufferLineIndex;
    return BufferCut::IntoNewBuffer;
}

void ScrivetController::backspace()
{
    if (readOnly || _undoApplying())
        return;
    // The selection is captured before anything changes, because the undo record has to restore
    // this state.
    const EditorSelection before = _clampedSelection(_selection());
    if (!before.isCollapsed()) {
        _flushBuffer();
        if (_tryDeleteFoldedRangeFromSelection(before, before))
            return;
        _deleteSelectionFromRope(before, true);
    } else {
        const qint64 c = before.extentOffset;
        if (_tryDeleteFoldedRangeAtCaretLine(c, before))
            return;
        if (c < 1)
            return;
        const qint64 p = c - 1;
        // The character is read before it is cut, both to choose the path below and to give undo
        // its text.
        const QString ch = _documentCharAt(p);
        // Removing a line break joins two lines, which a buffer holding a single line can't
        // express. The buffer is therefore flushed and the rope edited directly, and the line
        // structure is marked as changed.
        if (ch == QStringLiteral("\n")) {
            _flushBuffer();
            _rope.remove(p, c);
            ++_documentVersion;
            _setSelection(EditorSelection::collapsed(p));
            dirtyLine = _rope.getLineAtOffset(p);
            lineStructureChanged = true;
            dirtyRange = EditorRange(p, p);
            _recordDeletion(p, ch, before, EditorSelection::collapsed(p));
            _lastEditRemovedText = true;
            _invalidateImeSnapshotAndScheduleSync();
        } else {
            if (_cutCharThroughBuffer(p) == BufferCut::None)
                return;
            _setSelection(EditorSelection::collapsed(p));
            bufferedLineEdited = true;
            dirtyRange = EditorRange(p, p);
            _recordDeletion(p, ch, before, EditorSelection::collapsed(p));
            _lastEditRemovedText = true;
            _invalidateImeSnapshotAndScheduleSync();
            // The cut lives in the buffer for now; the scheduled flush carries it into the rope
            // later, so code that reads the rope before then has to flush first.
            _scheduleFlush();
        }
    }
    // The fold paths return early because _deleteOffsetRange has already scheduled the sync and
    // notified; reaching this point as well would do both twice.
    _scheduleLspSyncAfterMutation();
    notifyListeners();
}

// Mirrors backspace for the character after the caret. The caret stays where it is, so for a
// single character the unchanged current selection is recorded as the state after the edit.
void ScrivetController::deleteForward()
{
    if (readOnly || _undoApplying())
        return;
    const EditorSelection before = _clampedSelection(_selection());
    if (!before.isCollapsed()) {
        _flushBuffer();
        if (_tryDeleteFoldedRangeFromSelection(before, before))
            return;
        _deleteSelectionFromRope(before, false);
    } else {
        const qint64 c = before.extentOffset;
        if (_tryDeleteFoldedRangeAtCaretLine(c, before))
            return;
        if (c >= length())
            return;
        const QString ch = _documentCharAt(c);
        if (ch == QStringLiteral("\n")) {
            _flushBuffer();
            _rope.remove(c, c + 1);
            ++_documentVersion;
            dirtyLine = _rope.getLineAtOffset(c);
            lineStructureChanged = true;
            dirtyRange = EditorRange(c, c);
            _recordDeletion(c, ch, before, _selection());
            _invalidateImeSnapshotAndScheduleSync();
        } else {
            const BufferCut cut = _cutCharThroughBuffer(c);
            if (cut == BufferCut::None)
                return;
            if (cut == BufferCut::IntoActiveBuffer)
                dirtyRange = EditorRange(c, c);
            bufferedLineEdited = true;
            _recordDeletion(c, ch, before, _selection());
            _lastEditRemovedText = true;
            _invalidateImeSnapshotAndScheduleSync();
            _scheduleFlush();
        }
    }
    _scheduleLspSyncAfterMutation();
    notifyListeners();
}

// ---------------------------------------------------------------- indentation

std::pair<qint64, qint64> ScrivetController::_indentBlock(const EditorSelection &selection) const
{
    // Widens the selection to whole lines, leaving out the last line break so that splitting gives
    // one entry per line. For "ab\ncd\nef" and the selection 1 to 4 the block is 0 to 5. A
    // selection that ends at the very start of a line takes that line in too.
    const qint64 start = std::clamp<qint64>(selection.start(), 0, length());
    const qint64 end = std::clamp<qint64>(selection.end(), 0, length());
    const qint64 blockStart = start == 0 ? 0 : getLineStartOffset(getLineAtOffset(start));
    const qint64 endLine = getLineAtOffset(end);
    const qint64 blockEnd = getLineStartOffset(endLine) + _lineLength(endLine);
    return {blockStart, blockEnd};
}

void ScrivetController::indent()
{
    const EditorSelection sel = _selection();
    if (sel.isCollapsed()) {
        insertAtCurrentCursor(tabSpace);
        return;
    }
    _flushBuffer();
    const auto [blockStart, blockEnd] = _indentBlock(sel);
    QStringList lines = _rope.substring(blockStart, blockEnd).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line.prepend(tabSpace);
    const qint64 n = lines.size();
    // The end that lies on the first line gains one tab; the other gains
    // one per line, whichever way the selection points.
    const bool forward = sel.baseOffset <= sel.extentOffset;
    const EditorSelection next = forward ? EditorSelection(sel.baseOffset + 1, sel.extentOffset + n)
                                         : EditorSelection(sel.baseOffset + n, sel.extentOffset + 1);
    replaceRange(blockStart, blockEnd, lines.join(QLatin1Char('\n')));
    // These offsets refer to the indented text, so they can be applied only after the replacement.
    // For a forward selection 1 to 4 over two lines, next is 2 to 6.
    setSelectionSilently(next);
}

void ScrivetController::unindent()
{
    static const QRegularExpression leadingSpaces(QStringLiteral("^ +"));
    auto strip = [](QString &line) -> qint64 {
        // A line loses one leading tab or, failing that, its whole run of leading spaces: six
        // spaces give 6, a tab followed by spaces gives 1, and an unindented line gives 0. The
        // count is returned so that the selection can be shifted.
        if (line.startsWith(QLatin1Char('\t'))) {
            line.remove(0, 1);
            return 1;
        }
        const QRegularExpressionMatch m = leadingSpaces.match(line);
        const qint64 k = m.hasMatch() ? m.capturedLength() : 0;
        line.remove(0, k);
        return k;
    };
    _flushBuffer();
    const EditorSelection sel = _clampedSelection(_selection());
    const auto [blockStart, blockEnd] = _indentBlock(sel);
    QStringList lines = _rope.substring(blockStart, blockEnd).split(QLatin1Char('\n'));
    if (sel.isCollapsed()) {
        const qint64 c = sel.extentOffset;
        const qint64 k = strip(lines.front());
        replaceRange(blockStart, blockEnd, lines.front());
        // The caret moves left by what was stripped but stays on its line: with the line starting
        // at 10, the caret at 12 and 4 spaces removed, the result is 10, not 8.
        setSelectionSilently(EditorSelection::collapsed(std::max(blockStart, c - k)));
        return;
    }
    std::vector<qint64> removed;
    std::vector<qint64> newStarts; // start of each line after the edit
    qint64 offset = blockStart;
    for (QString &line : lines) {
        removed.push_back(strip(line));
        newStarts.push_back(offset);
        // The extra 1 stands for the line break that join puts back.
        offset += ScalarText::length(line) + 1;
    }
    qint64 total = 0;
    for (qint64 k : removed)
        total += k;
    // Each end moves by what its own line and the lines before it lost, and
    // never before the start of its line.
    auto moved = [&](qint64 pos, qint64 shift) {
        const qint64 line = getLineAtOffset(pos) - getLineAtOffset(blockStart);
        const qint64 lineIndex = std::clamp<qint64>(line, 0, qint64(newStarts.size()) - 1);
        return std::max(newStarts[size_t(lineIndex)], pos - shift);
    };
    const bool forward = sel.baseOffset <= sel.extentOffset;
    const qint64 first = removed.front();
    const EditorSelection next = forward
        ? EditorSelection(moved(sel.baseOffset, first), moved(sel.extentOffset, total))
        : EditorSelection(moved(sel.baseOffset, total), moved(sel.extentOffset, first));
    replaceRange(blockStart, blockEnd, lines.join(QLatin1Char('\n')));
    setSelectionSilently(next);
}

// ---------------------------------------------------------------- clipboard

EditorSelection ScrivetController::_selectionExpandedForFoldedHeader(const EditorSelection &selection) const
{
    // A widened result runs from start to end, so a backward selection loses its direction. That
    // does no harm to copy and cut, which use start() and end().
    if (const auto widened = _expandedOffsetsForCollapsedFolds(selection.start(), selection.end()))
        return EditorSelection(widened->first, widened->second);
    return selection;
}

void ScrivetController::copy()
{
    const EditorSelection s = _selectionExpandedForFoldedHeader(_clampedSelection(_selection()));
    if (s.isCollapsed())
        return;
    EditorClipboard &clipboard = _clipboard ? *_clipboard : EditorClipboard::system();
    clipboard.setText(_documentSlice(s.start(), s.end()));
}

void ScrivetController::cut()
{
    if (readOnly)
        return;
    const EditorSelection s = _selectionExpandedForFoldedHeader(_clampedSelection(_selection()));
    if (s.isCollapsed())
        return;
    EditorClipboard &clipboard = _clipboard ? *_clipboard : EditorClipboard::system();
    // The text has to reach the clipboard before replaceRange removes it from the document.
    clipboard.setText(_documentSlice(s.start(), s.end()));
    replaceRange(s.start(), s.end(), QString());
}

QCoro::Task<void> ScrivetController::paste()
{
    if (readOnly)
        co_return;
    EditorClipboard &clipboard = _clipboard ? *_clipboard : EditorClipboard::system();
    // The controller may be destroyed while the coroutine waits for the clipboard. QPointer turns
    // null in that case, and it has to be tested first below, since even reading _disposed would
    // touch a dead object.
    QPointer<ScrivetController> self(this);
    const std::optional<QString> text = co_await clipboard.readText();
    if (!self || _disposed || !text || text->isEmpty())
        co_return;
    // Read after the wait, so the text replaces whatever is selected now, not what was selected
    // when the paste began.
    const EditorSelection sel = _selection();
    replaceRange(sel.start(), sel.end(), *text);
}

void ScrivetController::selectAll() { setSelectionImmediately(EditorSelection(0, length())); }

} // namespace orvane
