/*
 * Turns line text into styled spans and lays them out with QTextLayout, reusing spans through two
 * caches keyed by line index and one keyed by text. Painting goes through getLineSpan;
 * preHighlightLines fills the grammar line cache beforehand, inline or through QtConcurrent, and
 * getLineSpan picks those spans up. Edits and invalidations raise _cacheGeneration, which makes
 * indexed entries stale and a running worker's results unwanted. They leave the token memo alone,
 * so text still in it is restyled without running the grammar again. The caches have no locks, so
 * calls belong on one thread; the worker gets copies.
 */
#include "scrivet/highlight/syntax_highlighter.h"

#include "scrivet/core/scalar_text.h"
#include "scrivet/highlight/highlight_span_builder.h"
#include "scrivet/highlight/syntax_highlight_worker.h"

#include <QFont>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace orvane {

namespace {

// Wide enough for any line a person keeps, small enough for the layout's
// fixed-point widths.
constexpr qreal kUnboundedParagraphWidth = 8.0e6;

// Gives the theme a "tag" style when it has none, taken from "selector-tag" or, failing that, from
// "name". A theme with its own "tag" comes back unchanged, and one with none of the three stays
// without.
HighlightTheme resolveHighlightTheme(const HighlightTheme &theme)
{
    HighlightTheme resolved = theme;
    const QString tag = QStringLiteral("tag");
    if (resolved.contains(tag))
        return resolved;
    for (const QString &fallback : {QStringLiteral("selector-tag"), QStringLiteral("name")}) {
        const auto it = theme.constFind(fallback);
        if (it != theme.cend()) {
            resolved.insert(tag, it.value());
            break;
        }
    }
    return resolved;
}

} // namespace

// Members are initialised in the order the class declares them. The last three read language,
// engines and editorTheme, so those must stay declared above them. The id is the grammar's address
// in decimal, which stays unique while this object holds the grammar.
SyntaxHighlighter::SyntaxHighlighter(std::optional<HighlightStyle> baseStyle, HighlightTheme theme,
                                     std::shared_ptr<const HighlightGrammar> grammar, HighlightEngineFactory factory)
    : textStyle(std::move(baseStyle)),
      editorTheme(std::move(theme)),
      language(std::move(grammar)),
      engines(std::move(factory)),
      _langId(QString::number(reinterpret_cast<quintptr>(language.get()))),
      _highlight(engines()),
      _resolvedTheme(resolveHighlightTheme(editorTheme))
{
    _highlight->registerLanguage(_langId, language);
}

// Destroying the members releases alive, which is how a suspended pre-highlight learns that it
// must not touch this object again.
SyntaxHighlighter::~SyntaxHighlighter() = default;

HighlightSpanPtr SyntaxHighlighter::plainLine(const QString &text) const
{
    return std::make_shared<const HighlightSpan>(HighlightSpanBuilder::plain(text, textStyle));
}

// Computes a span without looking at the span caches; storing it is left to the caller. Failures
// don't escape: the line comes back plain instead.
HighlightSpanPtr SyntaxHighlighter::_highlightLine(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    // The document counts scalars; only a text this long in UTF-16 can pass
    // the limit, so most lines skip the count.
    if (text.size() > kMaxForegroundLineLength && ScalarText::length(text) > kMaxForegroundLineLength)
        return plainLine(text);
    try {
        // This pointer leads into the memo and an insert may invalidate it. After a miss, known
        // therefore points at the local copy and not at the stored one.
        const HighlightPieces *known = tokenMemo.find(text);
        HighlightPieces fresh;
        if (!known) {
            fresh = _highlight->highlight(_langId, text);
            tokenMemo.insert(text, fresh);
            known = &fresh;
        }
        std::optional<HighlightSpan> span = HighlightSpanBuilder::fromPieces(text, *known, textStyle, _resolvedTheme);
        return span ? std::make_shared<const HighlightSpan>(std::move(*span)) : nullptr;
    } catch (...) {
        // A grammar that fails on a line leaves that line plain.
        return plainLine(text);
    }
}

// Looks for a span from the most specific source to the least: this index, then this text, then
// the pre-highlighted line, and only then the grammar. Indexed entries count only if both
// generation and text match, as line numbers shift under edits.
HighlightSpanPtr SyntaxHighlighter::getLineSpan(qint64 lineIndex, const QString &lineText)
{
    const auto cached = _lineCache.constFind(lineIndex);
    if (cached != _lineCache.cend() && cached->generation == _cacheGeneration && cached->text == lineText)
        return cached->span;
    std::optional<HighlightSpanPtr> candidate;
    const auto grammarLine = _grammarLineCache.constFind(lineIndex);
    if (grammarLine != _grammarLineCache.cend() && grammarLine->generation == _cacheGeneration &&
        grammarLine->text == lineText)
        candidate = grammarLine->span;
    // Entries here carry no generation, because a span depends on the text and not on its line.
    // Text that must be restyled has to be cleared from this cache explicitly.
    const auto byText = _spanCacheByText.constFind(lineText);
    if (byText != _spanCacheByText.cend())
        return byText.value();
    // A pre-highlighted null span, meaning an empty line, is still a hit; the optional keeps it
    // apart from having found nothing.
    if (candidate) {
        _spanCacheByText.insert(lineText, *candidate);
        return *candidate;
    }
    HighlightSpanPtr span = _highlightLine(lineText);
    _spanCacheByText.insert(lineText, span);
    _lineCache.insert(lineIndex, HighlightedLine{lineText, span, _cacheGeneration});
    return span;
}

QTextCharFormat SyntaxHighlighter::paintFormat(const std::optional<HighlightStyle> &style) const
{
    const auto rootIt = _resolvedTheme.constFind(QStringLiteral("root"));
    const HighlightStyle *root = rootIt == _resolvedTheme.cend() ? nullptr : &rootIt.value();
    // One style is chosen whole, not merged: the node's own, else the base style, else "root".
    // Only a missing colour falls back further, to root's and then black. A node style holding
    // just italic thus gets root's colour and normal weight, even if the base style is bold.
    const HighlightStyle *chosen = style ? &*style : textStyle ? &*textStyle : root;
    QColor color(Qt::black);
    if (chosen && chosen->color)
        color = *chosen->color;
    else if (root && root->color)
        color = *root->color;
    QTextCharFormat format;
    format.setForeground(color);
    format.setFontWeight(chosen && chosen->weight ? *chosen->weight : int(QFont::Normal));
    format.setFontItalic(chosen && chosen->italic.value_or(false));
    return format;
}

// Walks the tree parent first, so the collected text reads in document order and each range starts
// where the text so far ends. A node "ab" with a child "cd" gives ranges (0, 2) and (2, 2). A
// child without a style doesn't take its parent's.
void SyntaxHighlighter::appendSpan(const HighlightSpan &node, QString &text,
                                   QList<QTextLayout::FormatRange> &ranges) const
{
    if (node.text && !node.text->isEmpty()) {
        // Format ranges count UTF-16 units of the laid-out text.
        ranges.append({int(text.size()), int(node.text->size()), paintFormat(node.style)});
        text += *node.text;
    }
    for (const HighlightSpan &child : node.children)
        appendSpan(child, text, ranges);
}

std::unique_ptr<QTextLayout> SyntaxHighlighter::buildHighlightedParagraph(qint64 lineIndex, const QString &lineText,
                                                                          const QTextOption &paragraphStyle,
                                                                          const QString &fontFamily,
                                                                          std::optional<qreal> maxWidth,
                                                                          qreal fontSize)
{
    // Goes through the caches, so building a paragraph may also fill them.
    const HighlightSpanPtr span = getLineSpan(lineIndex, lineText);
    QString text;
    QList<QTextLayout::FormatRange> ranges;
    if (span && !lineText.isEmpty()) {
        appendSpan(*span, text, ranges);
    } else {
        // An empty line still gets a text line's height.
        text = lineText.isEmpty() ? QStringLiteral(" ") : lineText;
        ranges.append({0, int(text.size()), paintFormat(textStyle)});
    }
    QFont font(fontFamily);
    // Qt rejects pixel sizes of zero or less, hence the floor: 12.6 becomes 13 and 0.3 becomes 1.
    font.setPixelSize(qMax(1, qRound(fontSize)));
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option = paragraphStyle;
    // With no width to wrap at, the caller's wrap mode is overridden so that the line stays in one
    // piece.
    if (!maxWidth)
        option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setFormats(ranges);
    // Keep the shaped glyphs: without this Qt drops them when the layout
    // ends and shapes the whole paragraph again on every draw.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    // Each visual line is placed under the previous one, so a wrapped paragraph's height is the
    // sum of its lines. createLine returns an invalid line once the text is used up.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(maxWidth.value_or(kUnboundedParagraphWidth));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

QCoro::Task<void> SyntaxHighlighter::preHighlightLines(qint64 startLine, qint64 endLine,
                                                       std::function<QString(qint64)> lineText)
{
    // Once per paint: what earlier prunes dropped is freed a batch at a time.
    _releaseRetiredLines();
    // A run from an older generation isn't joined, since its results would be stale; a new run
    // starts and takes its place.
    if (_pendingPreHighlight && _pendingPreHighlightGeneration == _cacheGeneration) {
        // The local pointer keeps the run's error readable after the wait even if the highlighter
        // is gone by then; nothing after the wait uses a member.
        const std::shared_ptr<PreHighlightRun> shared = _pendingPreHighlight;
        QFuture<void> done = shared->done;
        co_await done;
        if (shared->error)
            std::rethrow_exception(shared->error);
        co_return;
    }
    auto run = std::make_shared<PreHighlightRun>();
    run->promise.start();
    run->done = run->promise.future();
    _pendingPreHighlight = run;
    _pendingPreHighlightGeneration = _cacheGeneration;
    const std::weak_ptr<int> guard = alive;
    try {
        QCoro::Task<void> body = _runPreHighlight(startLine, endLine, std::move(lineText), _cacheGeneration);
        co_await std::move(body);
    } catch (...) {
        run->error = std::current_exception();
    }
    // The guard comes first because the highlighter may have been destroyed during the wait. A
    // newer generation may also have put its own run in this slot, and that one must stay pending.
    if (!guard.expired() && _pendingPreHighlight == run) {
        _pendingPreHighlight.reset();
        _pendingPreHighlightGeneration = -1;
    }
    // The slot is cleared before this, so a caller that resumes here doesn't find a finished run
    // to join. The promise finishes after a failure too, or callers sharing the run would wait
    // forever.
    run->promise.finish();
    if (run->error)
        std::rethrow_exception(run->error);
}

// Collects the lines whose cached span is missing or stale and highlights just those. Their text
// is read before the first suspension, so lineText isn't called once a worker is running.
QCoro::Task<void> SyntaxHighlighter::_runPreHighlight(qint64 startLine, qint64 endLine,
                                                      std::function<QString(qint64)> lineText, qint64 generation)
{
    _pruneCachesForViewport(startLine, endLine);
    QMap<qint64, QString> work;
    for (qint64 line = startLine; line <= endLine; ++line) {
        QString text = lineText(line);
        const auto cached = _grammarLineCache.constFind(line);
        if (cached == _grammarLineCache.cend() || cached->text != text || cached->generation != _cacheGeneration)
            work.insert(line, std::move(text));
    }
    if (work.isEmpty())
        co_return;
    // With 49 stale lines the work is done inline; with 50 it goes to a worker.
    if (work.size() >= kBackgroundBatch) {
        BackgroundHighlightData data{_langId, work, language, _resolvedTheme, textStyle, engines, {}};
        // The worker can't read tokenMemo, so pieces already known for these lines are copied into
        // its data.
        for (const QString &text : work) {
            if (const HighlightPieces *known = tokenMemo.find(text))
                data.knownTokens.insert(text, *known);
        }
        const std::weak_ptr<int> guard = alive;
        QFuture<BackgroundHighlightResult> future =
            QtConcurrent::run(&SyntaxHighlightWorker::highlightLinesInBackground, std::move(data));
        BackgroundHighlightResult result = co_await future;
        // The expiry test must come first, as _cacheGeneration belongs to an object that may no
        // longer exist. Results of an older generation are dropped whole, new tokens included.
        if (guard.expired() || _cacheGeneration != generation)
            co_return;
        for (auto it = result.newTokens.cbegin(); it != result.newTokens.cend(); ++it)
            tokenMemo.insert(it.key(), it.value());
        for (auto it = result.lines.cbegin(); it != result.lines.cend(); ++it) {
            HighlightSpanPtr span;
            if (it.value())
                span = std::make_shared<const HighlightSpan>(SyntaxHighlightWorker::toSpan(*it.value(), textStyle));
            // The result carries no source text for an empty line, so the text comes from work;
            // later lookups compare against it.
            _grammarLineCache.insert(it.key(), HighlightedLine{work.value(it.key()), span, generation});
        }
        _pruneCachesForViewport(startLine, endLine);
        co_return;
    }
    for (auto it = work.cbegin(); it != work.cend(); ++it) {
        if (_cacheGeneration != generation)
            break;
        // A line the paint already highlighted at this generation has its
        // span: the same function of the same text.
        const auto known = _lineCache.constFind(it.key());
        HighlightSpanPtr span = known != _lineCache.cend() && known->generation == _cacheGeneration &&
                                        known->text == it.value()
                                    ? known->span
                                    : _highlightLine(it.value());
        _grammarLineCache.insert(it.key(), HighlightedLine{it.value(), std::move(span), _cacheGeneration});
    }
}

void SyntaxHighlighter::_pruneCachesForViewport(qint64 startLine, qint64 endLine)
{
    const qint64 low = qMax<qint64>(0, startLine - kPruneMargin);
    const qint64 high = endLine + kPruneMargin;
    for (QHash<qint64, HighlightedLine> *cache : {&_grammarLineCache, &_lineCache}) {
        if (cache->size() <= kMaxLineCacheEntries)
            continue;
        for (auto it = cache->begin(); it != cache->end();) {
            if (it.key() < low || it.key() > high) {
                // Moving the entry out keeps its span tree alive, so the erase stays cheap and the
                // tree is freed later in _releaseRetiredLines.
                _retiredLines.push_back(std::move(it.value()));
                it = cache->erase(it);
            } else {
                ++it;
            }
        }
    }
    if (_spanCacheByText.size() > kMaxTextCacheEntries) {
        _retiredSpans.reserve(_retiredSpans.size() + std::size_t(_spanCacheByText.size()));
        for (auto it = _spanCacheByText.begin(); it != _spanCacheByText.end(); ++it)
            _retiredSpans.push_back(std::move(it.value()));
        _spanCacheByText.clear();
    }
}

// Both lists share one budget of 512, lines first. With 300 lines and 400 spans waiting, it frees
// 300 lines and 212 spans and leaves 188 spans. Erasing from the end avoids shifting what remains.
void SyntaxHighlighter::_releaseRetiredLines()
{
    std::size_t budget = kRetireBatch;
    const std::size_t lines = std::min(_retiredLines.size(), budget);
    _retiredLines.erase(_retiredLines.end() - std::ptrdiff_t(lines), _retiredLines.end());
    budget -= lines;
    const std::size_t spans = std::min(_retiredSpans.size(), budget);
    _retiredSpans.erase(_retiredSpans.end() - std::ptrdiff_t(spans), _retiredSpans.end());
}

void SyntaxHighlighter::dropLinesFrom(qint64 startLine)
{
    for (QHash<qint64, HighlightedLine> *cache : {&_grammarLineCache, &_lineCache})
        cache->removeIf([&](const auto &entry) { return entry.key() >= startLine; });
}

void SyntaxHighlighter::invalidateRange(qint64 startLine, qint64 endLine)
{
    for (QHash<qint64, HighlightedLine> *cache : {&_grammarLineCache, &_lineCache})
        cache->removeIf([&](const auto &entry) { return entry.key() >= startLine || entry.key() > endLine; });
    ++_cacheGeneration;
}

// The named lines are removed, but raising the generation makes the other indexed entries stale as
// well. Spans cached by text stay and can serve those lines again.
void SyntaxHighlighter::invalidateLines(const QSet<qint64> &lines)
{
    for (const qint64 line : lines) {
        _grammarLineCache.remove(line);
        _lineCache.remove(line);
    }
    ++_cacheGeneration;
}

// The token memo survives even this, since its pieces depend on the text and the grammar alone.
void SyntaxHighlighter::invalidateAll()
{
    _grammarLineCache.clear();
    _lineCache.clear();
    _spanCacheByText.clear();
    ++_cacheGeneration;
    ++_documentVersion;
}

void SyntaxHighlighter::applyDocumentEdit(qint64 startLine, qint64 startOffset, qint64 oldEndOffset,
                                          const QString &insertedText, const QString &removedText)
{
    // Net change in line count: inserting "a\nb" over nothing gives 1 and drops startLine and all
    // after it. Replacing "x\ny" with "z" gives -1 but is neither pure case, so the entries stay
    // and are merely stale.
    const qsizetype lineDelta = insertedText.count(QLatin1Char('\n')) - removedText.count(QLatin1Char('\n'));
    const bool pureInsertion = startOffset == oldEndOffset;
    const bool pureDeletion = insertedText.isEmpty() && oldEndOffset > startOffset;
    // A replacement that moves lines is followed by the view's
    // invalidateRange, which drops what moved.
    if (lineDelta != 0 && (pureInsertion || pureDeletion))
        dropLinesFrom(startLine);
    _spanCacheByText.clear();
    ++_cacheGeneration;
    ++_documentVersion;
}

// Leaves the grammar line cache filled, though the raised generation keeps its entries from being
// used until they are highlighted again. The document version stays, as the text didn't change.
void SyntaxHighlighter::clearSemanticHighlighting()
{
    _lineCache.clear();
    _spanCacheByText.clear();
    ++_cacheGeneration;
}

void SyntaxHighlighter::setAnalyzerRichHighlightingEnabled()
{
    // The switch only goes on. Repeated calls stop here, so they don't throw away caches that are
    // still current.
    if (_analyzerRichHighlightingEnabled)
        return;
    _analyzerRichHighlightingEnabled = true;
    _spanCacheByText.clear();
    _lineCache.clear();
    ++_cacheGeneration;
}

void SyntaxHighlighter::dispose()
{
    // Frees everything waiting at once, without the per-paint batch limit.
    _retiredLines.clear();
    _retiredSpans.clear();
    _grammarLineCache.clear();
    _lineCache.clear();
    _spanCacheByText.clear();
}

} // namespace orvane
