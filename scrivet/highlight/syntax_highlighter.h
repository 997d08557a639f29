#pragma once

#include "scrivet/highlight/highlight_engine.h"
#include "scrivet/highlight/highlight_span.h"
#include "scrivet/highlight/token_memo.h"

#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QTextLayout>
#include <QTextOption>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class HighlightGrammar;

// Highlights the editor's lines one by one (a line never sees its
// neighbours) and lays them out for painting. Lines are cached by index and
// by text, each valid for one generation that every invalidation raises;
// visible lines are highlighted ahead of paints, many at once on a worker.
class SyntaxHighlighter {
public:
    static constexpr qint64 kMaxForegroundLineLength = 2048; // scalars
    static constexpr qsizetype kBackgroundBatch = 50;
    static constexpr qint64 kPruneMargin = 500;
    static constexpr qsizetype kMaxLineCacheEntries = 6000;
    static constexpr qsizetype kMaxTextCacheEntries = 8000;
    // Pruned entries freed per pre-highlight (once a paint): a whole prune
    // frees thousands of span trees, more than one frame can afford.
    static constexpr std::size_t kRetireBatch = 512;

    SyntaxHighlighter(std::optional<HighlightStyle> textStyle, HighlightTheme editorTheme,
                      std::shared_ptr<const HighlightGrammar> language, HighlightEngineFactory engines);
    ~SyntaxHighlighter();
    SyntaxHighlighter(const SyntaxHighlighter &) = delete;
    SyntaxHighlighter &operator=(const SyntaxHighlighter &) = delete;

    // Null for an empty line.
    HighlightSpanPtr getLineSpan(qint64 lineIndex, const QString &lineText);
    // Lays one line out at maxWidth, or unbounded without one.
    std::unique_ptr<QTextLayout> buildHighlightedParagraph(qint64 lineIndex, const QString &lineText,
                                                           const QTextOption &paragraphStyle,
                                                           const QString &fontFamily, std::optional<qreal> maxWidth,
                                                           qreal fontSize);
    // Highlights startLine..endLine (inclusive) for later paints. A call
    // while a run of the current generation is pending shares that run.
    QCoro::Task<void> preHighlightLines(qint64 startLine, qint64 endLine, std::function<QString(qint64)> lineText);

    void invalidateRange(qint64 startLine, qint64 endLine);
    void invalidateLines(const QSet<qint64> &lines);
    void invalidateAll();
    // At startOffset on startLine, removedText (which ended at oldEndOffset
    // in the old document) was replaced by insertedText.
    void applyDocumentEdit(qint64 startLine, qint64 startOffset, qint64 oldEndOffset, const QString &insertedText,
                           const QString &removedText);
    void clearSemanticHighlighting();
    void setAnalyzerRichHighlightingEnabled();
    void dispose();

    const QString &langId() const { return _langId; }
    const HighlightTheme &resolvedTheme() const { return _resolvedTheme; }
    qint64 cacheGeneration() const { return _cacheGeneration; }
    // Moves only when the text under the caches changed (an edit or a reset),
    // not when a refresh re-highlights the same text.
    qint64 documentVersion() const { return _documentVersion; }
    const QHash<qint64, HighlightedLine> &grammarLineCache() const { return _grammarLineCache; }
    const QHash<qint64, HighlightedLine> &lineCache() const { return _lineCache; }
    qsizetype spanCacheByTextSize() const { return _spanCacheByText.size(); }
    bool hasPendingPreHighlight() const { return _pendingPreHighlight != nullptr; }
    // Pruned entries not freed yet.
    std::size_t retiredCount() const { return _retiredLines.size() + _retiredSpans.size(); }
    bool analyzerRichHighlightingEnabled() const { return _analyzerRichHighlightingEnabled; }

private:
    struct PreHighlightRun {
        QPromise<void> promise;
        QFuture<void> done;
        std::exception_ptr error;
    };

    HighlightSpanPtr _highlightLine(const QString &text);
    HighlightSpanPtr plainLine(const QString &text) const;
    QCoro::Task<void> _runPreHighlight(qint64 startLine, qint64 endLine, std::function<QString(qint64)> lineText,
                                       qint64 generation);
    void _pruneCachesForViewport(qint64 startLine, qint64 endLine);
    void _releaseRetiredLines();
    void dropLinesFrom(qint64 startLine);
    QTextCharFormat paintFormat(const std::optional<HighlightStyle> &style) const;
    void appendSpan(const HighlightSpan &node, QString &text, QList<QTextLayout::FormatRange> &ranges) const;

    const std::optional<HighlightStyle> textStyle;
    const HighlightTheme editorTheme;
    const std::shared_ptr<const HighlightGrammar> language;
    const HighlightEngineFactory engines;

    QString _langId;
    std::unique_ptr<HighlightEngine> _highlight;
    HighlightTheme _resolvedTheme;
    TokenMemo tokenMemo;

    QHash<qint64, HighlightedLine> _grammarLineCache;
    QHash<qint64, HighlightedLine> _lineCache;
    QHash<QString, HighlightSpanPtr> _spanCacheByText;
    qint64 _cacheGeneration = 0;
    qint64 _documentVersion = 0;
    std::vector<HighlightedLine> _retiredLines;
    std::vector<HighlightSpanPtr> _retiredSpans;
    std::shared_ptr<PreHighlightRun> _pendingPreHighlight;
    qint64 _pendingPreHighlightGeneration = -1;
    bool _analyzerRichHighlightingEnabled = false;
    // Runs on a worker hold a weak copy: the view may drop the highlighter
    // while they compute.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace orvane
