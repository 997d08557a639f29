/*
 * Paints the code view and tracks what has to be repainted. Changes gather in a dirty region and
 * fire the update callback, and the taker empties that region as it reads it. A paint first drops
 * stale caches and validates the fold data, then finds the visible lines and layers background,
 * marks, text, gutter and carets over each other. The visible range comes from different searches
 * depending on wrapping, folds and removed lines shown in between. Painting is not read-only: it
 * fills the text, paragraph and height caches and may request a new layout when it meets a wider
 * line.
 */
#include "scrivet/view/code_field_renderer.h"

#include "scrivet/core/scrivet_host.h"
#include "scrivet/core/scrivet_spawn.h"
#include "scrivet/highlight/syntax_highlighter.h"
#include "scrivet/view/scrivet_animation_value.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr double kCodeFieldCaretWidth = 1.5;
// Paints of more lines than this draw no indent guides.
constexpr qint64 kCodeFieldGuideMaxLines = 200;
// Pruned paragraphs freed per paint: a few milliseconds at most, and far
// more than a frame adds to the cache.
constexpr std::size_t kCodeFieldRetireBatch = 128;

// Unwrapped lines longer than this are drawn from the part that can show.
constexpr qsizetype kCodeFieldPaintWholeLineChars = 4096;

// A minified line of a hundred thousand characters shows a few hundred of
// them; drawing every glyph of it took most of each key's time. Only the
// characters under [left, right) are drawn, each token in its colour (the
// highlighter's formats carry colour, weight and slant, and the glyph runs
// keep the last two).
void codeFieldPaintVisiblePart(QPainter &painter, const QTextLayout &layout, QPointF origin, double left,
                               double right)
{
    // Reads row 0 alone, so the layout must have exactly one row; _paintText checks this before
    // calling.
    const QTextLine line = layout.lineAt(0);
    const QPointF at = origin + layout.position();
    const int size = int(layout.text().size());
    // Two characters of margin on either side keep glyphs that straddle an edge, or lean out of
    // their cell, from being cut.
    const int from = std::max(0, line.xToCursor(left - at.x()) - 2);
    const int to = std::min(size, line.xToCursor(right - at.x()) + 2);
    if (from >= to)
        return;
    // The binary search below needs ranges ordered by their end. With ranges 0-4, 4-9 and 9-12 and
    // `from` at 5, it skips the first and starts at 4-9.
    const QList<QTextLayout::FormatRange> formats = layout.formats();
    // Ranges come in text order: start at the first that reaches `from`.
    auto range = std::lower_bound(formats.cbegin(), formats.cend(), from,
                                  [](const QTextLayout::FormatRange &r, int at) { return r.start + r.length <= at; });
    const QPen kept = painter.pen();
    int drawnTo = from;
    for (; range != formats.cend() && range->start < to; ++range) {
        const int a = std::max(from, range->start);
        const int b = std::min(to, range->start + range->length);
        if (a >= b)
            continue;
        // Glyph runs hold no colour; drawGlyphRun takes it from the pen, which is why the pen
        // changes per token and is restored afterwards.
        painter.setPen(range->format.foreground().color());
        const QList<QGlyphRun> runs = line.glyphRuns(a, b - a);
        for (const QGlyphRun &run : runs)
            painter.drawGlyphRun(at, run);
        drawnTo = b;
    }
    painter.setPen(kept);
    // Text no format covers keeps the painter's pen.
    if (drawnTo < to) {
        // Draws the tail after the last range painted. With no formats at all `drawnTo` is still
        // `from`, so this draws the entire visible part.
        const QList<QGlyphRun> rest = line.glyphRuns(drawnTo, to - drawnTo);
        for (const QGlyphRun &run : rest)
            painter.drawGlyphRun(at, run);
    }
}
const QString kCodeFieldFoldMarker = QStringLiteral(" ...");

} // namespace

// ---------------------------------------------------------------- repaint bookkeeping

QRectF CodeFieldRenderer::_boxRect() const
{
    // The box sits at (0, 0), without the paint offset. Once the scroll controller has clients the
    // live context and viewport sizes win; until then the width comes from the last laid out size.
    const double width = vscrollController && vscrollController->hasClients() && context ? context().width()
                                                                                        : _size.width();
    const double height = vscrollController && vscrollController->hasClients()
                              ? vscrollController->ruruvViewportDimension()
                              : (context ? context().height() : _size.height());
    return QRectF(0, 0, width, height);
}

void CodeFieldRenderer::_notifyUpdate()
{
    if (_onUpdate)
        _onUpdate();
}

void CodeFieldRenderer::_markNeedsLayout()
{
    // Layout alone repaints nothing: each change marks what it dirtied.
    ++_stats.layoutRequests;
    _needsLayout = true;
    _notifyUpdate();
}

void CodeFieldRenderer::_markNeedsPaint()
{
    ++_stats.repaintRequests;
    // Replaces the gathered region instead of adding to it, since the smaller rectangles were
    // clipped to the box anyway.
    _dirtyRegion = QRegion(_boxRect().toAlignedRect());
    _notifyUpdate();
}

void CodeFieldRenderer::_markNeedsPaintRect(const QRectF &boxRect)
{
    ++_stats.repaintRequests;
    // Coordinates are relative to the box. Rounding goes outwards, so a rectangle from 10.3 to
    // 20.6 dirties pixels 10 to 21. The callback fires even when clipping leaves nothing.
    const QRectF clipped = boxRect.intersected(_boxRect());
    if (!clipped.isEmpty())
        _dirtyRegion += clipped.toAlignedRect();
    _notifyUpdate();
}

QRectF CodeFieldRenderer::_lineBoxRect(qint64 first, qint64 last)
{
    const qint64 lineCount = controller->lineCount();
    if (lineCount == 0)
        return QRectF();
    // `last` is clamped against the already clamped `first`, so a reversed pair shrinks to one
    // line: 5 and 2 in a document of 100 lines become 5 and 5.
    first = std::clamp<qint64>(first, 0, lineCount - 1);
    last = std::clamp<qint64>(last, first, lineCount - 1);
    const bool foldsActive = _hasActiveFolds();
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double top = innerPadding.top() + _getLineYOffset(first, foldsActive) +
                       _getVirtualRemovedVisualOffset(first) - scrollTop;
    // The bottom is the last line's top plus its own height, which under wrapping can be several
    // rows.
    const double lastHeight = lineWrap ? _getWrappedLineHeight(last) : _lineHeight;
    const double bottom = innerPadding.top() + _getLineYOffset(last, foldsActive) +
                          _getVirtualRemovedVisualOffset(last) + lastHeight - scrollTop;
    return QRectF(0, top, _boxRect().width(), std::max(0.0, bottom - top));
}

void CodeFieldRenderer::_markLinesDirty(qint64 first, qint64 last)
{
    const qint64 lineCount = controller->lineCount();
    // A line outside the document has nothing on screen to refresh.
    if (first < 0 || first >= lineCount)
        return;
    _markNeedsPaintRect(_lineBoxRect(first, std::min(last, lineCount - 1)));
}

void CodeFieldRenderer::_markLinesDirtyFrom(qint64 first)
{
    // Used when everything below a line may have moved. A line scrolled off above gives a negative
    // top, which the clipping cuts back to the box; in an empty document the null rectangle has
    // top 0, so the whole box is marked.
    const QRectF from = _lineBoxRect(first, first);
    const QRectF box = _boxRect();
    _markNeedsPaintRect(QRectF(0, from.top(), box.width(), box.bottom() - from.top()));
}

std::pair<qint64, qint64> CodeFieldRenderer::_selectionLineSpan()
{
    // Works on the remembered selection, not the controller's current one. The text may have
    // become shorter since it was stored, so both ends are clamped before the line lookup.
    const qint64 length = controller->length();
    const qint64 start = std::clamp<qint64>(_lastSelection.start(), 0, length);
    const qint64 end = std::clamp<qint64>(_lastSelection.end(), 0, length);
    return {controller->getLineAtOffset(start), controller->getLineAtOffset(end)};
}

void CodeFieldRenderer::_markCaretsDirty()
{
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double originX = _gutterWidth + innerPadding.left() - (lineWrap ? 0.0 : _effectiveHScroll());
    const auto caretRect = [&](const CaretInfo &caret) {
        // One pixel wider on each side than the painted caret, since its x can be fractional: a
        // caret at 10 paints up to 11.5 and marks 9 to 12.5.
        return QRectF(originX + caret.x - 1, innerPadding.top() + caret.y - scrollTop,
                      kCodeFieldCaretWidth + 2, caret.height);
    };
    QRectF united = caretRect(_getCaretInfo());
    const qint64 lineCount = controller->lineCount();
    for (const MultiCursorPosition &cursor : controller->multiCursors()) {
        // The inner maximum keeps the upper bound from dropping to -1 in an empty document, where
        // std::clamp would be undefined.
        const qint64 line = std::clamp<qint64>(cursor.line, 0, std::max<qint64>(lineCount - 1, 0));
        const qint64 offset = std::clamp<qint64>(controller->getLineStartOffset(line) + cursor.character, 0,
                                                 controller->length());
        _markNeedsPaintRect(caretRect(_getCaretInfoAtOffset(offset)));
    }
    _markNeedsPaintRect(united);
}

QRegion CodeFieldRenderer::takeDirtyRegion()
{
    // Reading clears the region, so a caller that takes it has to repaint it; marks made later
    // start a new one.
    QRegion region = _dirtyRegion;
    _dirtyRegion = QRegion();
    return region;
}

double CodeFieldRenderer::takeScrollShift()
{
    // Handed out once: a second call without new scrolling in between returns 0.
    const double shift = _scrollShift;
    _scrollShift = 0;
    return shift;
}

bool CodeFieldRenderer::hitTest(QPointF position) const
{
    // Tests the laid out size, which can differ from _boxRect while scroll clients are attached.
    return QRectF(QPointF(0, 0), _size).contains(position);
}

// ---------------------------------------------------------------- visible range

CodeFieldRenderer::VisibleRange CodeFieldRenderer::scanVisibleRange(double scrollTop, double viewportBottom)
{
    VisibleRange range;
    const qint64 lineCount = controller->lineCount();
    if (lineCount == 0)
        return range;
    const bool foldsActive = _hasActiveFolds();
    // Heights already measured come from the kept sums: the caches may have
    // been pruned since, and measuring again would walk the whole document.
    const auto heightOf = [&](qint64 line) {
        if (!lineWrap)
            return _lineHeight;
        // An entry counts only if it stands for exactly one line; in other cases the line is
        // measured on its own.
        if (line < _wrappedHeights.count() && _wrappedHeights.entry(quint64(line)).length == 1)
            return double(_wrappedHeights.entry(quint64(line)).height);
        return _measuredWrappedHeight(line);
    };
    const auto hidden = [&](qint64 line) { return foldsActive && _foldedLineSet.contains(line); };
    // The tops come from the kept sums, so the scan does not walk from line 0.
    qint64 first = 0;
    double top = 0;
    bool found = false;
    if (lineWrap) {
        const qint64 line = _wrappedLineAtY(scrollTop);
        if (line >= 0) {
            first = line;
            top = _getLineYOffset(first, foldsActive);
            // Stays false when even the line returned ends above the scroll position, which is the
            // case handled after this search.
            found = top + heightOf(first) > scrollTop;
        }
    } else {
        for (qint64 line = 0; line < lineCount; ++line) {
            if (hidden(line))
                continue;
            if (top + heightOf(line) > scrollTop) {
                first = line;
                found = true;
                break;
            }
            top += heightOf(line);
        }
    }
    if (!found && lineWrap && first == lineCount - 1) {
        // Scrolled past the last line (the height is an estimate until every
        // line was measured): only the last line is in reach, and painting
        // from line 0 would lay out the whole document off screen.
        range.first = first;
        range.last = first;
        range.top = top;
        return range;
    }
    if (!found) {
        first = 0;
        top = 0;
    }
    range.first = first;
    range.top = top;
    // Holds when the document ends before the bottom of the view.
    range.last = lineCount - 1;
    double y = top;
    for (qint64 line = first; line < lineCount; ++line) {
        if (hidden(line))
            continue;
        y += heightOf(line);
        if (y >= viewportBottom) {
            range.last = line;
            break;
        }
    }
    return range;
}

// The wrapped scan counts only the document's own lines, not the removed
// lines shown between them.
qint64 CodeFieldRenderer::_wrappedLineAtY(double y)
{
    // Returns the line that covers `y`, or the last line when `y` lies below them all, and -1 only
    // for an empty document.
    const qint64 n = controller->lineCount();
    if (n == 0)
        return -1;
    const bool foldsActive = _hasActiveFolds();
    const qint64 measured = std::min(_wrappedMeasuredPrefix, n);
    // Beyond the measured lines the walk measures as it goes, once: what it
    // measured answers every later frame from the sums.
    if (measured < n && (measured == 0 || y >= _wrappedTop(measured, foldsActive))) {
        double top = _wrappedTop(measured, foldsActive);
        for (qint64 line = measured; line < n; ++line) {
            if (!(foldsActive && _foldedLineSet.contains(line)))
                top += _measuredWrappedHeight(line);
            _wrappedMeasuredPrefix = std::max(_wrappedMeasuredPrefix, line + 1);
            if (y < top && !(foldsActive && _foldedLineSet.contains(line)))
                return line;
        }
        return n - 1;
    }
    qint64 lo = 0;
    qint64 hi = std::max<qint64>(measured - 1, 0);
    while (lo < hi) {
        const qint64 mid = (lo + hi) / 2;
        if (y < _wrappedTop(mid + 1, foldsActive))
            hi = mid;
        else
            lo = mid + 1;
    }
    // The search can stop on a hidden line, so step on to the next one shown, at most to the end
    // of the document.
    while (lo < n - 1 && foldsActive && _foldedLineSet.contains(lo))
        ++lo;
    return lo;
}

CodeFieldRenderer::VisibleRange CodeFieldRenderer::visibleRange()
{
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double viewport = vscrollController && vscrollController->hasClients()
                                ? vscrollController->ruruvViewportDimension()
                                : _boxRect().height();
    const double viewportBottom = scrollTop + viewport;
    const qint64 lineCount = controller->lineCount();
    VisibleRange range;
    // The default range is returned for an empty document; paint compares `last` with `first`
    // before using it.
    if (lineCount == 0)
        return range;
    const bool foldsActive = _hasActiveFolds();
    if (lineWrap)
        return scanVisibleRange(scrollTop, viewportBottom);
    if (foldsActive) {
        qint64 lo = 0;
        qint64 hi = lineCount - 1;
        while (lo < hi) {
            const qint64 mid = (lo + hi) / 2;
            const double bottom = double(mid + 1 - _hiddenLinesBefore(mid + 1)) * _lineHeight;
            if (bottom > scrollTop)
                hi = mid;
            else
                lo = mid + 1;
        }
        while (lo < lineCount - 1 && _foldedLineSet.contains(lo))
            ++lo;
        range.first = std::clamp<qint64>(lo, 0, lineCount - 1);
        range.top = _getLineYOffset(range.first, true);
        qint64 a = range.first;
        qint64 b = lineCount - 1;
        while (a < b) {
            // Rounds up because the branch below sets `a = mid`. Rounding down with a = 4 and b =
            // 5 would give 4 again and loop forever.
            const qint64 mid = (a + b + 1) / 2;
            if (_getLineYOffset(mid, true) < viewportBottom)
                a = mid;
            else
                b = mid - 1;
        }
        // The last line may be a hidden one; the painting loops skip those themselves.
        range.last = std::clamp<qint64>(a, 0, lineCount - 1);
        return range;
    }
    if (_virtualRemovedLineCount == 0) {
        const ViewportFrame frame = _layoutMap->buildViewportFrame(scrollTop, viewportBottom, _lineHeight);
        range.first = frame.firstLine;
        range.last = frame.lastLine;
        range.top = frame.top;
        qint64 i = 0;
        // The summaries are taken as consecutive lines starting at `firstLine`, and their heights
        // are cached under those numbers.
        for (const LineSummary &summary : *frame.lines)
            _lineHeightCache.insert(range.first + i++, double(summary.height));
        return range;
    }
    range.first = std::clamp<qint64>(_findVisibleLineByYPosition(scrollTop), 0, lineCount - 1);
    range.last = std::clamp<qint64>(_findVisibleLineByYPosition(viewportBottom), 0, lineCount - 1);
    // Leaves out the removed lines shown above, because the painting code adds their offset per
    // line; counting them here would shift the text twice.
    range.top = double(range.first) * _lineHeight;
    return range;
}

// ---------------------------------------------------------------- paint

void CodeFieldRenderer::paint(QPainter &painter, QPointF offset, const QRegion &region)
{
    // The lists describe the latest paint alone, so they are emptied before anything is drawn.
    _stats.paintedLines.clear();
    _stats.paintedCarets.clear();
    _stats.paintedFoldMarkers.clear();
    _stats.paintedGuides.clear();
    _stats.paintedRulers.clear();
    _stats.paintedBracketBoxes.clear();
    _paintedScrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    // Has to come before anything reads the caches, or lines of an older document version could be
    // painted.
    _checkDocumentVersionAndClearCache();
    // An empty region asks for the whole box. The region is relative to the box, so it is moved by
    // `offset` before it clips the painter.
    const QRegion clip = region.isEmpty() ? QRegion(_boxRect().toAlignedRect()) : region;
    const auto root = _config.editorTheme.constFind(QStringLiteral("root"));
    const QColor background = root != _config.editorTheme.cend() && root->background ? *root->background
                                                                                     : QColor(Qt::white);
    painter.save();
    painter.setClipRegion(clip.translated(offset.toPoint()));
    for (const QRect &rect : clip)
        painter.fillRect(QRectF(rect).translated(offset), background);
    // _hasFoldedLines and the folded line set are read from here on, so they must be brought up to
    // date first.
    _ensureFoldedLineCacheValid();
    const bool foldsActive = _hasFoldedLines;
    const VisibleRange range = visibleRange();
    _pruneViewportCaches(range.first, range.last);
    if (range.last >= range.first) {
        ScrivetController *source = controller;
        // The callback captures the controller, not the renderer, so the controller has to outlive
        // any call the highlighter makes through it.
        scrivetSpawn(_syntaxHighlighter->preHighlightLines(
                         range.first, range.last, [source](qint64 line) { return source->getLineText(line); }),
                     QStringLiteral("editor pre-highlight"));
    }
    _paintMarksBelowText(painter, offset, range, foldsActive);
    // The difference is one less than the number of lines: 0 to 199 is 200 lines and still gets
    // guides, 0 to 200 does not.
    if (_config.enableGuideLines && range.last >= range.first && range.last - range.first < kCodeFieldGuideMaxLines)
        _drawIndentGuides(painter, offset, range.first, range.last, foldsActive, _textColor);
    if (!columnRulerColumns.isEmpty())
        _drawColumnRulers(painter, offset, _textColor);
    _paintText(painter, offset, range, foldsActive, clip);
    if (_virtualRemovedLineCount > 0)
        _drawVirtualRemovedLines(painter, offset, _hasActiveFolds());
    // Drawn after the text, so the gutter goes over long lines that horizontal scrolling has moved
    // under it.
    if (enableGutter && _gutterStyle) {
        const double top = vscrollController ? vscrollController->ruruvPixels() : 0.0;
        _drawGutter(painter, offset, controller->lineCount(), top, top + _boxRect().height(), clip);
    }
    if (focusNode && focusNode())
        _drawBracketHighlight(painter, offset, range.first, range.last, foldsActive, _textColor);
    _drawImeComposition(painter, offset, foldsActive);
    _paintCarets(painter, offset, clip, range);
    painter.restore();
    _updateImeGeometry();
    // Takes from the end, so the entries that stay need not move. With 300 retired and none added,
    // three paints free 128, 128 and 44.
    const std::size_t release = std::min(_retiredParagraphs.size(), kCodeFieldRetireBatch);
    _retiredParagraphs.erase(_retiredParagraphs.end() - std::ptrdiff_t(release), _retiredParagraphs.end());
}

void CodeFieldRenderer::_paintText(QPainter &painter, QPointF offset, const VisibleRange &range, bool foldsActive,
                                   const QRegion &region)
{
    ScrivetController &c = *controller;
    const qint64 lineCount = c.lineCount();
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double originX = offset.x() + _gutterWidth + innerPadding.left() - (lineWrap ? 0.0 : _effectiveHScroll());
    const std::optional<qint64> bufferedLine = c.bufferedLineIndex();
    const double boxWidth = _boxRect().width();
    double y = range.top;
    for (qint64 line = range.first; line <= range.last && line < lineCount; ++line) {
        if (foldsActive && _foldedLineSet.contains(line))
            continue;
        const double advance = lineWrap ? _getWrappedLineHeight(line) : _lineHeight;
        // Leaves out `offset.y()` because `region` is relative to the box; the drawing calls add
        // it.
        const double top = innerPadding.top() + y + _getVirtualRemovedVisualOffset(line) - scrollTop;
        // Advances before the region test, since skipped lines still take up their height.
        y += advance;
        // A pixel in from each edge: a neighbour's dirty rows, rounded
        // out to whole pixels, do not repaint this line.
        if (!region.intersects(QRectF(0, top + 1, boxWidth, std::max(0.0, advance - 2)).toAlignedRect()))
            continue;
        Paragraph paragraph;
        if (bufferedLine && *bufferedLine == line) {
            // Typed ahead of the rope: shown from the buffer, never cached.
            paragraph = _buildHighlightedParagraph(line, c.bufferedLineText(), _paragraphWidth());
        } else {
            auto text = _lineTextCache.constFind(line);
            if (text == _lineTextCache.cend())
                text = _lineTextCache.insert(line, c.getLineText(line));
            const auto cached = _paragraphCache.constFind(line);
            if (cached != _paragraphCache.cend()) {
                paragraph = *cached;
            } else {
                paragraph = _buildHighlightedParagraph(line, *text, _paragraphWidth());
                _paragraphCache.insert(line, paragraph);
                // The true row count replaces any estimate for this line. An empty layout still
                // counts as one row, so the line keeps a height.
                if (lineWrap)
                    _storeLineHeight(line, std::max(1, paragraph->lineCount()) * _lineHeight);
            }
            // Painted lines count towards the content width, so a line
            // longer than any measured one is never cut off.
            if (!lineWrap && paragraph->lineCount() > 0) {
                const double width = paragraph->lineAt(0).naturalTextWidth();
                if (width > _maxLineWidth) {
                    // The width only grows here. The layout is requested from within the paint by
                    // flag and callback, and the next paint at this width does not ask again.
                    _maxLineWidth = width;
                    _needsLayout = true;
                    _notifyUpdate();
                }
            }
        }
        // Only a single unwrapped row qualifies for partial drawing. QRect::right() is the last
        // pixel inside, so one is added to get an exclusive edge: a region of 800 pixels from 0
        // has right 799 and passes 800.
        if (!lineWrap && paragraph->lineCount() == 1 && paragraph->text().size() > kCodeFieldPaintWholeLineChars) {
            const QRect dirty = region.boundingRect();
            codeFieldPaintVisiblePart(painter, *paragraph, QPointF(originX, offset.y() + top), dirty.left(),
                                      dirty.right() + 1);
        } else {
            paragraph->draw(&painter, QPointF(originX, offset.y() + top));
        }
        _stats.paintedLines.append(line);
        if (enableFolding) {
            // A folded range that ends on its own start line hides nothing and gets no marker.
            const FoldRange::Ptr fold = _getOrComputeFoldRange(line);
            if (fold && fold->endLine > fold->startLine && fold->isFolded) {
                const Paragraph marker = _buildParagraph(kCodeFieldFoldMarker);
                double width = 0;
                // The marker starts where the widest row ends, level with the first row.
                for (int i = 0; i < paragraph->lineCount(); ++i)
                    width = std::max(width, paragraph->lineAt(i).naturalTextWidth());
                marker->draw(&painter, QPointF(originX + width, offset.y() + top));
                _stats.paintedFoldMarkers.append(line);
            }
        }
    }
}

void CodeFieldRenderer::_paintCarets(QPainter &painter, QPointF offset, const QRegion &region,
                                     const VisibleRange &range)
{
    if (!focusNode || !focusNode())
        return;
    // The caret shows only in the upper half of the blink value; without a blink controller it
    // stays on.
    if (caretBlinkController && caretBlinkController->value() <= 0.5)
        return;
    if (controller->imeComposition())
        return;
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double originX = offset.x() + _gutterWidth + innerPadding.left() - (lineWrap ? 0.0 : _effectiveHScroll());
    // Under wrapping, a caret on a line outside the painted lines cannot meet
    // the region, and placing it would measure every line above it.
    const auto onPaintedLine = [&](qint64 offsetInDoc) {
        if (!lineWrap)
            return true;
        const qint64 line = controller->getLineAtOffset(std::clamp<qint64>(offsetInDoc, 0, controller->length()));
        return line >= range.first && line <= range.last;
    };
    const auto draw = [&](const CaretInfo &caret) {
        const QRectF rect(originX + caret.x, offset.y() + innerPadding.top() + caret.y - scrollTop,
                          kCodeFieldCaretWidth, caret.height);
        // The rectangle includes the paint offset, the region does not, so the offset is taken off
        // for the test.
        if (!region.intersects(rect.translated(-offset).toAlignedRect()))
            return;
        painter.fillRect(rect, _caretPainter);
        _stats.paintedCarets.append(rect);
    };
    if (onPaintedLine(controller->selection().extentOffset))
        draw(_getCaretInfo());
    const qint64 lineCount = controller->lineCount();
    for (const MultiCursorPosition &cursor : controller->multiCursors()) {
        // The same clamps as in _markCaretsDirty. The two must agree, or a caret could be painted
        // outside the rectangle marked for it and leave traces when it moves.
        const qint64 line = std::clamp<qint64>(cursor.line, 0, std::max<qint64>(lineCount - 1, 0));
        const qint64 offsetInDoc = std::clamp<qint64>(controller->getLineStartOffset(line) + cursor.character, 0,
                                                      controller->length());
        if (onPaintedLine(offsetInDoc))
            draw(_getCaretInfoAtOffset(offsetInDoc));
    }
}

} // namespace orvane
