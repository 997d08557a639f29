/*
 * Keeps a list of extra carets beside the primary selection, moves them together and applies one
 * insert, backspace or delete at all of them. Carets are stored as line and column, and are turned
 * into rope offsets for sideways moves and edits. The move commands build a new list and hand it
 * to one method that merges carets that meet, while the edit commands share one routine that edits
 * the rope, records undo and works out the new carets itself. Changes to the list set
 * multiCursorsChanged before listeners are notified, so a listener can already see the flag.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/scalar_text.h"

#include <set>

namespace orvane {

// ---------------------------------------------------------------- positions

std::pair<qint64, MultiCursorPosition> ScrivetController::_clampedMultiCursor(const MultiCursorPosition &cursor) const
{
    // Needs lineCount() to be at least 1, because std::clamp requires its low bound not to exceed
    // its high one. The line is clamped first since the column limit depends on it: a stale column
    // 9 on a line of length 4 becomes 4.
    const qint64 line = std::clamp<qint64>(cursor.line, 0, lineCount() - 1);
    const qint64 column = std::clamp<qint64>(cursor.character, 0, _lineLength(line));
    return {std::clamp<qint64>(getLineStartOffset(line) + column, 0, length()), {line, column}};
}

qint64 ScrivetController::_multiCursorToOffset(const MultiCursorPosition &cursor) const
{
    return _clampedMultiCursor(cursor).first;
}

MultiCursorPosition ScrivetController::_multiCursorAt(qint64 offset) const
{
    const qint64 line = getLineAtOffset(offset);
    return {line, offset - getLineStartOffset(line)};
}

qint64 ScrivetController::_visibleLineAbove(qint64 line) const
{
    qint64 target = line - 1;
    while (target > 0 && isLineInFoldedRegion(target))
        --target;
    if (isLineInFoldedRegion(target))
        target = getFoldStartForLine(target).value_or(0);
    return target;
}

std::optional<qint64> ScrivetController::_visibleLineBelow(qint64 line) const
{
    const qint64 lines = lineCount();
    qint64 target = line + 1;
    // Starting on a folded header skips its whole body at once: with the header on 2 and endLine
    // 5, the search begins at 6.
    const FoldRange::Ptr header = getFoldRangeAtCurrentLine(line);
    if (header && header->isFolded)
        target = header->endLine + 1;
    while (target < lines && isLineInFoldedRegion(target)) {
        const std::optional<qint64> start = getFoldStartForLine(target);
        if (!start) {
            target += 1;
            continue;
        }
        const FoldRange::Ptr range = getFoldRangeAtCurrentLine(*start);
        // Taking the larger value before adding 1 makes every pass advance, even when the range is
        // null or ends above target, so the loop must finish.
        target = std::max(target, range ? range->endLine : target) + 1;
    }
    if (target >= lines)
        return std::nullopt;
    return target;
}

// ---------------------------------------------------------------- the list

void ScrivetController::addMultiCursor(qint64 line, qint64 character)
{
    line = std::clamp<qint64>(line, 0, lineCount() - 1);
    character = std::clamp<qint64>(character, 0, _lineLength(line));
    const MultiCursorPosition cursor{line, character};
    // The duplicate tests come after clamping, so a request past the end of a line matches a caret
    // already at that end.
    if (_multiCursors.contains(cursor))
        return;
    if (cursor == _multiCursorAt(std::clamp<qint64>(_selection().extentOffset, 0, length())))
        return;
    _multiCursors.append(cursor);
    multiCursorsChanged = true;
    notifyListeners();
}

void ScrivetController::clearMultiCursors()
{
    if (_multiCursors.isEmpty())
        return;
    _multiCursors.clear();
    multiCursorsChanged = true;
    notifyListeners();
}

// The list must not be _multiCursors itself, since that is cleared before the list is read; the
// move methods pass a separate one. A caret that lands on the primary caret is dropped too, judged
// by the selection as it is at this moment.
void ScrivetController::_updateMultiCursorsFromList(const MultiCursorList &list)
{
    _multiCursors.clear();
    const MultiCursorPosition primary = _multiCursorAt(std::clamp<qint64>(_selection().extentOffset, 0, length()));
    // Cursors that meet after a move become one.
    std::set<std::pair<qint64, qint64>> seen;
    for (const MultiCursorPosition &cursor : list) {
        if (cursor == primary || !seen.emplace(cursor.line, cursor.character).second)
            continue;
        _multiCursors.append(cursor);
    }
    multiCursorsChanged = true;
    notifyListeners();
}

// ---------------------------------------------------------------- moves

void ScrivetController::moveMultiCursorsLeft(bool shift) { _moveMultiCursorsAcross(-1, shift); }

void ScrivetController::moveMultiCursorsRight(bool shift) { _moveMultiCursorsAcross(1, shift); }

// Works on offsets rather than columns, so a step left from column 0 reaches the end of the line
// above. At either end of the document the caret stays put. With shift held the extra carets are
// dropped instead of growing selections.
void ScrivetController::_moveMultiCursorsAcross(qint64 step, bool shift)
{
    if (_multiCursors.isEmpty())
        return;
    if (shift) {
        clearMultiCursors();
        return;
    }
    const qint64 len = length();
    MultiCursorList moved;
    moved.reserve(_multiCursors.size());
    for (const MultiCursorPosition &cursor : std::as_const(_multiCursors))
        moved.append(_multiCursorAt(std::clamp<qint64>(_multiCursorToOffset(cursor) + step, 0, len)));
    _updateMultiCursorsFromList(moved);
}

void ScrivetController::moveMultiCursorsUp(bool shift) { _moveMultiCursorsVertically(false, shift); }

void ScrivetController::moveMultiCursorsDown(bool shift) { _moveMultiCursorsVertically(true, shift); }

void ScrivetController::_moveMultiCursorsVertically(bool down, bool shift)
{
    if (_multiCursors.isEmpty())
        return;
    // Alt+Shift+Up and Alt+Shift+Down are how the view adds cursors, so
    // those keys keep the ones already there.
    if (shift && !(_altPressed && _altPressed())) {
        clearMultiCursors();
        return;
    }
    const qint64 last = lineCount() - 1;
    MultiCursorList moved;
    moved.reserve(_multiCursors.size());
    for (const MultiCursorPosition &cursor : std::as_const(_multiCursors)) {
        const qint64 line = std::clamp<qint64>(cursor.line, 0, last);
        std::optional<qint64> target;
        if (down) {
            target = line < last ? _visibleLineBelow(line) : std::nullopt;
            if (!target) {
                moved.append({last, _lineLength(last)});
                continue;
            }
        } else {
            if (line == 0) {
                moved.append({0, 0});
                continue;
            }
            target = _visibleLineAbove(line);
        }
        // The clamped column replaces the old one and no wanted column is remembered: a caret at
        // column 8 that passes a line of length 3 stays at 3 on longer lines after it.
        moved.append({*target, std::clamp<qint64>(cursor.character, 0, _lineLength(*target))});
    }
    _updateMultiCursorsFromList(moved);
}

// ---------------------------------------------------------------- edits at all cursors

void ScrivetController::insertAtAllCursors(const QString &text) { _editAtAllCursors(CursorEdit::Insert, text); }

void ScrivetController::backspaceAtAllCursors() { _editAtAllCursors(CursorEdit::Backspace, QString()); }

void ScrivetController::deleteAtAllCursors() { _editAtAllCursors(CursorEdit::Delete, QString()); }

// Plans all final positions from the offsets before the edit, then changes the rope, then rebuilds
// the caret list. Only the extent of the primary selection takes part, so a selected range is not
// removed, and the selection ends collapsed even if nothing was edited.
void ScrivetController::_editAtAllCursors(CursorEdit kind, const QString &text)
{
    if (readOnly || _multiCursors.isEmpty() || _undoApplying())
        return;
    // Must run before the selection, length and offsets are read, so that they all describe the
    // same text.
    _flushBuffer();
    const EditorSelection before = _selection();
    const MultiCursorList cursorsBefore = _multiCursors;
    const qint64 len = length();
    const qint64 primary = std::clamp<qint64>(before.extentOffset, 0, len);

    // Every position with its line and column, so that the new cursors can
    // mostly be worked out without asking the rope again.
    std::vector<std::pair<qint64, MultiCursorPosition>> spots;
    spots.reserve(size_t(_multiCursors.size()) + 1);
    spots.emplace_back(primary, _multiCursorAt(primary));
    // Offsets kept from the previous edit are reused only if neither the document version nor the
    // caret list has changed since; otherwise each one is looked up again.
    const bool offsetsKnown =
        _multiCursorOffsets.version == _documentVersion && _multiCursorOffsets.cursors == _multiCursors;
    for (qsizetype i = 0; i < _multiCursors.size(); ++i) {
        if (offsetsKnown)
            spots.emplace_back(_multiCursorOffsets.offsets[size_t(i)], _multiCursors[i]);
        else
            spots.push_back(_clampedMultiCursor(_multiCursors[i]));
    }
    auto byOffset = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::stable_sort(spots.begin(), spots.end(), byOffset);
    auto sameOffset = [](const auto &a, const auto &b) { return a.first == b.first; };
    // Carets at the same offset must count once, or the text would be edited twice there. Because
    // unique only joins neighbours, the sort has to come first.
    spots.erase(std::unique(spots.begin(), spots.end(), sameOffset), spots.end());
    const auto primarySpot = std::make_pair(primary, MultiCursorPosition{});
    // The primary offset is certain to be found, as it was put in above. The comparison looks at
    // offsets only, so the empty position in the key does not matter.
    const qint64 k = std::lower_bound(spots.begin(), spots.end(), primarySpot, byOffset) - spots.begin();
    // Measured with ScalarText because QString::size() counts UTF-16 units, where one character
    // can take two.
    const qint64 n = ScalarText::length(text);
    auto edits = [&](qint64 u) {
        switch (kind) {
        case CursorEdit::Insert: return n > 0;
        case CursorEdit::Backspace: return u >= 1;
        case CursorEdit::Delete: return u < len;
        }
        return false;
    };

    // Where each position ends up; -1 drops it.
    std::vector<qint64> moved(spots.size());
    qint64 editsSoFar = 0;
    for (size_t i = 0; i < spots.size(); ++i) {
        const qint64 u = spots[i].first;
        switch (kind) {
        case CursorEdit::Insert:
            // Each spot moves by its own insert and those before it: two characters inserted at 3
            // and 7 leave carets at 5 and 11.
            moved[i] = u + n * qint64(i + 1);
            break;
        case CursorEdit::Backspace:
            if (u >= 1)
                ++editsSoFar;
            // A backspace at offset 0 removes nothing, so that caret is dropped unless it is the
            // primary. Spots 0, 4 and 6 give -1, 3 and 4 when the primary is one of the later two.
            moved[i] = u >= 1 ? u - editsSoFar : (qint64(i) == k ? 0 : -1);
            break;
        case CursorEdit::Delete:
            // Spots are distinct and sorted, so every earlier one lies before the end and deletes
            // exactly one character: 2, 5 and 9 become 2, 4 and 7.
            moved[i] = u - qint64(i);
            break;
        }
    }
    const qint64 editCount =
        qint64(std::count_if(spots.begin(), spots.end(), [&](const auto &spot) { return edits(spot.first); }));
    const qint64 newLength = kind == CursorEdit::Insert ? len + n * editCount : len - editCount;
    const qint64 newPrimary = std::clamp<qint64>(moved[size_t(k)], 0, newLength);
    // Every recorded edit ends at the command's final caret, so a redo that
    // replays them leaves the caret where the command left it.
    const EditorSelection after = EditorSelection::collapsed(newPrimary);

    // A command that edits nothing opens no compound: even an empty one
    // would set the merge barrier of the history.
    std::optional<CompoundOperationHandle> compound;
    if (editCount > 0 && _undoController && !_undoController->isDisposed())
        compound = _undoController->beginCompoundOperation();
    bool linesChanged = text.contains(QLatin1Char('\n'));
    // Runs from the last spot to the first, so an edit never shifts the offsets still to be
    // handled.
    for (auto it = spots.rbegin(); it != spots.rend(); ++it) {
        const qint64 u = it->first;
        if (!edits(u))
            continue;
        switch (kind) {
        case CursorEdit::Insert:
            _rope.insert(u, text);
            ++_documentVersion;
            _recordInsertion(u, text, before, after);
            break;
        case CursorEdit::Backspace:
        case CursorEdit::Delete: {
            const qint64 from = kind == CursorEdit::Backspace ? u - 1 : u;
            const QString removed = _rope.substring(from, from + 1);
            _rope.remove(from, from + 1);
            ++_documentVersion;
            // Joining two lines changes the line numbers after it, which makes the column
            // arithmetic below unusable.
            linesChanged = linesChanged || removed == QStringLiteral("\n");
            _recordDeletion(from, removed, before, after);
            break;
        }
        }
    }
    if (compound)
        compound->end();

    _setSelection(after);
    _multiCursors.clear();
    std::vector<qint64> cursorOffsets;
    cursorOffsets.reserve(spots.size());
    qint64 line = -1;
    qint64 shift = 0;
    for (size_t i = 0; i < spots.size(); ++i) {
        // Without a line break added or removed every position keeps its
        // line, and its column moves by the edits on that line before it.
        const auto &[u, at] = spots[i];
        if (at.line != line) {
            line = at.line;
            shift = 0;
        }
        qint64 column = at.character;
        if (kind == CursorEdit::Insert) {
            shift += n;
            column += shift;
        } else if (kind == CursorEdit::Backspace) {
            shift += u >= 1 ? 1 : 0;
            column -= shift;
        } else {
            // A delete does not move its own caret, so shift grows after use, while the other two
            // kinds add to it first. Columns 2 and 5 on one line become 2 and 4 here, but 1 and 3
            // for a backspace.
            column -= shift;
            shift += u < len ? 1 : 0;
        }
        if (qint64(i) == k || moved[i] < 0 || moved[i] == newPrimary)
            continue;
        const qint64 to = std::min(moved[i], newLength);
        _multiCursors.append(linesChanged ? _multiCursorAt(to) : MultiCursorPosition{at.line, column});
        cursorOffsets.push_back(to);
    }
    // Stored with the version reached after the last edit, and with offsets in the same order as
    // the carets, which lets the next keystroke skip the lookups.
    _multiCursorOffsets = {_documentVersion, _multiCursors, std::move(cursorOffsets)};
    multiCursorsChanged = true;
    // Without an edit no compound was opened, and the newest undo entry would belong to an earlier
    // command.
    if (editCount > 0)
        _patchLastCompoundMultiCursors(_multiCursors, cursorsBefore);
    if (kind == CursorEdit::Delete)
        _lastEditRemovedText = true;
    // The delayed sync below reads the projection, which must not be the
    // one from before the edit.
    _imeProjectionStale = true;
    // The edits may be spread over the whole text, so all of it is marked, using the new length.
    dirtyRange = EditorRange(0, length());
    _scheduleSyncToConnection();
    _scheduleLspSyncAfterMutation();
    notifyListeners();
}

// Swaps the newest undo entry for a copy with the same operations and selections plus the caret
// lists. It has to run after the compound has ended, and leaves an entry of any other kind alone.
// The parameters come as after, before, whereas the context takes before, after.
void ScrivetController::_patchLastCompoundMultiCursors(const MultiCursorList &after, const MultiCursorList &before)
{
    if (!_undoController || _undoController->isDisposed() || _undoController->undoStack().isEmpty())
        return;
    const EditOperation::Ptr newest = _undoController->undoStack().back();
    if (newest->kind() != EditOperation::Kind::Compound)
        return;
    const auto &compound = static_cast<const CompoundOperation &>(*newest);
    EditOperation::Context context{compound.selectionBefore(), compound.selectionAfter(), before, after};
    _undoController->replaceNewestUndoEntry(
        std::make_shared<CompoundOperation>(compound.operations(), std::move(context)));
}

} // namespace orvane
