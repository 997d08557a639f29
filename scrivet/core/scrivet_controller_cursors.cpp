#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/scalar_text.h"

#include <set>

namespace orvane {

// ---------------------------------------------------------------- positions

qint64 ScrivetController::_multiCursorToOffset(const MultiCursorPosition &cursor) const
{
    const qint64 line = std::clamp<qint64>(cursor.line, 0, lineCount() - 1);
    const qint64 column = std::clamp<qint64>(cursor.character, 0, _lineLength(line));
    return std::clamp<qint64>(getLineStartOffset(line) + column, 0, length());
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

void ScrivetController::moveMultiCursorsLeft(bool shift)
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
        moved.append(_multiCursorAt(std::clamp<qint64>(_multiCursorToOffset(cursor) - 1, 0, len)));
    _updateMultiCursorsFromList(moved);
}

void ScrivetController::moveMultiCursorsRight(bool shift)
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
        moved.append(_multiCursorAt(std::clamp<qint64>(_multiCursorToOffset(cursor) + 1, 0, len)));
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
        moved.append({*target, std::clamp<qint64>(cursor.character, 0, _lineLength(*target))});
    }
    _updateMultiCursorsFromList(moved);
}

// ---------------------------------------------------------------- edits at all cursors

void ScrivetController::insertAtAllCursors(const QString &text) { _editAtAllCursors(CursorEdit::Insert, text); }

void ScrivetController::backspaceAtAllCursors() { _editAtAllCursors(CursorEdit::Backspace, QString()); }

void ScrivetController::deleteAtAllCursors() { _editAtAllCursors(CursorEdit::Delete, QString()); }

void ScrivetController::_editAtAllCursors(CursorEdit kind, const QString &text)
{
    if (readOnly || _multiCursors.isEmpty() || _undoApplying())
        return;
    _flushBuffer();
    const EditorSelection before = _selection();
    const MultiCursorList cursorsBefore = _multiCursors;
    const qint64 len = length();
    const qint64 primary = std::clamp<qint64>(before.extentOffset, 0, len);

    std::vector<qint64> offsets;
    offsets.reserve(size_t(_multiCursors.size()) + 1);
    offsets.push_back(primary);
    for (const MultiCursorPosition &cursor : std::as_const(_multiCursors))
        offsets.push_back(_multiCursorToOffset(cursor));
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    const qint64 k = std::lower_bound(offsets.begin(), offsets.end(), primary) - offsets.begin();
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
    std::vector<qint64> moved(offsets.size());
    qint64 removedSoFar = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const qint64 u = offsets[i];
        switch (kind) {
        case CursorEdit::Insert:
            moved[i] = u + n * qint64(i + 1);
            break;
        case CursorEdit::Backspace:
            if (u >= 1)
                ++removedSoFar;
            moved[i] = u >= 1 ? u - removedSoFar : (qint64(i) == k ? 0 : -1);
            break;
        case CursorEdit::Delete:
            moved[i] = u - qint64(i);
            break;
        }
    }
    const bool anyEdit = std::any_of(offsets.begin(), offsets.end(), edits);
    const qint64 newLength = len + (kind == CursorEdit::Insert ? n * qint64(offsets.size())
                                                              : -qint64(std::count_if(offsets.begin(), offsets.end(), edits)));
    const qint64 newPrimary = std::clamp<qint64>(moved[size_t(k)], 0, std::max<qint64>(newLength, 0));
    // Every recorded edit ends at the command's final caret, so a redo that
    // replays them leaves the caret where the command left it.
    const EditorSelection after = EditorSelection::collapsed(newPrimary);

    // A command that edits nothing opens no compound: even an empty one
    // would set the merge barrier of the history.
    std::optional<CompoundOperationHandle> compound;
    if (anyEdit && _undoController && !_undoController->isDisposed())
        compound = _undoController->beginCompoundOperation();
    qint64 recorded = 0;
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
        const qint64 u = *it;
        if (!edits(u))
            continue;
        switch (kind) {
        case CursorEdit::Insert:
            _rope.insert(u, text);
            ++_documentVersion;
            _recordInsertion(u, text, before, after);
            break;
        case CursorEdit::Backspace: {
            const QString removed = _rope.substring(u - 1, u);
            _rope.remove(u - 1, u);
            ++_documentVersion;
            _recordDeletion(u - 1, removed, before, after);
            break;
        }
        case CursorEdit::Delete: {
            const QString removed = _rope.substring(u, u + 1);
            _rope.remove(u, u + 1);
            ++_documentVersion;
            _recordDeletion(u, removed, before, after);
            break;
        }
        }
        ++recorded;
    }
    if (compound)
        compound->end();

    _setSelection(after);
    _multiCursors.clear();
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (qint64(i) == k || moved[i] < 0 || moved[i] == newPrimary)
            continue;
        _multiCursors.append(_multiCursorAt(std::min(moved[i], newLength)));
    }
    multiCursorsChanged = true;
    if (recorded > 0)
        _patchLastCompoundMultiCursors(_multiCursors, cursorsBefore);
    if (kind == CursorEdit::Delete)
        _lastEditRemovedText = true;
    // The delayed sync below reads the projection, which must not be the
    // one from before the edit.
    _imeProjectionStale = true;
    dirtyRange = EditorRange(0, length());
    _scheduleSyncToConnection();
    _scheduleLspSyncAfterMutation();
    notifyListeners();
}

void ScrivetController::_patchLastCompoundMultiCursors(const MultiCursorList &after, const MultiCursorList &before)
{
    if (!_undoController || _undoController->isDisposed() || _undoController->undoStack().isEmpty())
        return;
    const EditOperation::Ptr newest = _undoController->undoStack().back();
    if (newest->kind() != EditOperation::Kind::Compound)
        return;
    const auto &compound = static_cast<const CompoundOperation &>(*newest);
    EditOperation::Context context{compound.selectionBefore(), compound.selectionAfter(), before, after};
    _undoController->replaceNewestUndoEntry(std::make_shared<CompoundOperation>(compound.operations(), std::move(context)));
}

} // namespace orvane
