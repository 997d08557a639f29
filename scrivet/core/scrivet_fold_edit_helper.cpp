/*
 * Keeps edits and folds consistent: one method widens an edit range to take in the collapsed folds
 * it touches, another shifts fold line numbers after lines are added or removed. Line positions
 * and text come through the callbacks passed in, and no state is kept between calls.
 */
#include "scrivet/core/scrivet_fold_edit_helper.h"

#include "scrivet/core/scalar_text.h"

namespace orvane {

qint64 ScrivetFoldEditHelper::exclusiveEndOffset(qint64 documentLength, qint64 line, const LineStart &lineStart,
                                                 const LineText &lineText)
{
    const qint64 e = lineStart(line) + ScalarText::length(lineText(line));
    return e < documentLength ? e + 1 : e;
}

std::optional<std::pair<qint64, qint64>> ScrivetFoldEditHelper::expandOffsetsOverCollapsedFolds(
    qint64 documentLength, qint64 end, const FoldMap &folds, const LineStart &lineStart, const LineText &lineText,
    qint64 start)
{
    if (start >= end)
        return std::nullopt;
    qint64 newStart = start;
    qint64 newEnd = end;
    bool taken = false;
    for (const auto &[key, fold] : folds) {
        if (!fold || !fold->isFolded)
            continue;
        const qint64 h = lineStart(fold->startLine);
        const QString header = lineText(fold->startLine);
        const qint64 he = h + ScalarText::length(header);
        if (start > he || end <= h)
            continue;
        // A range that ends inside the header leaves the fold alone, unless it covers the header
        // from its start and stops just one short. With a header at 10..15, 10..14 takes the fold
        // and 11..14 does not; 12..15 reaches the end and is widened back to 10. Tests use the
        // original start and end, so fold order does not matter.
        if (end < he && !(start <= h && end == he - 1 && !header.isEmpty()))
            continue;
        newStart = std::min(newStart, h);
        newEnd = std::max(newEnd, exclusiveEndOffset(documentLength, fold->endLine, lineStart, lineText));
        taken = true;
    }
    if (!taken)
        return std::nullopt;
    return std::make_pair(newStart, newEnd);
}

FoldMap ScrivetFoldEditHelper::adjustFoldRangesForLineChange(qint64 line, const FoldMap &folds, qint64 lineDelta)
{
    if (lineDelta == 0 || folds.empty())
        return folds;
    FoldMap result;
    for (const auto &[key, fold] : folds) {
        if (!fold)
            continue;
        if (fold->endLine < line) {
            result[fold->startLine] = fold;
            continue;
        }
        if (lineDelta < 0 && fold->startLine >= line && fold->startLine < line - lineDelta)
            continue;
        FoldRange::Ptr moved;
        if (fold->startLine >= line) {
            const qint64 start = fold->startLine + lineDelta;
            const qint64 end = fold->endLine + lineDelta;
            if (start < 0 || end < start)
                continue;
            moved = std::make_shared<FoldRange>(start, end);
        } else {
            const qint64 end = fold->endLine + lineDelta;
            // The change lies inside this fold, so only its end moves; a fold left with no line
            // below its header is dropped.
            if (end <= fold->startLine)
                continue;
            moved = std::make_shared<FoldRange>(fold->startLine, end);
        }
        moved->isFolded = fold->isFolded;
        moved->originallyFoldedChildren = fold->originallyFoldedChildren;
        // Moved folds are new objects, so those in the input map stay unchanged, and the key is
        // the new start line, which foldedRangeStartingAt looks up.
        result[moved->startLine] = moved;
    }
    return result;
}

FoldRange::Ptr ScrivetFoldEditHelper::foldedRangeStartingAt(const FoldMap &folds, qint64 line)
{
    const auto it = folds.find(line);
    if (it == folds.end() || !it->second || !it->second->isFolded)
        return nullptr;
    return it->second;
}

} // namespace orvane
