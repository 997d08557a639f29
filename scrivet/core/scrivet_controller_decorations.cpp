/*
 * Paints diff results onto the editor as line bands, gutter bars and virtual blocks of removed
 * text, and builds a document snapshot that includes pending line edits. Git decorations sit in
 * the same lists as decorations added one at a time, so an id prefix tells them apart. A new diff
 * replaces the previous one in full, and change flags are raised before listeners are notified, so
 * a listener can read them during the callback.
 */
#include "scrivet/core/scrivet_controller.h"

#include <algorithm>

namespace orvane {

namespace {

const QString kGitDecorationPrefix = QStringLiteral("git-");

QColor decorationColor(QRgb argb, double alpha)
{
    QColor color = QColor::fromRgba(argb);
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

void ScrivetController::setGitDiffDecorations(const QList<AddedLineRange> &added,
                                              const QList<RemovedLineBlock> &removed)
{
    // The numbering below restarts at 0, so the old set must go first or two decorations would
    // share an id such as "git-add-line-0".
    _removeGitDiffDecorations();
    const QColor band = decorationColor(0xFF4CAF50, 0.15);
    const QColor bar = QColor::fromRgba(0xFF4CAF50);
    for (qsizetype i = 0; i < added.size(); ++i) {
        const AddedLineRange &range = added[i];
        const QString number = QString::number(i);
        _lineDecorations.append({QStringLiteral("git-add-line-") + number, range.startLine, range.endLine,
                                 LineDecorationType::background, band, 3});
        _gutterDecorations.append({QStringLiteral("git-add-gutter-") + number, range.startLine, range.endLine,
                                   GutterDecorationType::colorBar, bar, 3});
    }
    QList<RemovedLineBlock> blocks = removed;
    // Stable, so blocks after the same line keep the order they came in.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const RemovedLineBlock &a, const RemovedLineBlock &b) { return a.afterLine < b.afterLine; });
    const QColor removedBand = decorationColor(0xFFE53935, 0.15);
    const QColor removedText = decorationColor(0xFFE53935, 0.7);
    for (const RemovedLineBlock &block : blocks)
        _virtualRemovedBlocks.append({block.afterLine, block.content, removedBand, {removedText}});
    virtualRemovedBlocksChanged = true;
    notifyListeners();
}

void ScrivetController::clearGitDiffDecorations()
{
    _removeGitDiffDecorations();
    virtualRemovedBlocksChanged = true;
    notifyListeners();
}

void ScrivetController::_removeGitDiffDecorations()
{
    // Matching is by id prefix alone, so a decoration added through addLineDecoration() with an id
    // starting "git-" is removed here too.
    _lineDecorations.removeIf([](const LineDecoration &d) { return d.id.startsWith(kGitDecorationPrefix); });
    _gutterDecorations.removeIf([](const GutterDecoration &d) { return d.id.startsWith(kGitDecorationPrefix); });
    _virtualRemovedBlocks.clear();
}

void ScrivetController::addLineDecoration(const LineDecoration &decoration)
{
    _lineDecorations.append(decoration);
    notifyListeners();
}

void ScrivetController::addGutterDecoration(const GutterDecoration &decoration)
{
    _gutterDecorations.append(decoration);
    notifyListeners();
}

void ScrivetController::clearDocumentHighlights()
{
    if (_documentHighlights.isEmpty())
        return;
    _documentHighlights.clear();
    documentHighlightsCleared = true;
    notifyListeners();
}

RopeTree ScrivetController::documentSnapshot() const
{
    RopeTree tree = _rope.handle()->snapshot();
    if (!_bufferActive())
        return tree;
    // The tree still holds the committed line, so the span removed is the base length, not the
    // buffer's current length. The byte array must outlive the insertion, which reads it through a
    // view.
    const QByteArray line = _bufferText.toUtf8();
    return tree.removed(_bufferLineStart, _bufferLineStart + _bufferBaseLength)
        .inserted(_bufferLineStart, std::string_view(line.constData(), size_t(line.size())));
}

} // namespace orvane
