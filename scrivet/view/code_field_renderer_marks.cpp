/*
 * Paints the marks that lie beneath the code text: search matches, line decorations, a fading line
 * flash, folded header tints and the selection. _paintMarksBelowText is the way in; it clips away
 * the gutter and runs the passes in a fixed order, later ones covering earlier ones. The passes
 * place lines through shared origin and top helpers, and those that mark column ranges go through
 * _fillColumns, which uses the same paragraph cache as the text. The selection pass also refreshes
 * the two handle rectangles, so these follow the last paint rather than the current selection.
 */
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet_animation_value.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "scrivet/view/scrivet_style_records.h"

#include <QPainter>
#include <QTextLine>

#include <algorithm>

namespace orvane {

// Horizontal scroll counts only without wrapping. With offset 0, a gutter of 40, left padding 8
// and a scroll of 100, column 0 lands at -52.
double CodeFieldRenderer::_markOriginX(QPointF offset) const
{
    return offset.x() + _gutterWidth + innerPadding.left() - (lineWrap ? 0.0 : _effectiveHScroll());
}

// The line offset covers document lines alone, so the space taken by removed lines shown above is
// added separately.
double CodeFieldRenderer::_markLineTop(QPointF offset, qint64 line, bool foldsActive)
{
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    return offset.y() + innerPadding.top() + _getLineYOffset(line, foldsActive) + _getVirtualRemovedVisualOffset(line) -
           scrollTop;
}

// `from` and `to` count code points, while QTextLine counts UTF-16 units; in a line whose second
// character is an emoji, column 2 becomes unit 3. Each wrapped row gets its own rectangle: units 5
// to 25 over rows of ten fill 5-10, 10-20 and 20-25.
void CodeFieldRenderer::_fillColumns(QPainter &painter, qint64 line, qint64 from, qint64 to, double originX,
                                     double lineTop, const QColor &color)
{
    const auto cachedText = _lineTextCache.constFind(line);
    const QString text = cachedText != _lineTextCache.cend() ? *cachedText : controller->getLineText(line);
    Paragraph paragraph = _paragraphCache.value(line);
    // A paragraph built here is cached, so the text pass that follows in the same paint finds it
    // and does not lay the line out again.
    if (!paragraph) {
        paragraph = _buildHighlightedParagraph(line, text, _paragraphWidth());
        _paragraphCache.insert(line, paragraph);
    }
    const int a = int(ScrivetController::scalarToUtf16Offset(text, from));
    const int b = int(ScrivetController::scalarToUtf16Offset(text, to));
    for (int i = 0; i < paragraph->lineCount(); ++i) {
        const QTextLine row = paragraph->lineAt(i);
        const int rowStart = row.textStart();
        const int rowEnd = rowStart + row.textLength();
        const int s = std::max(a, rowStart);
        const int e = std::min(b, rowEnd);
        if (s >= e)
            continue;
        // In right-to-left text the later position can lie further left, hence the minimum and the
        // absolute width.
        const double left = row.cursorToX(s);
        const double right = row.cursorToX(e);
        painter.fillRect(QRectF(originX + std::min(left, right), lineTop + row.y(), std::abs(right - left), _lineHeight),
                         color);
    }
}

void CodeFieldRenderer::_paintMarksBelowText(QPainter &painter, QPointF offset, const VisibleRange &range,
                                             bool foldsActive)
{
    // With no lines to show _drawSelection does not run, so the handles have to be dropped here.
    if (range.last < range.first) {
        _selectionStartHandleRect.reset();
        _selectionEndHandleRect.reset();
        return;
    }
    painter.save();
    // Marks stay out of the gutter, whatever the horizontal scroll.
    painter.setClipRect(QRectF(offset.x() + _gutterWidth, offset.y(), _boxRect().width() - _gutterWidth,
                               _boxRect().height()),
                        Qt::IntersectClip);
    _drawSearchHighlights(painter, offset, range.first, range.last, foldsActive);
    _drawLineDecorations(painter, offset, range.first, range.last, foldsActive,
                         _getLineYOffset(range.first, foldsActive));
    _drawLineHighlight(painter, offset, range.first, range.last, foldsActive);
    _drawFoldedLineHighlights(painter, offset, range.first, range.last, foldsActive);
    _drawSelection(painter, offset, range.first, range.last, foldsActive);
    painter.restore();
}

void CodeFieldRenderer::_drawSearchHighlights(QPainter &painter, QPointF offset, qint64 first, qint64 last,
                                              bool foldsActive)
{
    ScrivetController &c = *controller;
    if (c.searchHighlights.isEmpty())
        return;
    const double originX = _markOriginX(offset);
    for (const SearchHighlight &match : c.searchHighlights) {
        // Clamping keeps the line lookup inside the document when a match reaches past its end.
        const qint64 firstLine = c.getLineAtOffset(std::clamp<qint64>(match.start, 0, c.length()));
        const qint64 lastLine = c.getLineAtOffset(std::clamp<qint64>(match.end, 0, c.length()));
        if (lastLine < first || firstLine > last)
            continue;
        const QColor color = QColor::fromRgba(match.isCurrent ? kCurrentMatchColor : kOtherMatchColor);
        for (qint64 line = std::max(firstLine, first); line <= std::min(lastLine, last); ++line) {
            if (foldsActive && _foldedLineSet.contains(line))
                continue;
            const qint64 lineStart = c.getLineStartOffset(line);
            const qint64 length = c.getLineText(line).toStdU32String().size();
            // A match runs from its first line's column through whole lines to its end column. For
            // match 12 to 30, a line starting at 10 with length 8 gives 2 to 8, and the next,
            // starting at 19, gives 0 to 11.
            const qint64 from = std::clamp<qint64>(line == firstLine ? match.start - lineStart : 0, 0, length);
            const qint64 to = std::clamp<qint64>(line == lastLine ? match.end - lineStart : length, 0, length);
            if (from >= to || length == 0)
                continue;
            _fillColumns(painter, line, from, to, originX, _markLineTop(offset, line, foldsActive), color);
        }
    }
}

void CodeFieldRenderer::_drawLineDecorations(QPainter &painter, QPointF offset, qint64 first, qint64 last,
                                             bool foldsActive, double firstTop)
{
    const QList<LineDecoration> decorations = controller->lineDecorations();
    if (decorations.isEmpty())
        return;
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double originX = _markOriginX(offset);
    const double width = _boxRect().width() - _gutterWidth - innerPadding.left() - innerPadding.right();
    const qint64 lineCount = controller->lineCount();
    for (const LineDecoration &decoration : decorations) {
        if (decoration.endLine < first || decoration.startLine > last)
            continue;
        // Tops are summed from `firstTop`, which holds neither padding nor scroll. Every unfolded
        // line has to advance `y`, decorated or not, or the ones below would slide up.
        double y = firstTop;
        for (qint64 line = first; line <= last && line < lineCount; ++line) {
            if (foldsActive && _foldedLineSet.contains(line))
                continue;
            const double height = lineWrap ? _getWrappedLineHeight(line) : _lineHeight;
            if (decoration.startLine <= line && line <= decoration.endLine &&
                decoration.type == LineDecorationType::background) {
                const double top =
                    offset.y() + innerPadding.top() + y + _getVirtualRemovedVisualOffset(line) - scrollTop;
                // The origin moves left with the scroll, so the width grows by the same amount to
                // hold the right edge still. In a box of 800 with gutter 40, paddings of 8 and
                // scroll 100, the fill runs from -52 for 844 and ends at 792.
                painter.fillRect(QRectF(originX, top, width + (lineWrap ? 0.0 : _effectiveHScroll()), height),
                                 decoration.color);
            }
            y += height;
        }
    }
}

void CodeFieldRenderer::_drawLineHighlight(QPainter &painter, QPointF offset, qint64 first, qint64 last,
                                           bool foldsActive)
{
    if (!_flashLine || !lineHighlightController)
        return;
    const qint64 line = *_flashLine;
    // A flash on a line out of view is kept, not cleared, so it can still show if the line scrolls
    // in before the flash ends.
    if (line < first || line > last || (foldsActive && _foldedLineSet.contains(line)))
        return;
    // Eases out from 0.55 to 0 as the flash runs from 0 to 1.
    const double t = std::clamp(lineHighlightController->value(), 0.0, 1.0);
    // Halfway through, at t = 0.5, alpha is 0.55 * 0.25 = 0.1375.
    const double alpha = 0.55 * (1.0 - t) * (1.0 - t);
    if (alpha <= 0 || t >= 1.0) {
        // Forgetting the line lets later paints leave at the first check.
        _flashLine.reset();
        return;
    }
    QColor color = _textColor.isValid() ? _textColor : QColor(Qt::yellow);
    color.setAlphaF(float(alpha));
    const double width = _boxRect().width() - _gutterWidth - innerPadding.left();
    painter.fillRect(QRectF(_markOriginX(offset), _markLineTop(offset, line, foldsActive), width + _effectiveHScroll(),
                            _lineHeight),
                     color);
}

void CodeFieldRenderer::_drawFoldedLineHighlights(QPainter &painter, QPointF offset, qint64 first, qint64 last,
                                                  bool foldsActive)
{
    if (!foldsActive)
        return;
    for (const auto &[start, range] : controller->foldings()) {
        if (!range || !range->isFolded || range->startLine < first || range->startLine > last)
            continue;
        // Starts at the gutter edge and ignores horizontal scroll, so the tint spans the whole
        // text area.
        painter.fillRect(QRectF(offset.x() + _gutterWidth, _markLineTop(offset, range->startLine, foldsActive),
                                _boxRect().width() - _gutterWidth, _lineHeight),
                         QColor::fromRgba(kFoldedHeaderColor));
    }
}

void CodeFieldRenderer::_drawSelection(QPainter &painter, QPointF offset, qint64 first, qint64 last, bool foldsActive)
{
    ScrivetController &c = *controller;
    const EditorSelection selection = c.selection();
    const qint64 start = std::clamp<qint64>(selection.start(), 0, c.length());
    const qint64 end = std::clamp<qint64>(selection.end(), 0, c.length());
    // Handles of a selection no longer painted would keep catching presses
    // where nothing is shown.
    if (start == end) {
        _selectionStartHandleRect.reset();
        _selectionEndHandleRect.reset();
        return;
    }
    const qint64 firstLine = c.getLineAtOffset(start);
    const qint64 lastLine = c.getLineAtOffset(end);
    if (lastLine < first || firstLine > last) {
        _selectionStartHandleRect.reset();
        _selectionEndHandleRect.reset();
        return;
    }
    // Without a style the fill is transparent, but the loop still leads on to the handle update.
    const QColor color = _selectionStyle ? _selectionStyle->selectionColor : QColor(Qt::transparent);
    const double originX = _markOriginX(offset);
    for (qint64 line = std::max(firstLine, first); line <= std::min(lastLine, last); ++line) {
        if (foldsActive && _foldedLineSet.contains(line))
            continue;
        const qint64 lineStart = c.getLineStartOffset(line);
        const qint64 length = c.getLineText(line).toStdU32String().size();
        qint64 from = std::clamp<qint64>(line == firstLine ? start - lineStart : 0, 0, length);
        qint64 to = std::clamp<qint64>(line == lastLine ? end - lineStart : length, 0, length);
        if (from >= to && line != lastLine)
            to = length;
        const double top = _markLineTop(offset, line, foldsActive);
        // An empty line has no columns to fill, so a narrow strip shows that its line break is
        // selected. The last line gets none, because the selection ends before its break.
        if (from < to && length > 0)
            _fillColumns(painter, line, from, to, originX, top, color);
        else if (line < lastLine)
            painter.fillRect(QRectF(originX, top, kEmptyLineSelectionWidth, _lineHeight), color);
    }
    _updateSelectionHandleRects(offset, start, end, firstLine, lastLine, foldsActive);
}

void CodeFieldRenderer::_updateSelectionHandleRects(QPointF offset, qint64 start, qint64 end, qint64 firstLine,
                                                    qint64 lastLine, bool foldsActive)
{
    // Half the line height, held between 6 and 12, so handles stay usable with very small or large
    // fonts.
    const double r = std::clamp(_lineHeight / 2, 6.0, 12.0);
    const auto handleAt = [&](qint64 offsetInDoc, qint64 line) -> std::optional<QRectF> {
        // An end hidden inside a fold has no handle.
        if (foldsActive && _foldedLineSet.contains(line))
            return std::nullopt;
        const CaretInfo caret = _getCaretInfoAtOffset(offsetInDoc);
        const QPointF view = _contentToView(QPointF(caret.x, caret.y)) + offset;
        // Centred on the caret's x and the bottom edge of its row. With line height 20, r is 10,
        // and a caret at (100, 50) gives a square from (90, 60) to (110, 80).
        return QRectF(view.x() - r, view.y() + _lineHeight - r, 2 * r, 2 * r);
    };
    _selectionStartHandleRect = handleAt(start, firstLine);
    _selectionEndHandleRect = handleAt(end, lastLine);
}

} // namespace orvane
