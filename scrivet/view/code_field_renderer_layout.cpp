/*
 * Works out where lines sit: it shapes paragraphs, measures widths and heights, turns lines into
 * vertical positions and back, and places the caret. performLayout fixes the wrap width and
 * content size, and the paragraph code reads that width. Results are kept in caches keyed by line,
 * offset or text, while _wrappedHeights keeps running sums of wrapped heights that are filled from
 * the top down as positions are asked for. Fold data is rebuilt on demand behind a dirty flag, so
 * code reading the fold containers directly must first call _ensureFoldedLineCacheValid.
 */
#include "scrivet/view/code_field_renderer.h"

#include "scrivet/core/scrivet_host.h"
#include "scrivet/highlight/syntax_highlighter.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Up to this many lines a wrapped document is measured in full; above it the height is estimated
// from a sample.
constexpr qint64 kCodeFieldExactWrapLines = 512;
constexpr qint64 kCodeFieldHeightSamples = 64;
constexpr qint64 kCodeFieldWrapWidthMs = 150;
constexpr double kCodeFieldMinWrapWidth = 100;
constexpr qsizetype kCodeFieldPruneThreshold = 3000;
constexpr qint64 kCodeFieldPruneMargin = 400;
constexpr qint64 kCodeFieldWidthMargin = 50;

QString codeFieldYOffsetKey(qint64 line, bool foldAware)
{
    return QString::number(line) + (foldAware ? QStringLiteral("_true") : QStringLiteral("_false"));
}

} // namespace

// ---------------------------------------------------------------- paragraphs

std::optional<qreal> CodeFieldRenderer::_paragraphWidth() const
{
    // performLayout sets the wrap width to infinity while wrapping is off, so a finite value means
    // that a real width has been chosen.
    if (lineWrap && std::isfinite(_wrapWidth))
        return _wrapWidth;
    return std::nullopt;
}

// Lays text out in _uiFont without highlighting; _getLineWidth uses it to measure. No width means
// one unbroken row.
CodeFieldRenderer::Paragraph CodeFieldRenderer::_buildParagraph(const QString &text, std::optional<qreal> width) const
{
    auto layout = std::make_shared<QTextLayout>(text.isEmpty() ? QStringLiteral(" ") : text, _uiFont);
    QTextOption option = _paragraphStyle;
    if (!width)
        option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width.value_or(1e9));
        line.setPosition(QPointF(0, y));
        // Rows advance by the editor's line height, not by the font's own height.
        y += _lineHeight;
    }
    layout->endLayout();
    return layout;
}

CodeFieldRenderer::Paragraph CodeFieldRenderer::_buildHighlightedParagraph(qint64 line, const QString &text,
                                                                           std::optional<qreal> width)
{
    // The span is asked for first so the highlighter's caches fill as they
    // would without the memo; the build below finds it cached.
    const HighlightSpanPtr span = _syntaxHighlighter->getLineSpan(line, text);
    // An absent width is part of the shape, so an unwrapped paragraph isn't mistaken for a wrapped
    // one with the same text.
    const CodeFieldParagraphMemo::Shape shape{_config.textStyle.fontFamily, _fontSize, _lineHeight,
                                              width ? std::optional<double>(*width) : std::nullopt};
    if (Paragraph kept = _paragraphMemo.find(shape, text, span))
        return kept;
    std::unique_ptr<QTextLayout> layout = _syntaxHighlighter->buildHighlightedParagraph(
        line, text, _paragraphStyle, _config.textStyle.fontFamily, width, _fontSize);
    // Rows sit one editor line height apart, whatever the font reports, so
    // wrapped and unwrapped lines share one grid.
    for (int i = 0; i < layout->lineCount(); ++i)
        layout->lineAt(i).setPosition(QPointF(0, double(i) * _lineHeight));
    ++_stats.shapedParagraphs;
    // Ownership moves from the unique pointer to the shared Paragraph, which the memo and the line
    // caches can then hold together.
    Paragraph paragraph(layout.release());
    _paragraphMemo.insert(text, span, paragraph);
    return paragraph;
}

// ---------------------------------------------------------------- widths and heights

double CodeFieldRenderer::_getLineWidth(qint64 line)
{
    // A cached width is used only while the text stored for the line equals the controller's
    // current text.
    const QString text = controller->getLineText(line);
    const auto cachedText = _lineTextCache.constFind(line);
    const auto cachedWidth = _lineWidthCache.constFind(line);
    if (cachedText != _lineTextCache.cend() && *cachedText == text && cachedWidth != _lineWidthCache.cend())
        return *cachedWidth;
    const Paragraph paragraph = _buildParagraph(text);
    // The row was given a width of 1e9, so the natural width is what tells how far the text
    // reaches.
    const double width = paragraph->lineCount() > 0 ? paragraph->lineAt(0).naturalTextWidth() : 0.0;
    _lineTextCache.insert(line, text);
    _lineWidthCache.insert(line, width);
    return width;
}

// Returns the cached height without comparing text, so whoever changes a line must drop its entry.
// On a miss it shapes the line and stores paragraph, text and height together; caret code later
// compares that text before reusing the paragraph. Three rows of 20 give 60.
double CodeFieldRenderer::_getWrappedLineHeight(qint64 line)
{
    const auto cached = _lineHeightCache.constFind(line);
    if (cached != _lineHeightCache.cend())
        return *cached;
    const QString text = controller->getLineText(line);
    const Paragraph paragraph = _buildHighlightedParagraph(line, text, _paragraphWidth());
    const double height = std::max(1, paragraph->lineCount()) * _lineHeight;
    _paragraphCache.insert(line, paragraph);
    _lineTextCache.insert(line, text);
    _storeLineHeight(line, height);
    return height;
}

void CodeFieldRenderer::_storeLineHeight(qint64 line, double height)
{
    _lineHeightCache.insert(line, height);
    if (!lineWrap || line < 0 || line >= _wrappedHeights.count())
        return;
    // The entry's length serves as a mark: 1 for a measured line, 0 for one that still has a
    // placeholder height.
    _wrappedHeights.updateLine(quint64(line), 1, float(height), false);
}

void CodeFieldRenderer::_forgetWrappedHeight(qint64 line)
{
    if (line < 0 || line >= _wrappedHeights.count())
        return;
    _wrappedHeights.updateLine(quint64(line), 0, float(_lineHeight), false);
    _wrappedMeasuredPrefix = std::min(_wrappedMeasuredPrefix, line);
}

// Must run whenever the wrap width changes, since the old sums belong to the old width. Each line
// starts as one unmeasured row.
void CodeFieldRenderer::_resetWrappedHeights()
{
    const qint64 lineCount = controller->lineCount();
    _wrappedHeights.assign(std::vector<LayoutMap::Entry>(size_t(std::max<qint64>(lineCount, 0)),
                                                         LayoutMap::Entry{0, float(_lineHeight), false}));
    _wrappedMeasuredPrefix = 0;
}

// Measures every line before endLine that has no height yet, once per wrap
// width: afterwards the sums answer line tops without walking the lines.
void CodeFieldRenderer::_ensureWrappedMeasured(qint64 endLine)
{
    // The end is exclusive and capped at the number of entries, so asking for the line after the
    // last measures the whole document.
    endLine = std::min<qint64>(endLine, _wrappedHeights.count());
    while (_wrappedMeasuredPrefix < endLine) {
        const qint64 line = _wrappedMeasuredPrefix;
        _measuredWrappedHeight(line);
        ++_wrappedMeasuredPrefix;
    }
}

double CodeFieldRenderer::_measuredWrappedHeight(qint64 line)
{
    // A height cached before the sums were reset is measured again, so the
    // two never disagree.
    if (line >= 0 && line < _wrappedHeights.count() && _wrappedHeights.entry(quint64(line)).length == 0)
        _lineHeightCache.remove(line);
    return _getWrappedLineHeight(line);
}

double CodeFieldRenderer::_hiddenWrappedHeightBefore(qint64 line)
{
    double hidden = 0;
    for (const auto &[from, to] : _hiddenRuns) {
        if (from >= line)
            break;
        const qint64 end = std::min(to, line - 1);
        hidden += _wrappedHeights.topOf(quint64(end + 1)) - _wrappedHeights.topOf(quint64(from));
    }
    return hidden;
}

// Gives the summed height of the lines above this one, leaving out hidden lines when foldAware is
// set. Everything above is measured first, as placeholder heights would shift the result.
double CodeFieldRenderer::_wrappedTop(qint64 line, bool foldAware)
{
    _ensureWrappedMeasured(line);
    if (foldAware)
        _ensureFoldedLineCacheValid();
    double top = _wrappedHeights.topOf(quint64(std::max<qint64>(line, 0)));
    if (foldAware)
        top -= _hiddenWrappedHeightBefore(line);
    return top;
}

double CodeFieldRenderer::_estimateWrappedHeight(qint64 count)
{
    if (count < 1)
        return 0;
    const qint64 samples = std::min(count, kCodeFieldHeightSamples);
    const qint64 step = std::clamp<qint64>((count + samples - 1) / samples, 1, count);
    const qint64 lineCount = controller->lineCount();
    const bool anyHidden = _hasActiveFolds();
    double sum = 0;
    qint64 measured = 0;
    for (qint64 line = 0; line < lineCount && measured < samples; line += step) {
        if (anyHidden && _isLineFolded(line))
            continue;
        sum += _getWrappedLineHeight(line);
        ++measured;
    }
    // If every line tried was folded there is no mean to use, so one row per line stands in.
    if (measured == 0)
        return double(count) * _lineHeight;
    return sum / double(measured) * double(count);
}

// ---------------------------------------------------------------- folded lines

void CodeFieldRenderer::_ensureFoldedLineCacheValid()
{
    if (_foldedLineCacheDirty)
        _rebuildFoldedLineCache();
}

// Derives three views of the same hidden lines: a set for membership, a sorted list for counting
// and runs for summing wrapped heights. They must change together, and the dirty flag is cleared
// once all are ready.
void CodeFieldRenderer::_rebuildFoldedLineCache()
{
    const qint64 lineCount = controller->lineCount();
    _foldedLineSet.clear();
    _sortedFoldedLines.clear();
    _hiddenRuns.clear();
    _hasFoldedLines = false;
    for (const auto &[start, range] : _foldRangeCache) {
        if (!range || !range->isFolded)
            continue;
        _hasFoldedLines = true;
        // The first line of a fold stays visible: a folded range from 3 to 6 hides 4, 5 and 6. The
        // set absorbs lines covered by nested folds, and the cap drops lines past the document's
        // end.
        for (qint64 line = range->startLine + 1; line <= std::min(range->endLine, lineCount - 1); ++line)
            _foldedLineSet.insert(line);
    }
    _sortedFoldedLines.assign(_foldedLineSet.cbegin(), _foldedLineSet.cend());
    std::sort(_sortedFoldedLines.begin(), _sortedFoldedLines.end());
    // Joins neighbours into inclusive runs, so 4, 5, 6, 9 become (4, 6) and (9, 9). This works
    // because the list is already sorted.
    for (const qint64 line : _sortedFoldedLines) {
        if (!_hiddenRuns.empty() && _hiddenRuns.back().second + 1 == line)
            _hiddenRuns.back().second = line;
        else
            _hiddenRuns.emplace_back(line, line);
    }
    _foldedLineCacheDirty = false;
}

bool CodeFieldRenderer::_isLineFolded(qint64 line)
{
    _ensureFoldedLineCacheValid();
    return _foldedLineSet.contains(line);
}

bool CodeFieldRenderer::_hasActiveFolds()
{
    _ensureFoldedLineCacheValid();
    return _hasFoldedLines;
}

qint64 CodeFieldRenderer::_hiddenLinesBefore(qint64 line)
{
    _ensureFoldedLineCacheValid();
    return std::lower_bound(_sortedFoldedLines.cbegin(), _sortedFoldedLines.cend(), line) -
           _sortedFoldedLines.cbegin();
}

// ---------------------------------------------------------------- layout

void CodeFieldRenderer::performLayout()
{
    // Sets _size from the text height, padding and virtual lines. Caches of vanished lines go
    // first, so the measuring below can't pick up their entries.
    ScrivetController &c = *controller;
    const qint64 lineCount = c.lineCount();
    QSizeF view = context ? context() : QSizeF(800, 600);
    if (!std::isfinite(view.width()) || !std::isfinite(view.height()))
        view = QSizeF(800, 600);
    if (lineCount != _lineCount) {
        qint64 maxKey = 0;
        for (auto it = _lineTextCache.cbegin(); it != _lineTextCache.cend(); ++it)
            maxKey = std::max(maxKey, it.key());
        for (qint64 line = lineCount; line <= maxKey; ++line) {
            _lineWidthCache.remove(line);
            _lineTextCache.remove(line);
            _lineHeightCache.remove(line);
        }
    }
    double height = 0;
    if (_layoutDeferred && _hasContentMetrics) {
        // A deferred layout reuses the last text height and adds padding and virtual rows anew. It
        // needs one full layout before it.
        height = _contentHeight + innerPadding.top() + _virtualRemovedExtraHeight();
    } else {
        _ensureFoldedLineCacheValid();
        const bool foldsActive = _hasFoldedLines;
        if (lineWrap) {
            // A view of 800 with a gutter of 60 and side paddings of 10 leaves 720 for text; a
            // very narrow view still gets 100.
            const double wrapWidth = std::max(kCodeFieldMinWrapWidth, view.width() - _gutterWidth -
                                                                          innerPadding.left() - innerPadding.right());
            if (!std::isfinite(_wrapWidth)) {
                // With no finite width yet there is nothing to keep showing, so the first width
                // applies at once.
                _wrapWidth = wrapWidth;
                _resetWrappedHeights();
            } else if (std::abs(_wrapWidth - wrapWidth) > 1) {
                // A later change of more than 1 waits 150 ms, and each further change restarts the
                // wait. Until then lines keep the old width, so dragging a window edge doesn't
                // wrap the text anew at each step.
                _pendingWrapWidth = wrapWidth;
                _wrapWidthTimer.cancel();
                _wrapWidthTimer = ScrivetHost::clock().singleShot(kCodeFieldWrapWidthMs, _lifetime.get(), [this] {
                    _wrapWidth = _pendingWrapWidth;
                    // These caches hold positions or shapes from the old wrapping. They are
                    // emptied, and the sums reset, before a layout is requested, so that layout
                    // measures with the new width.
                    _paragraphCache.clear();
                    _lineHeightCache.clear();
                    _bracketMatchCache.clear();
                    _indentGuideCache.clear();
                    _lineYOffsetCache.clear();
                    _caretInfoCache.clear();
                    _indentLevelCache.clear();
                    _resetWrappedHeights();
                    _markNeedsLayout();
                    _markNeedsPaint();
                });
            }
            if (foldsActive) {
                const qint64 visibleCount = std::clamp<qint64>(lineCount - _hiddenLinesBefore(lineCount), 0,
                                                               lineCount);
                if (lineCount <= kCodeFieldExactWrapLines) {
                    for (qint64 line = 0; line < lineCount; ++line)
                        if (!_foldedLineSet.contains(line))
                            height += _getWrappedLineHeight(line);
                } else {
                    height = _estimateWrappedHeight(visibleCount);
                }
            } else if (_hasContentMetrics && _contentHeightExact && lineCount == _laidOutLineCount &&
                       _lineHeightCache.size() >= lineCount) {
                // The last total stands while the line count is unchanged and the cache holds at
                // least as many heights as there are lines.
                height = _contentHeight;
            } else if (lineCount <= kCodeFieldExactWrapLines) {
                for (qint64 line = 0; line < lineCount; ++line)
                    height += _getWrappedLineHeight(line);
            } else {
                height = _estimateWrappedHeight(lineCount);
            }
        } else {
            // Besides turning wrapping off for paragraphs, infinity makes a later switch back to
            // wrapping take its width at once.
            _wrapWidth = std::numeric_limits<double>::infinity();
            const qint64 visibleCount = foldsActive ? lineCount - _hiddenLinesBefore(lineCount) : lineCount;
            height = _lineHeight * double(visibleCount);
            if (_maxLineWidth == 0 && lineCount >= 1) {
                const bool client = vscrollController && vscrollController->hasClients();
                const double top = client ? vscrollController->ruruvPixels() : 0.0;
                const double viewport = client ? vscrollController->ruruvViewportDimension() : view.height();
                const qint64 first = std::clamp<qint64>(qint64(std::floor(top / _lineHeight)), 0, lineCount - 1);
                const qint64 last = std::clamp<qint64>(qint64(std::ceil((top + viewport) / _lineHeight)), 0,
                                                       lineCount - 1);
                const qint64 from = std::clamp<qint64>(first - kCodeFieldWidthMargin, 0, lineCount - 1);
                const qint64 to = std::clamp<qint64>(last + kCodeFieldWidthMargin, 0, lineCount - 1);
                for (qint64 line = from; line <= to; ++line)
                    _maxLineWidth = std::max(_maxLineWidth, _getLineWidth(line));
            }
        }
        // Stored without padding or virtual rows, because the deferred branch adds those itself.
        _contentHeight = height;
        _hasContentMetrics = true;
        _contentHeightExact = true;
        _laidOutLineCount = lineCount;
        height = height + innerPadding.top() + _totalVirtualExtraHeight();
    }
    height = std::max(height, view.height());
    double width = 0;
    if (lineWrap)
        width = view.width();
    else
        width = std::max(_maxLineWidth + innerPadding.left() + _gutterWidth, view.width());
    _size = QSizeF(width + innerPadding.right(), height + innerPadding.bottom());
    _needsLayout = false;
}

// ---------------------------------------------------------------- line tops

double CodeFieldRenderer::_getLineYOffset(qint64 line, bool foldAware)
{
    // Tops leave out padding, scrolling and removed blocks, which callers add. Cached values
    // aren't checked against folds or heights, so the cache must be emptied when either changes.
    const QString key = codeFieldYOffsetKey(line, foldAware);
    const auto cached = _lineYOffsetCache.constFind(key);
    if (cached != _lineYOffsetCache.cend())
        return *cached;
    double top = 0;
    if (lineWrap)
        top = _wrappedTop(line, foldAware);
    else if (!foldAware)
        top = double(line) * _lineHeight;
    else
        top = double(line - _hiddenLinesBefore(line)) * _lineHeight;
    _lineYOffsetCache.insert(key, top);
    return top;
}

qint64 CodeFieldRenderer::_removedLinesBefore(qint64 line) const
{
    qint64 lines = 0;
    for (const VirtualRemovedBlock &block : controller->virtualRemovedBlocks()) {
        if (block.afterLine >= line)
            break;
        lines += block.content.count(QLatin1Char('\n')) + 1;
    }
    return lines;
}

double CodeFieldRenderer::_getVirtualRemovedVisualOffset(qint64 line) const
{
    if (_virtualRemovedLineCount < 1)
        return 0;
    return double(_removedLinesBefore(line)) * _lineHeight;
}

// Turns a vertical position, measured from the top of the text, into a line. Positions above the
// text give the first line and positions below it the last, even if that last line is hidden.
qint64 CodeFieldRenderer::_findVisibleLineByYPosition(double y)
{
    const qint64 n = controller->lineCount();
    if (n == 0)
        return 0;
    _ensureFoldedLineCacheValid();
    const bool foldsActive = _hasFoldedLines;
    const bool removedActive = _virtualRemovedLineCount > 0;
    if (!lineWrap && !foldsActive && !removedActive)
        return std::clamp<qint64>(qint64(std::floor(y / _lineHeight)), 0, n - 1);
    if (!lineWrap && foldsActive) {
        qint64 lo = 0;
        qint64 hi = n - 1;
        while (lo < hi) {
            const qint64 mid = (lo + hi) / 2;
            const qint64 next = mid + 1;
            const double top = double(next - _hiddenLinesBefore(next)) * _lineHeight;
            if (y < top)
                hi = mid;
            else
                lo = next;
        }
        while (lo < n - 1 && _foldedLineSet.contains(lo))
            ++lo;
        return std::clamp<qint64>(lo, 0, n - 1);
    }
    // The bottom of line j counted with the removed-line blocks above it; the
    // first line whose bottom lies below y holds y, a block's height maps to
    // the line after it.
    const auto bottomOf = [&](qint64 j) {
        const double top = lineWrap ? _wrappedTop(j + 1, true) : double(j + 1 - _hiddenLinesBefore(j + 1)) * _lineHeight;
        return top + double(_removedLinesBefore(j)) * _lineHeight;
    };
    if (lineWrap) {
        // Beyond the measured lines, walk on and measure as the walk goes.
        const qint64 measured = std::min(_wrappedMeasuredPrefix, n);
        if (measured < n && (measured == 0 || y >= bottomOf(measured - 1))) {
            // Each bottomOf(j) measures through line j and no further, so this walk leaves the
            // lines below its answer unmeasured.
            for (qint64 j = std::max<qint64>(measured - 1, 0); j < n; ++j)
                if (!_foldedLineSet.contains(j) && y < bottomOf(j))
                    return j;
            return n - 1;
        }
    }
    qint64 lo = 0;
    qint64 hi = n - 1;
    while (lo < hi) {
        const qint64 mid = (lo + hi) / 2;
        if (y < bottomOf(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo == n - 1 && y >= bottomOf(lo))
        return n - 1;
    while (lo < n - 1 && _foldedLineSet.contains(lo))
        ++lo;
    return std::clamp<qint64>(lo, 0, n - 1);
}

double CodeFieldRenderer::_effectiveHScroll() const
{
    return hscrollController ? hscrollController->ruruvPixels() : 0.0;
}

void CodeFieldRenderer::_pruneViewportCaches(qint64 first, qint64 last)
{
    const qint64 from = std::max<qint64>(first - kCodeFieldPruneMargin, 0);
    const qint64 to = std::min<qint64>(last + kCodeFieldPruneMargin, controller->lineCount() - 1);
    const auto prune = [from, to](auto &cache) {
        if (cache.size() <= kCodeFieldPruneThreshold)
            return;
        cache.removeIf([from, to](const auto &entry) { return entry.key() < from || entry.key() > to; });
    };
    prune(_lineTextCache);
    prune(_lineWidthCache);
    prune(_lineHeightCache);
    if (_paragraphCache.size() > kCodeFieldPruneThreshold) {
        for (auto it = _paragraphCache.begin(); it != _paragraphCache.end();) {
            if (it.key() < from || it.key() > to) {
                // The paragraph moves to the retired list instead of being released here, so it
                // lives on until that list lets go of it.
                _retiredParagraphs.push_back(std::move(it.value()));
                it = _paragraphCache.erase(it);
            } else {
                ++it;
            }
        }
    }
    prune(_indentLevelCache);
    prune(_bracketMatchCache);
    prune(_caretInfoCache);
    prune(_indentGuideCache);
}

// ---------------------------------------------------------------- caret geometry

CodeFieldRenderer::CaretInfo CodeFieldRenderer::_getCaretInfo()
{
    // Caret geometry for the moving end of the selection. An empty document still yields a caret
    // one row high.
    ScrivetController &c = *controller;
    const qint64 offset = c.selection().extentOffset;
    if (c.lineCount() == 0) {
        CaretInfo empty;
        empty.height = _lineHeight;
        _caretInfoCache.insert(offset, empty);
        return empty;
    }
    _ensureFoldedLineCacheValid();
    // The caret's line is looked up once per caret position.
    if (offset != _caretMemoOffset) {
        // Runs before the cache lookup, so the remembered line follows a new offset even when its
        // geometry is already cached.
        _caretMemoLine = c.getLineAtOffset(std::clamp<qint64>(offset, 0, c.length()));
        _caretMemoLineStart = c.getLineStartOffset(_caretMemoLine);
        _caretMemoOffset = offset;
    }
    const auto cached = _caretInfoCache.constFind(offset);
    if (cached != _caretInfoCache.cend())
        return *cached;
    return _getCaretInfoAtOffset(offset);
}

CodeFieldRenderer::CaretInfo CodeFieldRenderer::_getCaretInfoAtOffset(qint64 offset)
{
    const auto cached = _caretInfoCache.constFind(offset);
    if (cached != _caretInfoCache.cend())
        return *cached;
    ScrivetController &c = *controller;
    CaretInfo info;
    info.height = _lineHeight;
    if (c.lineCount() == 0)
        return info;
    // The offset as requested stays the cache key, so asking again for one past the end finds the
    // entry stored for it.
    const qint64 key = offset;
    offset = std::clamp<qint64>(offset, 0, c.length());
    const qint64 line = c.getLineAtOffset(offset);
    const QString text = c.getLineText(line);
    const qint64 lineStart = c.getLineStartOffset(line);
    // Document offsets count whole characters, QString counts UTF-16 units. If the second
    // character of a line needs two units, column 2 becomes index 3. columnIndex below keeps the
    // character count.
    const int index = int(std::clamp<qint64>(ScrivetController::scalarToUtf16Offset(text, offset - lineStart), 0,
                                             text.size()));
    // A stored paragraph is used only if the text stored with it matches the line's current text;
    // otherwise the index could point into an outdated layout.
    const auto cachedParagraph = _paragraphCache.constFind(line);
    const auto cachedText = _lineTextCache.constFind(line);
    const Paragraph paragraph = cachedParagraph != _paragraphCache.cend() && cachedText != _lineTextCache.cend() &&
                                        *cachedText == text
                                    ? *cachedParagraph
                                    : _buildHighlightedParagraph(line, text, _paragraphWidth());
    const auto [x, rowTop] = _caretXAndRowTop(paragraph, text, index);
    info.x = x;
    // y joins the line's top, the caret's row within the wrapped line and the virtual rows above.
    // A top of 60 with the caret on the second row of 20 gives 80 when there are no virtual rows.
    info.y = _getLineYOffset(line, _hasActiveFolds()) + rowTop + _getTotalVirtualOffset(line);
    info.columnIndex = offset - lineStart;
    info.lineIndex = line;
    _caretInfoCache.insert(key, info);
    return info;
}

} // namespace orvane
