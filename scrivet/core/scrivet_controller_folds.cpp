/*
 * Keeps the map of foldable ranges together with a sorted cache of the collapsed ones, and moves
 * the caret for the arrow, Home and End keys. The cache answers whether a line is hidden without
 * walking the map, so it has to be rebuilt after any change to the map or to a fold's collapsed
 * state. Caret commands compute a target offset and hand it to one helper that either moves the
 * caret or extends the selection.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/scalar_text.h"
#include "scrivet/core/scrivet_fold_edit_helper.h"

namespace orvane {

namespace {

// Beyond this distance a covering fold is not looked for; it caps the scan.
constexpr qint64 kFoldScanLines = 100000;

} // namespace

// ---------------------------------------------------------------- fold map

void ScrivetController::setFoldings(FoldMap folds)
{
    _foldings = std::move(folds);
    _rebuildFoldSortedCache();
}

void ScrivetController::_rebuildFoldSortedCache()
{
    // Fills two parallel vectors in which the same index means the same fold. Open folds are left
    // out, so an empty cache means that nothing is hidden.
    std::vector<std::pair<qint64, qint64>> entries;
    for (const auto &[key, fold] : _foldings) {
        if (fold && fold->isFolded)
            entries.emplace_back(fold->startLine, fold->endLine);
    }
    if (entries.size() >= 2)
        std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    _foldStartsSorted.clear();
    _foldEndsSorted.clear();
    for (const auto &[start, end] : entries) {
        _foldStartsSorted.push_back(start);
        _foldEndsSorted.push_back(end);
    }
}

std::optional<qint64> ScrivetController::getFoldStartForLine(qint64 line) const
{
    if (_foldStartsSorted.empty())
        return std::nullopt;
    // Last position whose start lies below the line.
    auto it = std::lower_bound(_foldStartsSorted.begin(), _foldStartsSorted.end(), line);
    for (qint64 i = qint64(it - _foldStartsSorted.begin()) - 1; i >= 0; --i) {
        const qint64 start = _foldStartsSorted[size_t(i)];
        if (line - start > kFoldScanLines)
            break;
        if (_foldEndsSorted[size_t(i)] >= line)
            return start;
    }
    return std::nullopt;
}

bool ScrivetController::isLineInFoldedRegion(qint64 line) const { return getFoldStartForLine(line).has_value(); }

FoldRange::Ptr ScrivetController::getFoldRangeAtCurrentLine(qint64 line) const
{
    // The result may be an open or a collapsed fold; callers that care have to test isFolded.
    const auto it = _foldings.find(line);
    return it == _foldings.end() ? nullptr : it->second;
}

std::optional<std::pair<qint64, qint64>> ScrivetController::_expandedOffsetsForCollapsedFolds(qint64 start,
                                                                                               qint64 end) const
{
    if (_foldStartsSorted.empty())
        return std::nullopt;
    return ScrivetFoldEditHelper::expandOffsetsOverCollapsedFolds(
        length(), end, _foldings, [this](qint64 line) { return getLineStartOffset(line); },
        [this](qint64 line) { return getLineText(line); }, start);
}

// Drops collapsed folds whose entire header line lies in the range about to be deleted: a header
// at 10 with 5 characters needs start at or below 10 and end at or above 15. Offsets are taken
// from the current text, so this must run before the deletion.
void ScrivetController::_forgetFoldsOverlappingDeletedRange(qint64 start, qint64 end)
{
    if (start >= end || _foldings.empty())
        return;
    // Keys are collected first because erasing from the map inside the loop would invalidate its
    // iterator.
    std::vector<qint64> keys;
    for (const auto &[key, fold] : _foldings) {
        if (!fold || !fold->isFolded)
            continue;
        const qint64 h = getLineStartOffset(fold->startLine);
        if (h >= start && h + _lineLength(fold->startLine) <= end)
            keys.push_back(key);
    }
    if (keys.empty())
        return;
    for (qint64 key : keys) {
        // Kept past the erase so that the remaining folds can be searched for it. Their child
        // lists may hold the same object or an equal range, and an entry left there would still
        // refer to a fold that is gone.
        const FoldRange::Ptr gone = _foldings[key];
        _foldings.erase(key);
        for (const auto &[k, fold] : _foldings) {
            if (!fold)
                continue;
            auto &children = *fold->originallyFoldedChildren;
            const auto it = std::find_if(children.begin(), children.end(), [&](const FoldRange::Ptr &child) {
                return child == gone || (child && gone && child->sameLines(*gone));
            });
            if (it != children.end())
                children.erase(it);
        }
    }
    _rebuildFoldSortedCache();
}

// ---------------------------------------------------------------- caret commands

void ScrivetController::_setCaretCommandSelection(qint64 target, bool shift)
{
    // With Shift the base stays as the anchor and the extent moves; without it both ends land on
    // the target, which clears the selection.
    const EditorSelection current = _selection();
    setSelectionSilently(EditorSelection(shift ? current.baseOffset : target, target));
}

void ScrivetController::pressRightArrowKey(bool isShiftPressed)
{
    suggestionsNotifier.reset();
    const EditorSelection sel = _selection();
    const qint64 e = sel.extentOffset;
    qint64 target;
    // Without Shift an existing selection collapses to its edge and the caret takes no extra step:
    // 3 to 8 becomes 8. With Shift a forward 3 to 8 becomes 3 to 9.
    if (isShiftPressed || sel.isCollapsed())
        target = e < length() ? e + 1 : length();
    else
        target = sel.end();
    _setCaretCommandSelection(target, isShiftPressed);
}

void ScrivetController::pressLetfArrowKey(bool isShiftPressed)
{
    suggestionsNotifier.reset();
    const EditorSelection sel = _selection();
    const qint64 e = sel.extentOffset;
    qint64 target;
    if (isShiftPressed || sel.isCollapsed())
        target = e >= 1 ? e - 1 : 0;
    else
        target = sel.start();
    _setCaretCommandSelection(target, isShiftPressed);
}

void ScrivetController::pressHomeKey(bool isShiftPressed)
{
    suggestionsNotifier.reset();
    const qint64 line = getLineAtOffset(_selection().extentOffset);
    _setCaretCommandSelection(getLineStartOffset(line), isShiftPressed);
}

void ScrivetController::pressEndKey(bool isShiftPressed)
{
    suggestionsNotifier.reset();
    const qint64 line = getLineAtOffset(_selection().extentOffset);
    _setCaretCommandSelection(getLineStartOffset(line) + _lineLength(line), isShiftPressed);
}

void ScrivetController::pressDocumentHomeKey(bool shift) { _setCaretCommandSelection(0, shift); }

void ScrivetController::pressDocumentEndKey(bool shift) { _setCaretCommandSelection(length(), shift); }

void ScrivetController::pressUpArrowKey(bool isShiftPressed)
{
    if (_altPressed && _altPressed())
        return;
    const qint64 e = _selection().extentOffset;
    const qint64 a = getLineAtOffset(e);
    qint64 target = 0;
    if (a > 0) {
        const qint64 b = _visibleLineAbove(a);
        // The column is taken from the present caret and not remembered between key presses. From
        // column 12 onto a line of 5 characters the caret lands at column 5, and the next press
        // starts from there.
        const qint64 column =
            std::clamp<qint64>(e - getLineStartOffset(a), 0, _lineLength(b));
        target = std::clamp<qint64>(getLineStartOffset(b) + column, 0, length());
    }
    _setCaretCommandSelection(target, isShiftPressed);
}

void ScrivetController::pressDownArrowKey(bool isShiftPressed)
{
    if (_altPressed && _altPressed())
        return;
    const qint64 e = _selection().extentOffset;
    const qint64 a = getLineAtOffset(e);
    const qint64 lines = lineCount();
    // The end of the document is the target both on the last line and when no visible line
    // follows, as when a collapsed fold reaches the end.
    qint64 target = length();
    if (a < lines - 1) {
        if (const std::optional<qint64> i = _visibleLineBelow(a)) {
            const qint64 column =
                std::clamp<qint64>(e - getLineStartOffset(a), 0, _lineLength(*i));
            target = std::clamp<qint64>(getLineStartOffset(*i) + column, 0, length());
        }
    }
    _setCaretCommandSelection(target, isShiftPressed);
}

} // namespace orvane
