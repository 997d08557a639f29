/*
 * Turns points into text offsets and offsets into caret positions, scrolls a line into view and
 * reports the caret to the platform's text input. Hit testing and caret placement both measure
 * glyphs in the laid-out paragraph of a line, so the cached line text and the cached paragraph
 * must describe the same string. Layout works in UTF-16 units while document offsets count
 * scalars, and the conversion comes last. Scrolling first opens a fold that hides the line, then
 * waits a frame so that it measures the new layout. The text input geometry relies on values that
 * the composition painting stores.
 */
#include "scrivet/core/scrivet_host.h"
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet_animation_value.h"
#include "scrivet/view/scrivet_caret_hit_helper.h"
#include "scrivet/view/scrivet_caret_reveal_helper.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "scrivet/core/text_input_connection.h"

#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr qint64 kCodeFieldCaretScrollAnimationMs = 300;

} // namespace

// Picks the row by the vertical centre of the box, so a box that sticks out a little still lands
// on its own row. With a line height of 20, a box from 19 to 41 has its centre at 30, which is row
// 1 and gives 20. A centre above the text counts as row 0.
double CodeFieldRenderer::_rowTopForBox(const QRectF &box) const
{
    const double row = std::max(0.0, std::floor(((box.top() + box.bottom()) / 2) / _lineHeight));
    return row * _lineHeight;
}

// Gives the left and right x of the glyph that starts at this UTF-16 index. An index equal to the
// text length has no glyph and gives nothing, so callers pass the glyph before the caret when they
// need the end of a line.
std::optional<std::pair<double, double>> CodeFieldRenderer::_glyphEdges(const Paragraph &paragraph,
                                                                        const QString &text, int start) const
{
    if (!paragraph || start < 0 || start >= text.size())
        return std::nullopt;
    // A surrogate pair is measured as one glyph of two units. A high surrogate that ends the text
    // counts as one, which keeps start + width within the text.
    const int width = text[start].isHighSurrogate() && start + 1 < text.size() ? 2 : 1;
    const QTextLine row = paragraph->lineForTextPosition(start);
    if (!row.isValid())
        return std::nullopt;
    const double a = row.cursorToX(start);
    const double b = row.cursorToX(start + width);
    // A right-to-left run measures its glyphs from the right.
    return std::pair<double, double>(std::min(a, b), std::max(a, b));
}

std::pair<double, double> CodeFieldRenderer::_caretXAndRowTop(const Paragraph &paragraph, const QString &text,
                                                              int index) const
{
    if (text.isEmpty() || !paragraph)
        return {0.0, 0.0};
    const int length = int(text.size());
    // The glyph before the caret decides, so a caret at the start of a
    // continuation row sits at the end of the row above.
    const int glyph = index <= 0 ? 0 : ScrivetCaretHitHelper::lastUtf16Start(text.left(std::min(index, length)));
    const QTextLine row = paragraph->lineForTextPosition(glyph);
    if (!row.isValid())
        return {0.0, 0.0};
    const auto edges = _glyphEdges(paragraph, text, glyph);
    if (!edges)
        return {0.0, 0.0};
    // Index 0 has no glyph before it and takes the left edge of the first one; other positions
    // take the right edge of the glyph before them.
    const double x = index <= 0 ? edges->first : edges->second;
    return {x, _rowTopForBox(QRectF(edges->first, row.y(), edges->second - edges->first, row.height()))};
}

// Takes a point in content coordinates, without gutter, padding or scroll, and narrows it to a
// line, a row of that line, a UTF-16 column and at last a document offset.
qint64 CodeFieldRenderer::_getTextOffsetFromPosition(QPointF position, bool snapToGlyphUnderX)
{
    ScrivetController &c = *controller;
    const qint64 lineCount = c.lineCount();
    if (lineCount == 0)
        return 0;
    const qint64 line = std::clamp<qint64>(_findVisibleLineByYPosition(position.y()), 0, lineCount - 1);
    auto textIt = _lineTextCache.constFind(line);
    QString lineText;
    if (textIt != _lineTextCache.cend()) {
        lineText = *textIt;
    } else {
        lineText = c.getLineText(line);
        _lineTextCache.insert(line, lineText);
        // The text was not cached, so a paragraph still stored for this line may have been laid
        // out from other text; columns measured in it would not fit.
        _paragraphCache.remove(line);
    }
    Paragraph paragraph = _paragraphCache.value(line);
    if (!paragraph) {
        paragraph = _buildHighlightedParagraph(line, lineText, _paragraphWidth());
        _paragraphCache.insert(line, paragraph);
    }
    _ensureFoldedLineCacheValid();
    const double lineTop = _getLineYOffset(line, _hasFoldedLines) + _getTotalVirtualOffset(line);
    const double paragraphHeight = double(std::max(1, paragraph->lineCount())) * _lineHeight;
    const double localY = std::clamp(position.y() - lineTop, 0.0, paragraphHeight);
    const int length = int(lineText.size());
    const double x = position.x();

    int column = 0;
    if (paragraph->lineCount() > 0) {
        // A point on the lower edge would give one row too many: with 3 rows of height 20, y = 60
        // yields 3 and is clamped to row 2.
        const int rowIndex = std::clamp(int(std::floor(localY / _lineHeight)), 0, paragraph->lineCount() - 1);
        const QTextLine row = paragraph->lineAt(rowIndex);
        column = std::clamp(row.xToCursor(x, QTextLine::CursorBetweenCharacters), 0, length);
    }
    // A boundary inside a surrogate pair moves before the pair.
    if (column > 0 && column < length && lineText[column].isLowSurrogate() && lineText[column - 1].isHighSurrogate())
        --column;

    if (snapToGlyphUnderX && column > 0) {
        const int start = ScrivetCaretHitHelper::lastUtf16Start(lineText.left(column));
        if (const auto edges = _glyphEdges(paragraph, lineText, start))
            column = ScrivetCaretHitHelper::utf16IndexUnderX(column, lineText, x, edges->first, edges->second);
    } else if (!lineWrap && !lineText.isEmpty()) {
        const int start = ScrivetCaretHitHelper::lastUtf16Start(lineText);
        if (const auto edges = _glyphEdges(paragraph, lineText, start))
            column = ScrivetCaretHitHelper::snapUtf16Column(length, column, edges->first, edges->second, x);
    }
    // The column counts UTF-16 units but offsets count scalars: behind one surrogate pair and one
    // plain letter, column 3 adds 2.
    const qint64 scalars = ScrivetController::utf16ToScalarOffset(lineText, column);
    return std::clamp<qint64>(c.getLineStartOffset(line) + scalars, 0, c.length());
}

// With a gutter of 40, a left padding of 12 and a horizontal scroll of 30, content x 100 becomes
// 122. _viewToContent undoes exactly this, so the two must change together.
QPointF CodeFieldRenderer::_contentToView(QPointF content) const
{
    const double vScroll = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    return QPointF(content.x() + _gutterWidth + innerPadding.left() - _effectiveHScroll(),
                   content.y() + innerPadding.top() - vScroll);
}

QPointF CodeFieldRenderer::_viewToContent(QPointF view) const
{
    const double vScroll = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    return QPointF(view.x() - _gutterWidth - innerPadding.left() + _effectiveHScroll(),
                   view.y() - innerPadding.top() + vScroll);
}

// ---------------------------------------------------------------- scroll to a line

void CodeFieldRenderer::_scrollToLine(qint64 line)
{
    if (line < 0 || line >= controller->lineCount())
        return;
    FoldRange::Ptr hiding;
    for (const auto &[start, range] : _foldRangeCache) {
        if (range && range->isFolded && range->startLine < line && line <= range->endLine) {
            hiding = range;
            break;
        }
    }
    if (!hiding) {
        _applyScrollToLine(line);
        return;
    }
    _unfoldWithChildren(*hiding);
    _publishFoldRanges();
    _relayoutAfterFold();
    if (!_lifetime)
        return;
    // The new layout exists only after the frame.
    ScrivetHost::afterFrame(_lifetime.get(), [this, line] {
        // The renderer may have been detached while the frame was pending.
        if (_attached)
            _applyScrollToLine(line);
    });
}

void CodeFieldRenderer::_applyScrollToLine(qint64 line)
{
    ScrivetController &c = *controller;
    // This request overrides a hold on automatic scrolling, jumps without animation and leaves no
    // flash.
    const bool jump = c.scrollToLineWithoutFlash;
    if ((c.autoScrollHold && !jump) || !vscrollController || !vscrollController->hasClients())
        return;
    // A pending layout runs first, because the line offset, wrapped height and scroll limit are
    // read right below.
    if (_needsLayout && _ensureLayout)
        _ensureLayout();
    if (line >= c.lineCount())
        return;
    const double lineTop = _getLineYOffset(line, _hasActiveFolds());
    const double height = lineWrap ? _getWrappedLineHeight(line) : _lineHeight;
    const double viewport = vscrollController->ruruvViewportDimension();
    double space = std::max(0.0, viewport - innerPadding.top() - innerPadding.bottom());
    if (space <= 0)
        space = viewport;
    // Centres the line: a top of 1000, a height of 20 and 400 of space give 1000 + 10 - 200 = 810,
    // kept within the scroll range.
    const double target =
        std::clamp(lineTop + height / 2 - space / 2, 0.0, vscrollController->ruruvMaxScrollExtent());
    // A target more than one viewport away is jumped to as well, but then the line still flashes.
    if (jump || std::abs(target - vscrollController->ruruvPixels()) > viewport) {
        c.scrollToLineWithoutFlash = false;
        vscrollController->jumpTo(target);
        if (jump)
            _flashLine.reset();
        else
            _flashAfterScroll(line);
        return;
    }
    vscrollController->animateTo(target, kCodeFieldCaretScrollAnimationMs, [this, line] {
        if (_attached)
            _flashAfterScroll(line);
    });
}

void CodeFieldRenderer::_flashAfterScroll(qint64 line)
{
    _flashLine = line;
    if (_startLineFlash)
        _startLineFlash();
    _markNeedsPaint();
}

void CodeFieldRenderer::_updateImeGeometry()
{
    const std::shared_ptr<TextInputConnection> connection = controller->inputConnection();
    if (!connection || !connection->attached() || !connection->isCurrent())
        return;
    if (!vscrollController || !hscrollController || !vscrollController->ruruvHasSingleClient() ||
        !hscrollController->ruruvHasSingleClient())
        return;
    const CaretInfo caret = _getCaretInfo();
    const double hScroll = _effectiveHScroll();
    const double vScroll = vscrollController->ruruvPixels();
    const bool composing = controller->imeComposition().has_value();
    // While composing, caret.x is where the composed text begins, and the caret inside it is added
    // from the last paint. With x 50, gutter 40, padding 12, no scroll and an inner caret of 18,
    // the caret is at 120 and the composed text starts at 102.
    const double top = caret.y + innerPadding.top() - vScroll;
    const double bottom = top + caret.height;
    const auto textX = [this](double v) { return v + _gutterWidth + innerPadding.left(); };
    const double caretLeft = textX(caret.x + (composing ? _imeCompositionCaretX : 0.0)) - hScroll;
    const QRectF caretRect(QPointF(caretLeft, top), QPointF(caretLeft + 2, bottom));
    QRectF composingRect = caretRect;
    if (composing) {
        const double left = textX(caret.x) - hScroll;
        const double right = left + (_imeCompositionWidth > 0 ? _imeCompositionWidth : 2.0);
        composingRect = QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    // Unchanged geometry is not sent again.
    if (_lastImeCaretRect == caretRect && _lastImeComposingRect == composingRect && _lastImeEditableSize == _size)
        return;
    _lastImeCaretRect = caretRect;
    _lastImeComposingRect = composingRect;
    _lastImeEditableSize = _size;
    connection->setEditableSizeAndTransform(_size, boxToWindow ? boxToWindow() : QTransform());
    connection->setCaretRect(caretRect);
    connection->setComposingRect(composingRect);
}

} // namespace orvane
