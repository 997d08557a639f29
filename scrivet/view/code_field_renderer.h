#pragma once

#include "scrivet/core/editor_clock.h"
#include "scrivet/core/editor_value_notifier.h"
#include "scrivet/core/fold_range.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/native/layout_map.h"
#include "scrivet/native/native_records.h"
#include "scrivet/view/code_field_indent_guide.h"
#include "scrivet/view/code_field_paragraph_memo.h"
#include "scrivet/view/code_field_renderer_config.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QLineF>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QSizeF>
#include <QStaticText>
#include <QTextLayout>
#include <QTextOption>

#include <qcoro/qcorotask.h>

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
struct CodeSelectionStyle;
struct GutterStyle;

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
        // From the box to the window it is shown in; identity when unset.
        std::function<QTransform()> boxToWindow;
    };
    struct CaretInfo {
        double x = 0; // inside the text area, before horizontal scroll
        double y = 0; // content y, removed-line blocks and visual row included
        double height = 0;
        qint64 columnIndex = 0; // document offsets from the line start
        qint64 lineIndex = 0;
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
        struct Guide {
            CodeFieldIndentGuide guide;
            QLineF line;
            bool active = false;
        };
        QList<Guide> paintedGuides;
        QList<double> paintedRulers; // x of each ruler drawn
        QList<QRectF> paintedBracketBoxes;
        // Highlighted lines laid out afresh rather than taken from the memo.
        int shapedParagraphs = 0;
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
    // Lazy fold ranges: a cached answer, or a line scan (documents of up
    // to 10,000 lines) or the whole-document native computation (larger).
    FoldRange::Ptr _getOrComputeFoldRange(qint64 line);
    FoldRange::Ptr _computeFoldRangeForLine(qint64 line);
    FoldRange::Ptr _computeIndentFoldRangeForLine(qint64 line, const QString &text);
    static int _measureLeadingIndentColumns(const QString &text);
    static std::optional<QString> _extractOpeningTagName(const QString &text);
    std::optional<qint64> _findMatchingClosingTagLine(const QString &name, qint64 line);
    void _invalidateFoldRanges(qint64 startLine = 0);
    void _scheduleAsyncFoldComputation();
    QCoro::Task<void> _runAsyncFoldComputation();
    bool isComputingFolds() const { return _isComputingFolds; }
    bool foldOperationInProgress() const { return _foldOperationInProgress; }
    static constexpr qint64 kLargeDocumentFoldLines = 10000;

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
    // Tells the current text-input connection where the caret and the
    // composed text are; sends only what changed since the last call.
    void _updateImeGeometry();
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
    qsizetype paragraphMemoSize() const { return _paragraphMemo.size(); }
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

    // ---- caret geometry, hit testing and reveal ----
    // The caret's top-left in text content coordinates.
    QPointF getCaretOffset() { const CaretInfo c = _getCaretInfo(); return QPointF(c.x, c.y); }
    // The document offset under a point in text content coordinates; never
    // inside a surrogate pair, clamped to the document.
    qint64 _getTextOffsetFromPosition(QPointF position, bool snapToGlyphUnderX = false);
    double _rowTopForBox(const QRectF &box) const;
    void _scrollToLine(qint64 line);
    std::optional<qint64> flashLine() const { return _flashLine; }
    void clearFlashLine() { _flashLine.reset(); }
    // View coordinates of a text content point, and back.
    QPointF _contentToView(QPointF content) const;
    QPointF _viewToContent(QPointF view) const;
    // How the view lays the renderer out before a deferred scroll, and starts
    // the line flash; set by the leaf widget.
    void setEnsureLayout(std::function<void()> fn) { _ensureLayout = std::move(fn); }
    void setLineFlashStarter(std::function<void()> fn) { _startLineFlash = std::move(fn); }
    // Fold and unfold with children: folding a range opens the folded
    // ranges inside it and remembers them; unfolding folds them again.
    void _foldWithChildren(const FoldRange::Ptr &range);
    static void _unfoldWithChildren(FoldRange &range);

    // ---- pointer input ----
    struct PointerHooks {
        EditorValueNotifier<bool> *selectionActiveNotifier = nullptr;
        EditorValueNotifier<QPointF> *contextMenuOffsetNotifier = nullptr;
        std::function<void()> resetImeConnection;
        std::function<void()> requestFocus;
    };
    enum class PointerCursor { Text, Click, Deferring };
    void setPointerHooks(PointerHooks hooks) { _pointerHooks = std::move(hooks); }
    // View positions; `buttons` are Qt's button bits.
    void handlePointerDown(QPointF position, int buttons, Qt::KeyboardModifiers modifiers);
    void handlePointerMove(QPointF position, int buttons);
    void handlePointerUp(QPointF position);
    void handlePointerHover(QPointF position) { _lastPointerPosition = position; }
    PointerCursor cursor();
    void _selectWordAtOffset(qint64 offset);
    FoldRange::Ptr _getFoldRangeAtLine(qint64 line);
    void _toggleFold(const FoldRange::Ptr &range);
    bool isDragSelecting() const { return _isDragSelecting; }

    // ---- guides, rulers, brackets and composition ----
    double _measureTextColumnWidth(int columns) const;
    std::optional<std::pair<qint64, qint64>> _getBracketPairAtCursor();
    std::optional<qint64> _findMatchingBracket(qint64 offset);
    static bool _shouldShortenGuideToPreviousLine(const QString &text);
    // The composition's caret x and width as the last paint measured them.
    double imeCompositionCaretX() const { return _imeCompositionCaretX; }
    double imeCompositionWidth() const { return _imeCompositionWidth; }
    const QHash<qint64, QList<CodeFieldIndentGuide>> &indentGuideCache() const { return _indentGuideCache; }

    // ---- marks below the text ----
    static constexpr QRgb kCurrentMatchColor = 0xFF01A2FF;
    static constexpr QRgb kOtherMatchColor = 0xA348D7FF;
    static constexpr QRgb kFoldedHeaderColor = 0x3C000000;
    static constexpr double kEmptyLineSelectionWidth = 8;
    static constexpr int kInactiveLineNumberAlpha = 120;
    // Where each painted line number went, for tests.
    struct PaintedNumber {
        qint64 line = 0;
        QRectF rect;
        QColor color;
    };
    const QList<PaintedNumber> &paintedLineNumbers() const { return _paintedLineNumbers; }
    const std::optional<QRectF> &selectionStartHandleRect() const { return _selectionStartHandleRect; }
    const std::optional<QRectF> &selectionEndHandleRect() const { return _selectionEndHandleRect; }

    // ---- configuration from the editor view ----
    // Each setter compares first and invalidates only what its property
    // affects; a rebuild with the same configuration costs nothing. Theme,
    // language and the look records compare by identity.
    void setEditorTheme(std::shared_ptr<const HighlightTheme> theme);
    void setLanguage(std::shared_ptr<const HighlightGrammar> language);
    void setTextStyle(const CodeFieldTextStyle &style);
    void setInnerPadding(const QMarginsF &padding);
    void setReadOnly(bool readOnly);
    void setLineWrap(bool lineWrap);
    void setEnableFolding(bool enable);
    void setEnableGuideLines(bool enable);
    void setColumnRulerColumns(const QList<int> &columns);
    void setEnableGutter(bool enable);
    void setGutterStyle(std::shared_ptr<const GutterStyle> style);
    void setSelectionStyle(std::shared_ptr<const CodeSelectionStyle> style);
    const CodeFieldRendererConfig &config() const { return _config; }
    const std::shared_ptr<const GutterStyle> &gutterStyle() const { return _gutterStyle; }
    const std::shared_ptr<const CodeSelectionStyle> &selectionStyle() const { return _selectionStyle; }
    bool appearanceUpdateScheduled() const { return _appearanceUpdateScheduled; }

    void detach();
    void dispose();

private:
    void _scheduleAppearanceVisualUpdate();
    // Hands every known range to the controller, folded or not.
    void _publishFoldRanges();
    // What a fold or unfold invalidates: the layout map, the hidden lines and
    // every cache measured with the old ones.
    void _relayoutAfterFold();
    void _clampScrollAfterFold();
    // An edit on the header line of a folded range: keeps it folded when a
    // range still starts there, drops it otherwise.
    void _refoldEditedHeader(qint64 line, const FoldRange::Ptr &previous);
    // The removed lines of an AI edit, each row clipped to its own height.
    void _drawVirtualRemovedLines(QPainter &painter, QPointF offset, bool foldAware);
    // The line numbers, gutter bars and fold glyphs, over what the text
    // drew below them.
    void _drawGutter(QPainter &painter, QPointF offset, qint64 endLine, double topY, double bottomY,
                     const QRegion &region);
    void _drawGutterDecorations(QPainter &painter, QPointF offset, qint64 line, double lineTop, double lineHeight);
    void _drawFoldIcon(QPainter &painter, QPointF offset, const QString &fontFamily, QChar glyph, const QColor &color,
                       double size, double lineTop);
    // What depends on line heights and the wrap width, not on line texts.
    void _clearWrapDependentCaches();
    // Find matches, decorations, the reveal band, folded headers and the
    // selection, drawn before the text.
    void _paintMarksBelowText(QPainter &painter, QPointF offset, const VisibleRange &range, bool foldsActive);
    void _drawSearchHighlights(QPainter &painter, QPointF offset, qint64 first, qint64 last, bool foldsActive);
    void _drawLineDecorations(QPainter &painter, QPointF offset, qint64 first, qint64 last, bool foldsActive,
                              double firstTop);
    void _drawLineHighlight(QPainter &painter, QPointF offset, qint64 first, qint64 last, bool foldsActive);
    void _drawFoldedLineHighlights(QPainter &painter, QPointF offset, qint64 first, qint64 last, bool foldsActive);
    void _drawSelection(QPainter &painter, QPointF offset, qint64 first, qint64 last, bool foldsActive);
    void _updateSelectionHandleRects(QPointF offset, qint64 start, qint64 end, qint64 firstLine, qint64 lastLine,
                                     bool foldsActive);
    void _drawIndentGuides(QPainter &painter, QPointF offset, qint64 first, qint64 last, bool foldsActive,
                           const QColor &textColor);
    void _drawColumnRulers(QPainter &painter, QPointF offset, const QColor &textColor);
    void _drawBracketHighlight(QPainter &painter, QPointF offset, qint64 first, qint64 last, bool foldsActive,
                               const QColor &textColor);
    void _drawBracketBox(QPainter &painter, QPointF offset, qint64 bracketOffset, qint64 line, bool foldsActive,
                         const QColor &color);
    void _drawImeComposition(QPainter &painter, QPointF offset, bool foldsActive);
    QString _cachedLineText(qint64 line);
    // Fills the glyph boxes of scalar columns [from, to) of a line.
    void _fillColumns(QPainter &painter, qint64 line, qint64 from, qint64 to, double originX, double lineTop,
                      const QColor &color);
    double _markLineTop(QPointF offset, qint64 line, bool foldsActive);
    double _markOriginX(QPointF offset) const;
    void _applyScrollToLine(qint64 line);
    void _flashAfterScroll(qint64 line);
    // x and row top of the caret before `index` (UTF-16) in a laid-out line.
    std::pair<double, double> _caretXAndRowTop(const std::shared_ptr<QTextLayout> &paragraph, const QString &text, int index) const;
    // Left and right edges of the character starting at `start`, or none.
    std::optional<std::pair<double, double>> _glyphEdges(const std::shared_ptr<QTextLayout> &paragraph, const QString &text,
                                                         int start) const;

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
    std::function<QTransform()> boxToWindow;

    // ---- properties ----
    CodeFieldRendererConfig _config;
    QList<int> columnRulerColumns;
    bool lineWrap;
    bool enableFolding;
    bool enableGutter;
    QMarginsF innerPadding;

    std::shared_ptr<const HighlightTheme> _editorTheme;
    std::shared_ptr<const GutterStyle> _gutterStyle;
    std::shared_ptr<const CodeSelectionStyle> _selectionStyle;
    bool _appearanceUpdateScheduled = false;
    std::optional<qint64> _flashLine;
    qint64 _caretMemoLine = 0;
    qint64 _caretMemoLineStart = 0;
    std::function<void()> _ensureLayout;
    QList<PaintedNumber> _paintedLineNumbers;
    // Line numbers and fold glyphs shaped once for the gutter's font: a
    // paint only draws them. The font of the last paint keys them all.
    struct GutterGlyphs {
        QStaticText text;
        double width = 0;
    };
    struct GutterShapes {
        QString family;
        double size = 0;
        QFont font;
        double height = 0;
        QHash<qint64, GutterGlyphs> numbers;
        struct Icon {
            QFont font;
            GutterGlyphs glyphs;
            double height = 0;
        };
        QHash<QString, Icon> icons;
    };
    GutterShapes _gutterShapes;
    const GutterGlyphs &_gutterNumber(qint64 number);
    std::optional<QRectF> _selectionStartHandleRect;
    std::optional<QRectF> _selectionEndHandleRect;
    // pointer state
    PointerHooks _pointerHooks;
    QPointF _lastPointerPosition;
    std::optional<QPointF> _pointerDownPosition;
    std::optional<qint64> _selectionAnchorOffset;
    bool _isDragSelecting = false;
    bool _pointerDragged = false;
    std::optional<qint64> _lastClickTime;
    std::optional<QPointF> _lastClickPosition;
    std::optional<qint64> _lastClickOffset;
    std::optional<qint64> _previousClickTime;
    std::optional<QPointF> _previousClickPosition;
    std::optional<qint64> _previousClickOffset;
    bool _lastClickCollapsed = true;
    bool _wordDoubleClickActive = false;
    std::optional<qint64> _wordDoubleClickOffset;
    QPointF _pointerTextPosition(QPointF position) const;
    void _setDragSelecting(bool active);
    // The text of the lines holding both offsets, for word ranges, and the
    // offset of its first character.
    std::pair<std::u32string, qint64> _wordWindow(qint64 a, qint64 b) const;
    std::function<void()> _startLineFlash;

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
    QHash<qint64, QList<CodeFieldIndentGuide>> _indentGuideCache;
    QHash<qint64, int> _indentLevelCache;
    // Wrapped heights with their prefix sums, kept for the life of one wrap
    // width: pruning the line caches never drops them, so line tops cost
    // O(log n) once measured. An entry's length is 1 while measured.
    LayoutMap _wrappedHeights;
    qint64 _wrappedMeasuredPrefix = 0;
    // Paragraphs pruned from the cache, released a batch per paint: freeing
    // thousands of laid-out lines at once would cost one frame its budget.
    std::vector<Paragraph> _retiredParagraphs;
    CodeFieldParagraphMemo _paragraphMemo;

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
    double _imeCompositionCaretX = 0;
    double _imeCompositionWidth = 0;
    // What the input method was last told; never cleared, so a new
    // connection hears the geometry at the first paint that changes it.
    std::optional<QRectF> _lastImeCaretRect;
    std::optional<QRectF> _lastImeComposingRect;
    std::optional<QSizeF> _lastImeEditableSize;

    // ---- folded-line cache ----
    QSet<qint64> _foldedLineSet;
    std::vector<qint64> _sortedFoldedLines;
    // The hidden lines as sorted inclusive runs, for wrapped fold-aware tops.
    std::vector<std::pair<qint64, qint64>> _hiddenRuns;
    bool _hasFoldedLines = false;
    bool _foldedLineCacheDirty = true;

    // ---- controller sync ----
    // The document as the last processed edit left it; it shares every
    // untouched node with the rope, so holding it copies nothing.
    std::optional<RopeTree> _lastDocumentTree;
    qint64 _lastDocumentVersion = -1;
    // Scalars of the document at the last processed edit, known from the
    // start: the first whole replace is told from an edit by it.
    qint64 _lastDocumentLength = 0;
    qint64 _lastHighlighterVersion = -1;
    bool _highlightingGateApplied = false;
    bool _foldOperationInProgress = false;
    bool _caretSyncScheduled = false;
    bool _pendingFoldRecompute = false;
    bool _isComputingFolds = false;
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
