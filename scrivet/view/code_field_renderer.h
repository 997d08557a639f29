#pragma once

#include "scrivet/core/editor_clock.h"
#include "scrivet/core/editor_value_notifier.h"
#include "scrivet/core/fold_range.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/native/layout_map.h"
#include "scrivet/native/native_records.h"
#include "scrivet/view/code_field_renderer_config.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QSizeF>
#include <QTextLayout>
#include <QTextOption>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace orvane {

class ScrivetAnimationValue;
class ScrivetScrollController;
class SyntaxHighlighter;

// The editor's one render object: lays the document of one controller out
// (wrapping, folds, removed-line blocks), paints it into any painter and
// hit-tests it. It keeps itself in step with the controller through the last
// listener on the controller's list, after the view state's own listeners
// have read the change flags. It is not a widget: the editor widget forwards
// layout, paint and input to it and shows what it asks to repaint.
class CodeFieldRenderer {
public:
    struct References {
        ScrivetController *controller = nullptr;
        ScrivetScrollController *vscrollController = nullptr;
        ScrivetScrollController *hscrollController = nullptr;
        std::function<bool()> hasFocus;
        ScrivetAnimationValue *caretBlinkController = nullptr;
        ScrivetAnimationValue *lineHighlightController = nullptr;
        // The size of the view the editor is shown in, for unbounded layout.
        std::function<QSizeF()> viewSize;
        EditorValueNotifier<QPointF> *suggestionOffsetNotifier = nullptr; // optional
    };
    struct CaretInfo {
        double x = 0; // inside the text area, before horizontal scroll
        double y = 0; // content y, removed-line blocks and visual row included
        double height = 0;
    };
    // What the renderer did, for the widget and for tests.
    struct Stats {
        int layoutRequests = 0;
        int repaintRequests = 0;
        int caretReveals = 0;
        int layoutMapRebuilds = 0;
        QList<qint64> paintedLines;
        QList<QRectF> paintedCarets;
        QList<qint64> paintedFoldMarkers;
    };

    CodeFieldRenderer(References refs, CodeFieldRendererConfig config);
    ~CodeFieldRenderer();
    CodeFieldRenderer(const CodeFieldRenderer &) = delete;
    CodeFieldRenderer &operator=(const CodeFieldRenderer &) = delete;

    // ---- layout ----
    void performLayout();
    QSizeF size() const { return _size; }
    bool needsLayout() const { return _needsLayout; }
    // ---- paint ----
    // Draws the lines meeting `region` (box coordinates; an empty region
    // means the whole box) with the box's top-left at `offset`.
    void paint(QPainter &painter, QPointF offset, const QRegion &region = QRegion());
    // What changed since the last call, in box coordinates. A scroll since
    // then is reported as a vertical shift of what was shown (the caller
    // moves those pixels first) plus the newly exposed strip in the region.
    QRegion takeDirtyRegion();
    double takeScrollShift();
    bool hitTest(QPointF position) const;
    void setOnUpdate(std::function<void()> onUpdate) { _onUpdate = std::move(onUpdate); }

    // ---- folds ----
    // Installs the fold ranges (start line -> range) and publishes the
    // folded ones to the controller; what the fold commands call.
    void replaceFoldRanges(FoldMap ranges);

    // ---- geometry used by the other layers ----
    double _getLineWidth(qint64 line);
    double _getWrappedLineHeight(qint64 line);
    double _estimateWrappedHeight(qint64 count);
    void _ensureFoldedLineCacheValid();
    void _rebuildFoldedLineCache();
    bool _isLineFolded(qint64 line);
    bool _hasActiveFolds();
    double _getLineYOffset(qint64 line, bool foldAware);
    qint64 _findVisibleLineByYPosition(double y);
    double _getVirtualRemovedVisualOffset(qint64 line) const;
    double _getTotalVirtualOffset(qint64 line) const { return _getVirtualRemovedVisualOffset(line); }
    double _virtualRemovedExtraHeight() const { return double(_virtualRemovedLineCount) * _lineHeight; }
    double _totalVirtualExtraHeight() const { return _virtualRemovedExtraHeight(); }
    double _effectiveHScroll() const;
    void _pruneViewportCaches(qint64 first, qint64 last);
    CaretInfo _getCaretInfo();
    CaretInfo _getCaretInfoAtOffset(qint64 offset);

    // ---- read by tests and the widget ----
    const Stats &stats() const { return _stats; }
    void resetStats() { _stats = Stats(); }
    const LayoutMap &layoutMap() const { return *_layoutMap; }
    double lineHeight() const { return _lineHeight; }
    double maxLineWidth() const { return _maxLineWidth; }
    double wrapWidth() const { return _wrapWidth; }
    double contentHeight() const { return _contentHeight; }
    bool contentHeightExact() const { return _contentHeightExact; }
    bool layoutDeferred() const { return _layoutDeferred; }
    bool bracketHighlightPaused() const { return _bracketHighlightPaused; }
    double gutterWidth() const { return _gutterWidth; }
    qsizetype lineTextCacheSize() const { return _lineTextCache.size(); }
    qsizetype paragraphCacheSize() const { return _paragraphCache.size(); }
    qsizetype lineHeightCacheSize() const { return _lineHeightCache.size(); }
    qsizetype lineWidthCacheSize() const { return _lineWidthCache.size(); }
    bool lineTextCached(qint64 line) const { return _lineTextCache.contains(line); }
    bool lineHeightCached(qint64 line) const { return _lineHeightCache.contains(line); }
    const FoldMap &foldRangeCache() const { return _foldRangeCache; }
    SyntaxHighlighter &syntaxHighlighter() { return *_syntaxHighlighter; }
    // The visible range paint would use: first, last, first line's top.
    struct VisibleRange {
        qint64 first = 0;
        qint64 last = -1;
        double top = 0;
    };
    VisibleRange visibleRange();
    VisibleRange scanVisibleRange(double scrollTop, double viewportBottom);

    void detach();
    void dispose();

private:
    using Paragraph = std::shared_ptr<QTextLayout>;

    // sync
    void _onControllerChange();
    void _handleEdit();
    void _handleLineCountChange(qint64 oldCount, qint64 lineCount, bool fileBindingChanged, bool fullReplace,
                                std::optional<qint64> dirtyLine);
    void _handleOneLineChange(qint64 line);
    void _rebuildLayoutMap();
    void _updateLayoutMapLine(qint64 line);
    bool _layoutMapLineHidden(qint64 line) const;
    void _deferLayout(qint64 delta);
    void _scheduleCaretSyncAfterLayout();
    void _resetSyntaxCachesAfterBufferReplace(bool fileChanged);
    void _checkDocumentVersionAndClearCache();
    void applySemanticHighlightingGate(bool force = false);
    void _pauseBracketHighlightDuringTyping();
    void _ensureCaretVisible();
    void _onCaretBlink();
    void _onVerticalScroll();
    void _onHorizontalScroll();
    void _computeTextMetrics();
    void _createSyntaxHighlighter();

    // paragraphs
    Paragraph _buildParagraph(const QString &text, std::optional<qreal> width = std::nullopt) const;
    Paragraph _buildHighlightedParagraph(qint64 line, const QString &text, std::optional<qreal> width);
    std::optional<qreal> _paragraphWidth() const;

    // wrapped heights: one entry per line that survives cache pruning
    void _resetWrappedHeights();
    void _storeLineHeight(qint64 line, double height);
    void _forgetWrappedHeight(qint64 line);
    void _ensureWrappedMeasured(qint64 endLine);
    double _measuredWrappedHeight(qint64 line);
    double _wrappedTop(qint64 line, bool foldAware);
    double _hiddenWrappedHeightBefore(qint64 line);
    qint64 _hiddenLinesBefore(qint64 line);
    qint64 _removedLinesBefore(qint64 line) const;
    qint64 _wrappedLineAtY(double y);

    // repaint bookkeeping
    void _markNeedsLayout();
    void _markNeedsPaint();
    void _markNeedsPaintRect(const QRectF &boxRect);
    void _markLinesDirty(qint64 first, qint64 last);
    void _markLinesDirtyFrom(qint64 first);
    void _markCaretsDirty();
    std::pair<qint64, qint64> _selectionLineSpan();
    QRectF _lineBoxRect(qint64 first, qint64 last);
    QRectF _boxRect() const;
    void _notifyUpdate();

    // paint pieces
    void _paintText(QPainter &painter, QPointF offset, const VisibleRange &range, bool foldsActive,
                    const QRegion &region);
    void _paintCarets(QPainter &painter, QPointF offset, const QRegion &region, const VisibleRange &range);

    // ---- references ----
    ScrivetController *controller;
    ScrivetScrollController *vscrollController;
    ScrivetScrollController *hscrollController;
    std::function<bool()> focusNode;
    ScrivetAnimationValue *caretBlinkController;
    ScrivetAnimationValue *lineHighlightController;
    std::function<QSizeF()> context;
    EditorValueNotifier<QPointF> *suggestionOffsetNotifier;

    // ---- properties ----
    CodeFieldRendererConfig _config;
    QList<int> columnRulerColumns;
    bool lineWrap;
    bool enableFolding;
    bool enableGutter;
    QMarginsF innerPadding;

    // ---- text metrics ----
    double _fontSize = 14;
    double _heightFactor = 1.2;
    double _lineHeight = 16.8;
    QColor _textColor;
    QTextOption _paragraphStyle;
    QFont _uiFont;
    double _gutterPadding = 14;
    double _gutterWidth = 72;
    QColor _caretPainter;
    std::unique_ptr<SyntaxHighlighter> _syntaxHighlighter;
    std::shared_ptr<LayoutMap> _layoutMap;

    // ---- line caches ----
    QHash<qint64, QString> _lineTextCache;
    QHash<qint64, double> _lineWidthCache;
    QHash<qint64, Paragraph> _paragraphCache;
    QHash<qint64, double> _lineHeightCache;
    QHash<QString, double> _lineYOffsetCache;
    QHash<qint64, CaretInfo> _caretInfoCache;
    FoldMap _foldRangeCache;
    QHash<qint64, std::optional<qint64>> _bracketMatchCache;
    QHash<qint64, QList<GuideBlock>> _indentGuideCache;
    QHash<qint64, int> _indentLevelCache;
    // Wrapped heights with their prefix sums, kept for the life of one wrap
    // width: pruning the line caches never drops them, so line tops cost
    // O(log n) once measured. An entry's length is 1 while measured.
    LayoutMap _wrappedHeights;
    qint64 _wrappedMeasuredPrefix = 0;
    // Paragraphs pruned from the cache, released a batch per paint: freeing
    // thousands of laid-out lines at once would cost one frame its budget.
    std::vector<Paragraph> _retiredParagraphs;

    // ---- layout state ----
    double _maxLineWidth = 0;
    double _wrapWidth = std::numeric_limits<double>::infinity();
    double _contentHeight = 0;
    bool _hasContentMetrics = false;
    bool _contentHeightExact = false;
    qint64 _laidOutLineCount = 0;
    qint64 _lineCount = 0;
    bool _layoutDeferred = false;
    qint64 _virtualRemovedLineCount = 0;
    double _pendingWrapWidth = 0;

    // ---- folded-line cache ----
    QSet<qint64> _foldedLineSet;
    std::vector<qint64> _sortedFoldedLines;
    // The hidden lines as sorted inclusive runs, for wrapped fold-aware tops.
    std::vector<std::pair<qint64, qint64>> _hiddenRuns;
    bool _hasFoldedLines = false;
    bool _foldedLineCacheDirty = true;

    // ---- controller sync ----
    std::optional<QString> _lastDocumentText;
    qint64 _lastDocumentVersion = -1;
    // Scalars of the document at the last processed edit, known from the
    // start: the first whole replace is told from an edit by it.
    qint64 _lastDocumentLength = 0;
    qint64 _lastHighlighterVersion = -1;
    bool _highlightingGateApplied = false;
    bool _foldOperationInProgress = false;
    bool _caretSyncScheduled = false;
    bool _pendingFoldRecompute = false;
    bool _bracketHighlightPaused = false;
    qint64 _caretMemoOffset = -1;

    // ---- timers ----
    EditorTimer _deferredLayoutTimer;
    EditorTimer _bracketPauseTimer;
    EditorTimer _wrapWidthTimer;
    EditorTimer _foldComputationTimer;

    // ---- repaint bookkeeping ----
    bool _needsLayout = true;
    QRegion _dirtyRegion;
    EditorSelection _lastSelection;
    double _paintedScrollTop = 0;
    double _scrollShift = 0;
    QSizeF _size;
    std::function<void()> _onUpdate;
    Stats _stats;

    std::vector<int> _listenerIds; // controller listener id first
    int _vscrollListener = 0;
    int _hscrollListener = 0;
    int _blinkListener = 0;
    int _flashListener = 0;
    bool _attached = true;
    bool _disposed = false;
    // After-frame callbacks and timers are dropped with this object.
    std::unique_ptr<QObject> _lifetime = std::make_unique<QObject>();
};

} // namespace orvane
