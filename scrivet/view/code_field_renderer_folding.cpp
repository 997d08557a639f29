/*
 * Finds the blocks that can be folded, folds and unfolds them, and keeps the cache, the
 * controller's map and the layout in step. Documents up to kLargeDocumentFoldLines are scanned on
 * demand, one header at a time; larger ones get their ranges from a delayed native computation
 * that a coroutine awaits. Both ways fill _foldRangeCache, keyed by start line, where a null entry
 * records that a line was examined and has nothing to fold. A fold operation changes the range
 * objects first, then publishes them, then drops what was measured from the old layout, and
 * corrects the scroll position a frame later.
 */
#include "scrivet/view/code_field_renderer.h"

#include "scrivet/core/scrivet_host.h"
#include "scrivet/core/scrivet_spawn.h"
#include "scrivet/native/editor_native_api.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QPointer>
#include <QRegularExpression>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>

namespace orvane {

namespace {

// Bounds the indentation scan: a longer block gets a range that ends at its last non-blank line
// within this window.
constexpr qint64 kFoldScanIndentWindow = 5000;
// Each new request restarts this wait, so a burst of requests ends in one computation.
constexpr qint64 kFoldComputationDebounceMs = 300;
// Lines read from the controller per request while a bracket scan walks
// towards the end of the document.
constexpr qint64 kFoldScanChunkLines = 256;

// Returns the index of the stack for this kind of bracket, or -1 for other characters, in which
// case the opening flag is left untouched.
int foldScanBracketKind(QChar ch, bool &opening)
{
    switch (ch.unicode()) {
    case '{': opening = true; return 0;
    case '[': opening = true; return 1;
    case '(': opening = true; return 2;
    case '}': opening = false; return 0;
    case ']': opening = false; return 1;
    case ')': opening = false; return 2;
    default: return -1;
    }
}

QString foldScanTrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

bool foldScanEndsWithColon(const QString &text) { return text.trimmed().endsWith(QLatin1Char(':')); }

bool foldScanIsBlank(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace

// ---------------------------------------------------------------- lookup

FoldRange::Ptr CodeFieldRenderer::_getFoldRangeAtLine(qint64 line)
{
    if (!enableFolding)
        return nullptr;
    return _getOrComputeFoldRange(line);
}

// Null can mean two things here: the line has no fold, or the document is large and its ranges
// have yet to arrive. Callers have to ask again after the repaint that follows the native result.
FoldRange::Ptr CodeFieldRenderer::_getOrComputeFoldRange(qint64 line)
{
    // A cached null is an answer too and returns at once; otherwise lines without a fold would be
    // scanned again on each lookup.
    const auto cached = _foldRangeCache.find(line);
    if (cached != _foldRangeCache.end())
        return cached->second;
    if (controller->lineCount() > kLargeDocumentFoldLines) {
        // A running computation will fill the cache, so no second one is queued meanwhile.
        if (!_isComputingFolds)
            _scheduleAsyncFoldComputation();
        return nullptr;
    }
    if (line < 0 || line >= controller->lineCount())
        return nullptr;
    FoldRange::Ptr range = _computeFoldRangeForLine(line);
    _foldRangeCache[line] = range;
    return range;
}

// ---------------------------------------------------------------- line scan

FoldRange::Ptr CodeFieldRenderer::_computeFoldRangeForLine(qint64 line)
{
    // Tries brackets first, then the indentation below a trailing colon, then a matching closing
    // tag.
    if (!enableFolding)
        return nullptr;
    const qint64 count = controller->lineCount();
    if (line < 0 || line >= count)
        return nullptr;
    const QString text = controller->getLineText(line);
    const bool colon = foldScanEndsWithColon(text);
    // Turns away lines without an opening bracket or a trailing colon before the scan, which may
    // otherwise read to the end of the document.
    if (!text.contains(QLatin1Char('{')) && !text.contains(QLatin1Char('[')) && !text.contains(QLatin1Char('(')) &&
        !colon)
        return nullptr;

    // One stack per bracket kind: the kinds never close one another.
    std::array<std::vector<qint64>, 3> stacks;
    bool ownBracketClosed = false;
    for (qint64 chunkStart = line; chunkStart < count; chunkStart += kFoldScanChunkLines) {
        const qint64 chunkEnd = std::min(count, chunkStart + kFoldScanChunkLines);
        const QStringList lines = controller->getLinesRange(chunkStart, chunkEnd);
        for (qint64 i = chunkStart; i < chunkEnd; ++i) {
            const qsizetype index = qsizetype(i - chunkStart);
            // If fewer lines come back than were asked for, the remaining ones count as empty.
            const QString &lineText = index < lines.size() ? lines.at(index) : QString();
            for (const QChar ch : lineText) {
                bool opening = false;
                const int kind = foldScanBracketKind(ch, opening);
                if (kind < 0)
                    continue;
                std::vector<qint64> &stack = stacks[size_t(kind)];
                if (opening) {
                    stack.push_back(i);
                    continue;
                }
                // A closer with nothing on its stack belongs to a bracket opened above the scanned
                // line.
                if (stack.empty())
                    continue;
                const qint64 openLine = stack.back();
                stack.pop_back();
                // A pair opened and closed on one line hides nothing.
                if (openLine >= i)
                    continue;
                if (!_foldRangeCache.count(openLine))
                    _foldRangeCache[openLine] = FoldRange::make(openLine, i);
                if (openLine == line)
                    ownBracketClosed = true;
            }
            // The scan may stop once one bracket of the header has closed over a later line and
            // none of its others is still open. Looking at the bottom of each stack is enough,
            // because scanning starts at the header and its brackets are pushed first.
            if (ownBracketClosed &&
                std::none_of(stacks.cbegin(), stacks.cend(),
                             [line](const std::vector<qint64> &s) { return !s.empty() && s.front() == line; })) {
                const auto it = _foldRangeCache.find(line);
                return it != _foldRangeCache.end() ? it->second : nullptr;
            }
        }
    }

    // Reached only when the scan ran to the end of the document.
    const auto own = _foldRangeCache.find(line);
    if (own != _foldRangeCache.end() && own->second) {
        // One of the line's brackets closed and another never did: a
        // block header's indentation may still end sooner.
        if (colon) {
            FoldRange::Ptr indent = _computeIndentFoldRangeForLine(line, text);
            if (indent && indent->endLine < own->second->endLine) {
                own->second = indent;
                return indent;
            }
        }
        return own->second;
    }
    if (FoldRange::Ptr indent = _computeIndentFoldRangeForLine(line, text))
        return indent;
    if (const std::optional<QString> tag = _extractOpeningTagName(text)) {
        const std::optional<qint64> closing = _findMatchingClosingTagLine(*tag, line);
        if (closing && *closing > line)
            return FoldRange::make(line, *closing);
    }
    return nullptr;
}

FoldRange::Ptr CodeFieldRenderer::_computeIndentFoldRangeForLine(qint64 line, const QString &text)
{
    if (!foldScanEndsWithColon(text))
        return nullptr;
    const int indent = _measureLeadingIndentColumns(text);
    const qint64 end = std::min(line + kFoldScanIndentWindow, controller->lineCount());
    qint64 last = line;
    for (qint64 chunkStart = line + 1; chunkStart < end; chunkStart += kFoldScanChunkLines) {
        const qint64 chunkEnd = std::min(end, chunkStart + kFoldScanChunkLines);
        const QStringList lines = controller->getLinesRange(chunkStart, chunkEnd);
        for (qint64 i = chunkStart; i < chunkEnd; ++i) {
            const qsizetype index = qsizetype(i - chunkStart);
            const QString &lineText = index < lines.size() ? lines.at(index) : QString();
            if (foldScanIsBlank(lineText))
                continue;
            if (_measureLeadingIndentColumns(lineText) <= indent)
                return last > line ? FoldRange::make(line, last) : nullptr;
            last = i;
        }
    }
    return last > line ? FoldRange::make(line, last) : nullptr;
}

// A tab counts as one column, like a space, so the result is also the index of the first character
// after the indentation.
int CodeFieldRenderer::_measureLeadingIndentColumns(const QString &text)
{
    int columns = 0;
    while (columns < text.size() && (text.at(columns) == QLatin1Char(' ') || text.at(columns) == QLatin1Char('\t')))
        ++columns;
    return columns;
}

// Accepts only a tag that ends the line, so an element closed on the same line gives nothing.
std::optional<QString> CodeFieldRenderer::_extractOpeningTagName(const QString &text)
{
    static const QRegularExpression openingTag(QStringLiteral("<([A-Za-z][A-Za-z0-9:_-]*)(?:\\s[^>]*)?>$"));
    const QString trimmed = foldScanTrimRight(text);
    const QRegularExpressionMatch match = openingTag.match(trimmed);
    // The pattern lets a slash or dashes through after a space, as in "<br />", so self-closing
    // tags and comment ends are sorted out here.
    if (!match.hasMatch() || trimmed.endsWith(QLatin1String("/>")) || trimmed.endsWith(QLatin1String("-->")))
        return std::nullopt;
    return match.captured(1);
}

std::optional<qint64> CodeFieldRenderer::_findMatchingClosingTagLine(const QString &name, qint64 line)
{
    // The name comes from the document: escaped, it can only match itself.
    const QString escaped = QRegularExpression::escape(name);
    const QRegularExpression closing(QStringLiteral("</") + escaped + QStringLiteral("\\s*>"));
    const QRegularExpression opening(QStringLiteral("<") + escaped + QStringLiteral("(?:\\s[^>]*)?>"));
    // The header's own tag is already open, so the search begins at depth 1 on the next line.
    int depth = 1;
    const qint64 count = controller->lineCount();
    for (qint64 i = line + 1; i < count; ++i) {
        auto cached = _lineTextCache.find(i);
        if (cached == _lineTextCache.end())
            cached = _lineTextCache.insert(i, controller->getLineText(i));
        const QString &lineText = cached.value();
        // Openings of a line are counted before its closings: a line with one complete element of
        // the same name goes from depth 1 to 2 and back to 1, and the search goes on.
        QRegularExpressionMatchIterator opens = opening.globalMatch(lineText);
        while (opens.hasNext())
            if (!opens.next().captured(0).endsWith(QLatin1String("/>")))
                ++depth;
        QRegularExpressionMatchIterator closes = closing.globalMatch(lineText);
        while (closes.hasNext()) {
            closes.next();
            if (--depth == 0)
                return i;
        }
    }
    return std::nullopt;
}

// Drops the entries that start at or after the line; a range that starts above it stays cached,
// even if it ends below. The hidden lines are derived from this cache and have to be rebuilt.
void CodeFieldRenderer::_invalidateFoldRanges(qint64 startLine)
{
    if (startLine > 0)
        _foldRangeCache.erase(_foldRangeCache.lower_bound(startLine), _foldRangeCache.end());
    else
        _foldRangeCache.clear();
    _foldedLineCacheDirty = true;
}

// ---------------------------------------------------------------- native path

void CodeFieldRenderer::_scheduleAsyncFoldComputation()
{
    if (!enableFolding || !_attached)
        return;
    _foldComputationTimer.cancel();
    // A recompute already marked as pending skips the wait and runs now, using up the mark.
    if (_pendingFoldRecompute) {
        _pendingFoldRecompute = false;
        scrivetSpawn(_runAsyncFoldComputation(), QStringLiteral("Computing folds"));
        return;
    }
    _foldComputationTimer = ScrivetHost::clock().singleShot(kFoldComputationDebounceMs, _lifetime.get(), [this] {
        scrivetSpawn(_runAsyncFoldComputation(), QStringLiteral("Computing folds"));
    });
}

QCoro::Task<void> CodeFieldRenderer::_runAsyncFoldComputation()
{
    if (!enableFolding || !_lifetime)
        co_return;
    // The renderer can be destroyed while the coroutine is suspended. This guard lives in the
    // coroutine itself, so it can be checked before a member is touched.
    const QPointer<QObject> alive(_lifetime.get());
    _isComputingFolds = true;
    QList<NativeFoldRange> pairs;
    QString failure;
    try {
        // Failures are turned into a string, so that success and error both pass the lifetime
        // check below before they use the renderer.
        QFuture<QList<NativeFoldRange>> computation = EditorNativeApi::foldsComputeAll(controller->rope().handle());
        pairs = co_await computation;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The guard has to be tested first, since reading _attached needs a living renderer.
    if (!alive || !_attached)
        co_return;
    _isComputingFolds = false;
    if (!failure.isEmpty()) {
        ScrivetHost::log(QStringLiteral("Error computing folds in isolate: ") + failure);
        co_return;
    }
    const FoldMap &published = controller->foldings();
    bool foldedArrived = false;
    for (const NativeFoldRange &pair : pairs) {
        const qint64 start = pair.startLine;
        // A range already in the cache keeps its object and fold state; only absent and null
        // entries are filled.
        const auto cached = _foldRangeCache.find(start);
        if (cached != _foldRangeCache.end() && cached->second)
            continue;
        FoldRange::Ptr range = FoldRange::make(start, pair.endLine);
        const auto known = published.find(start);
        // The native result knows only line numbers, so whether a block is folded is taken over
        // from the controller's map.
        if (known != published.end() && known->second && known->second->isFolded) {
            range->isFolded = true;
            range->originallyFoldedChildren = known->second->originallyFoldedChildren;
            foldedArrived = true;
        }
        _foldRangeCache[start] = std::move(range);
    }
    if (foldedArrived) {
        // The hidden lines are built from this cache: a header that comes
        // back folded hides its lines again, as the controller already does.
        _foldedLineCacheDirty = true;
        _lineYOffsetCache.clear();
        _caretInfoCache.clear();
        _markNeedsLayout();
    }
    _markNeedsPaint();
}

// ---------------------------------------------------------------- fold operations

void CodeFieldRenderer::_toggleFold(const FoldRange::Ptr &range)
{
    if (!range)
        return;
    try {
        // Stays set until after the next frame, since the operation is not finished before the new
        // layout exists; the error path clears it at once.
        _foldOperationInProgress = true;
        if (range->isFolded)
            _unfoldWithChildren(*range);
        else
            _foldWithChildren(range);
        _publishFoldRanges();
        _relayoutAfterFold();
    } catch (const std::exception &error) {
        ScrivetHost::log(QStringLiteral("Error toggling fold: ") + QString::fromUtf8(error.what()));
        _foldOperationInProgress = false;
        return;
    }
    if (!_lifetime)
        return;
    ScrivetHost::afterFrame(_lifetime.get(), [this] {
        _foldOperationInProgress = false;
        if (_attached)
            _clampScrollAfterFold();
    });
}

// Folded ranges inside this one are remembered and opened, so that a single fold covers the area.
// Folding 10 to 50 while 20 to 30 is folded records the inner one, and _unfoldWithChildren folds
// it again.
void CodeFieldRenderer::_foldWithChildren(const FoldRange::Ptr &range)
{
    range->clearOriginallyFoldedChildren();
    // The list is dereferenced here, so it must exist after the clearing call above.
    QList<FoldRange::Ptr> &children = *range->originallyFoldedChildren;
    for (const auto &[start, other] : _foldRangeCache) {
        if (!other || other == range || !other->isFolded || other->sameLines(*range))
            continue;
        if (range->startLine < other->startLine && other->endLine <= range->endLine) {
            if (!children.contains(other))
                children.append(other);
            other->isFolded = false;
        }
    }
    range->isFolded = true;
}

void CodeFieldRenderer::_unfoldWithChildren(FoldRange &range)
{
    range.isFolded = false;
    // A remembered child is folded again only if it still lies inside the range, as the list can
    // be carried over to a recomputed range by _refoldEditedHeader.
    for (const FoldRange::Ptr &child : *range.originallyFoldedChildren)
        if (child && range.startLine < child->startLine && child->endLine <= range.endLine)
            child->isFolded = true;
    range.clearOriginallyFoldedChildren();
}

// The controller receives the same range objects that the cache holds, without the null entries.
void CodeFieldRenderer::_publishFoldRanges()
{
    FoldMap published;
    for (const auto &[start, range] : _foldRangeCache)
        if (range)
            published.emplace(range->startLine, range);
    controller->setFoldings(std::move(published));
}

// Folding moves the lines below it, so offsets, caret positions and content metrics measured
// before are void. The memo offset of -1 matches no caret.
void CodeFieldRenderer::_relayoutAfterFold()
{
    _rebuildLayoutMap();
    _foldedLineCacheDirty = true;
    _lineYOffsetCache.clear();
    _caretInfoCache.clear();
    _caretMemoOffset = -1;
    _paragraphCache.clear();
    _lineTextCache.clear();
    _hasContentMetrics = false;
    _markNeedsLayout();
    _markNeedsPaint();
}

// Folding shortens the content and can leave the scroll position past its new end. The limit is
// current only after layout, hence the call from the after-frame callback.
void CodeFieldRenderer::_clampScrollAfterFold()
{
    if (!vscrollController || !vscrollController->hasClients())
        return;
    const double max = vscrollController->ruruvMaxScrollExtent();
    if (vscrollController->ruruvPixels() > max)
        vscrollController->jumpTo(std::max(0.0, max));
}

void CodeFieldRenderer::_refoldEditedHeader(qint64 line, const FoldRange::Ptr &previous)
{
    // Large documents wait for the native result, which brings the range
    // back folded from the controller's map.
    if (!previous || !previous->isFolded || !enableFolding || controller->lineCount() > kLargeDocumentFoldLines)
        return;
    // The lookup returns a cached entry as it is, so the old range must have left the cache before
    // this call for the header to be examined anew.
    const FoldRange::Ptr fresh = _getOrComputeFoldRange(line);
    if (fresh && fresh->startLine < fresh->endLine) {
        fresh->isFolded = true;
        fresh->originallyFoldedChildren = previous->originallyFoldedChildren;
    } else {
        // The edited line no longer starts a block. The null entry keeps it out of the published
        // map, so its former lines show again.
        _foldRangeCache[line] = nullptr;
    }
    _publishFoldRanges();
    _rebuildLayoutMap();
    _foldedLineCacheDirty = true;
    _lineYOffsetCache.clear();
    _caretInfoCache.clear();
    _caretMemoOffset = -1;
    _markNeedsLayout();
}

} // namespace orvane
