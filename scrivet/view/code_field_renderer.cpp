/*
 * Follows the controller's change flags and document versions and turns them into cache
 * invalidation, layout requests and dirty regions. A text edit goes through _handleEdit, which
 * compares the last rope tree with the current one, drops what the edit touched, and then branches
 * on whether the number of lines changed. The line-keyed caches, the layout map and the wrapped
 * heights share one line numbering, so they have to move together. Scroll listeners shift pixels
 * where they can and mark the rest for painting. Timers, listeners and handlers capture this
 * object, and dispose() releases them.
 */
#include "scrivet/view/code_field_renderer.h"

#include <QGuiApplication>

#include "scrivet/core/scrivet_fold_edit_helper.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/highlight/scrivet_syntax_highlight_edit_helper.h"
#include "scrivet/highlight/syntax_highlighter.h"
#include "scrivet/native/editor_native_api.h"
#include "scrivet/view/scrivet_animation_value.h"
#include "scrivet/view/scrivet_caret_reveal_helper.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Largest change in line count that is patched line by line into the layout map; beyond it the map
// is rebuilt.
constexpr qint64 kCodeFieldMaxPatchedLines = 500;
// How long the layout waits after a larger change in the number of lines.
constexpr qint64 kCodeFieldDeferredLayoutMs = 24;
constexpr qint64 kCodeFieldBracketPauseMs = 500;

// Drops the entries at or after `first` and keeps those before it. `first` must be in the cache's
// own key unit: a line number for the line caches, a scalar offset for the bracket matches.
template<typename Map>
void codeFieldDropFrom(Map &cache, qint64 first)
{
    cache.removeIf([first](const auto &entry) { return entry.key() >= first; });
}

} // namespace

CodeFieldRenderer::CodeFieldRenderer(References refs, CodeFieldRendererConfig config)
    : controller(refs.controller), vscrollController(refs.vscrollController),
      hscrollController(refs.hscrollController), focusNode(std::move(refs.hasFocus)),
      caretBlinkController(refs.caretBlinkController), lineHighlightController(refs.lineHighlightController),
      context(std::move(refs.viewSize)), suggestionOffsetNotifier(refs.suggestionOffsetNotifier),
      boxToWindow(std::move(refs.boxToWindow)),
      _config(std::move(config)), columnRulerColumns(_config.columnRulerColumns), lineWrap(_config.lineWrap),
      enableFolding(_config.enableFolding), enableGutter(_config.enableGutter), innerPadding(_config.innerPadding)
{
    // Comes first because the highlighter's base style uses the text colour and the layout map
    // uses the line height computed here.
    _computeTextMetrics();
    _createSyntaxHighlighter();
    _layoutMap = EditorNativeApi::layoutMapNew();
    _rebuildLayoutMap();
    _gutterPadding = _fontSize;
    _gutterWidth = enableGutter ? 72 : 0;
    _lineCount = controller->lineCount();
    _lastDocumentLength = controller->length();
    _caretPainter = _config.caretColor;
    _resetWrappedHeights();
    _lastSelection = controller->selection();
    if (enableFolding && _lineCount > kLargeDocumentFoldLines)
        _scheduleAsyncFoldComputation();
    // Flags raised before this renderer existed describe the state it starts
    // from, not a change it has to follow.
    controller->selectionOnlyChanged = false;
    controller->bufferedLineEdited = false;
    controller->compositionChanged = false;
    controller->multiCursorsChanged = false;
    // So is the range of the text it starts with: taken as the next edit's
    // own, it would diff and re-highlight the whole document on the first
    // key. A file bound before it is the one it starts with, not a new one
    // to lay out again on the first edit.
    controller->dirtyRange.reset();
    controller->dirtyLine.reset();
    controller->lineStructureChanged = false;
    controller->fileBindingChanged = false;
    // Baseline for the first edit: _handleEdit compares the controller's version and tree with
    // these two.
    _lastDocumentTree = controller->documentSnapshot();
    _lastDocumentVersion = controller->documentVersion();

    // The callbacks capture this, so the listener ids are kept for dispose() to take them off
    // again.
    if (vscrollController)
        _vscrollListener = vscrollController->addListener([this] { _onVerticalScroll(); });
    if (hscrollController)
        _hscrollListener = hscrollController->addListener([this] { _onHorizontalScroll(); });
    if (caretBlinkController)
        _blinkListener = caretBlinkController->addListener([this] { _onCaretBlink(); });
    _listenerIds.push_back(controller->addListener([this] { _onControllerChange(); }));
    if (lineHighlightController)
        _flashListener = lineHighlightController->addListener([this] { _markNeedsPaint(); });
    // A font added later (the icon fonts load in the background) shapes the
    // gutter's numbers and glyphs differently from the kept ones.
    if (qGuiApp)
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, _lifetime.get(), [this] {
            _gutterShapes = GutterShapes{};
            _markNeedsPaint();
        });

    // Lets the controller read and restore the scroll position. The reader returns the pair as
    // horizontal, vertical, while the setter takes vertical first.
    controller->setViewportScrollHandlers(
        [this] {
            return std::pair<double, double>(hscrollController ? hscrollController->ruruvPixels() : 0.0,
                                             vscrollController ? vscrollController->ruruvPixels() : 0.0);
        },
        [this](double vertical, double horizontal) {
            // A position kept from a longer document is clamped: 900 with a maximum extent of 640
            // jumps to 640. Without clients the request is dropped.
            if (vscrollController && vscrollController->hasClients())
                vscrollController->jumpTo(std::clamp(vertical, 0.0, vscrollController->ruruvMaxScrollExtent()));
            if (hscrollController && hscrollController->hasClients())
                hscrollController->jumpTo(
                    std::clamp(horizontal, 0.0, hscrollController->ruruvMaxScrollExtent()));
        });
}

// CodeField calls dispose() itself before this runs; the _disposed flag makes the second call do
// nothing.
CodeFieldRenderer::~CodeFieldRenderer() { dispose(); }

// Derives the font, line height and colour from the configured style. With neither size nor height
// given, a line is 14 * 1.2 = 16.8 high. The colour comes from the style, else from the theme's
// "root" entry, else it is black.
void CodeFieldRenderer::_computeTextMetrics()
{
    const CodeFieldTextStyle &style = _config.textStyle;
    _fontSize = style.fontSize.value_or(14);
    _heightFactor = style.height.value_or(1.2);
    _lineHeight = _fontSize * _heightFactor;
    const auto root = _config.editorTheme.constFind(QStringLiteral("root"));
    if (style.color)
        _textColor = *style.color;
    else if (root != _config.editorTheme.cend() && root->color)
        _textColor = *root->color;
    else
        _textColor = Qt::black;
    _paragraphStyle = QTextOption(Qt::AlignLeft);
    _paragraphStyle.setTextDirection(Qt::LeftToRight);
    _paragraphStyle.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _uiFont = QFont(style.fontFamily);
    // QFont takes whole pixel sizes above zero, so 14.4 becomes 14 here, while _fontSize and
    // _lineHeight keep their fractions.
    _uiFont.setPixelSize(qMax(1, qRound(_fontSize)));
}

// Builds a new highlighter from the current configuration, disposing of the old one first.
// _textColor must already be computed, since it becomes the base style.
void CodeFieldRenderer::_createSyntaxHighlighter()
{
    if (_syntaxHighlighter)
        _syntaxHighlighter->dispose();
    HighlightStyle plain;
    plain.color = _textColor;
    _syntaxHighlighter = std::make_unique<SyntaxHighlighter>(plain, _config.editorTheme, _config.language,
                                                              _config.engines);
    // Lines without a span are laid out in the old highlighter's base style.
    _paragraphMemo.clear();
}

// ---------------------------------------------------------------- sync

void CodeFieldRenderer::_onControllerChange()
{
    // One notification takes one branch: the first raised flag in this order is cleared and
    // handled, and flags tested later stay raised for another notification. The exception is a
    // composition that changed the text, which clears the selection and buffered-line flags as
    // well. With no flag raised, the change is treated as a text edit.
    ScrivetController &c = *controller;
    if (c.searchHighlightsChanged) {
        c.searchHighlightsChanged = false;
        _markNeedsPaint();
        return;
    }
    if (c.multiCursorsChanged) {
        c.multiCursorsChanged = false;
        _markNeedsPaint();
        return;
    }
    if (c.semanticRefreshRequested) {
        c.semanticRefreshRequested = false;
        // Forced, because the gate may have been applied before and would otherwise return at
        // once.
        applySemanticHighlightingGate(true);
        return;
    }
    if (c.virtualRemovedBlocksChanged) {
        c.virtualRemovedBlocksChanged = false;
        qint64 lines = 0;
        // A block has one line more than it has line breaks: "a\nb" counts as 2 and empty content
        // as 1.
        for (const VirtualRemovedBlock &block : c.virtualRemovedBlocks())
            lines += block.content.count(QLatin1Char('\n')) + 1;
        _virtualRemovedLineCount = lines;
        _markNeedsLayout();
        _markNeedsPaint();
        return;
    }
    if (c.compositionChanged) {
        c.compositionChanged = false;
        _caretInfoCache.clear();
        if (!_foldOperationInProgress)
            _ensureCaretVisible();
        // An unchanged version means the document's text did not move, so repainting the carets
        // and the caret's line is enough.
        if (c.documentVersion() == _lastDocumentVersion) {
            _markCaretsDirty();
            _markLinesDirty(c.getLineAtOffset(c.selection().extentOffset),
                            c.getLineAtOffset(c.selection().extentOffset));
            return;
        }
        // The edit path below covers these two as well; left raised, they would send the next
        // notification into the wrong branch.
        c.selectionOnlyChanged = false;
        c.bufferedLineEdited = false;
        _handleEdit();
        return;
    }
    if (c.selectionOnlyChanged) {
        c.selectionOnlyChanged = false;
        if (!_foldOperationInProgress)
            _ensureCaretVisible();
        // The old selection's lines lose their marks, the new one's gain them.
        const auto [oldFirst, oldLast] = _selectionLineSpan();
        // The old span has to be read before this assignment and the new one after it.
        _lastSelection = c.selection();
        const auto [newFirst, newLast] = _selectionLineSpan();
        _markLinesDirty(oldFirst, oldLast);
        _markLinesDirty(newFirst, newLast);
        _markCaretsDirty();
        return;
    }
    if (c.bufferedLineEdited) {
        c.bufferedLineEdited = false;
        if (!_foldOperationInProgress)
            _ensureCaretVisible();
        // Without a line index the place of the edit is unknown, so the whole view is painted.
        if (const std::optional<qint64> line = c.bufferedLineIndex())
            _markLinesDirty(*line, *line);
        else
            _markNeedsPaint();
        _lastSelection = c.selection();
        return;
    }
    _handleEdit();
}

// Brings the caches from the last seen version to the current one. The order is: find the edited
// range, drop what it touched, adjust lines and folds, and only then store the new baseline. A
// notification without a new version changes nothing.
void CodeFieldRenderer::_handleEdit()
{
    ScrivetController &c = *controller;
    if (c.documentVersion() == _lastDocumentVersion)
        return;
    // The edit is read from the trees of this version and the last one,
    // which share every untouched node: a key in a large document never
    // makes or compares its whole text.
    const RopeTree newTree = c.documentSnapshot();
    const RopeTree oldTree = _lastDocumentTree.value_or(newTree);
    // Comparing roots replaces comparing texts. With no earlier tree, oldTree falls back to
    // newTree and the roots would match, so that case counts as a change by itself.
    const bool textChanged = !_lastDocumentTree || newTree.root() != oldTree.root();
    if (textChanged) {
        _caretInfoCache.clear();
        _caretMemoOffset = -1;
        _pauseBracketHighlightDuringTyping();
    }
    const std::optional<EditorRange> range = c.dirtyRange;
    const bool fileBindingChanged = c.fileBindingChanged;
    qint64 rangeStart = 0;
    qint64 rangeEnd = 0;
    bool fullReplace = false;
    // Offsets of the controller count scalars; the texts here are UTF-16.
    if (range && range->start >= 0) {
        // The range is clamped to the new text: with 10 scalars, 8 to 14 becomes 8 to 10, and a
        // range starting at 12 shrinks to the empty 10 to 10.
        const qint64 newScalars = c.length();
        rangeStart = std::min(range->start, newScalars);
        rangeEnd = std::clamp(range->end, rangeStart, newScalars);
        const qint64 oldScalars = _lastDocumentLength;
        fullReplace = ScrivetSyntaxHighlightEditHelper::isFullDocumentReplace(rangeEnd, rangeStart,
                                                                              fileBindingChanged, newScalars,
                                                                              oldScalars);
    }
    if (fileBindingChanged || fullReplace) {
        // After a replacement the kept lines describe another text, so everything is reset and no
        // difference is computed.
        _resetSyntaxCachesAfterBufferReplace(fileBindingChanged);
    } else if (range && range->start >= 0) {
        // The span [rangeStart, rangeEnd) of the new text took the place of
        // one as much longer or shorter as the old text was.
        const qint64 removedEnd =
            std::clamp(rangeEnd + oldTree.lenChars() - newTree.lenChars(), rangeStart, qint64(oldTree.lenChars()));
        // For example, replacing four scalars at 5 with one turns 20 scalars into 17. The new span
        // is 5 to 6 and removedEnd is 6 + 20 - 17 = 9, so [5, 9) of the old text was removed.
        const QString inserted = RopeBridge(newTree).slice(quint64(rangeStart), quint64(rangeEnd));
        const QString removed = RopeBridge(oldTree).slice(quint64(rangeStart), quint64(removedEnd));
        const qint64 editLine = c.getLineAtOffset(rangeStart);
        _syntaxHighlighter->applyDocumentEdit(editLine, rangeStart, removedEnd, inserted, removed);
        const qint64 firstLine = std::max<qint64>(editLine, 0);
        // Texts, layouts and indents go from the edited line down. Widths and heights stay for
        // now; the dirty line or a changed line count drops them below.
        codeFieldDropFrom(_paragraphCache, firstLine);
        codeFieldDropFrom(_lineTextCache, firstLine);
        codeFieldDropFrom(_indentGuideCache, firstLine);
        codeFieldDropFrom(_indentLevelCache, firstLine);
        // Keyed by offset and not by line, hence rangeStart.
        codeFieldDropFrom(_bracketMatchCache, rangeStart);
        _caretInfoCache.clear();
    }
    const qint64 lineCount = c.lineCount();
    const bool lineCountChanged = lineCount != _lineCount;
    const std::optional<qint64> dirtyLine = c.dirtyLine;
    if (dirtyLine) {
        const qint64 line = *dirtyLine;
        _lineWidthCache.remove(line);
        _lineTextCache.remove(line);
        _paragraphCache.remove(line);
        _lineHeightCache.remove(line);
        _forgetWrappedHeight(line);
        _syntaxHighlighter->invalidateLines({line});
    }
    // The range and the dirty line were copied above, so they can be cleared here before the next
    // edit records its own.
    c.clearDirtyRegion();
    // With an equal line count _handleLineCountChange does not run, so the rebuild it would do for
    // a replaced buffer happens here.
    if ((fileBindingChanged || fullReplace) && !lineCountChanged) {
        _rebuildLayoutMap();
        _resetWrappedHeights();
        _markNeedsLayout();
        _markNeedsPaint();
    }
    if (lineCountChanged) {
        _handleLineCountChange(_lineCount, lineCount, fileBindingChanged, fullReplace, dirtyLine);
    } else if (!dirtyLine) {
        _markNeedsPaint();
    } else {
        _handleOneLineChange(*dirtyLine);
    }
    const bool focused = focusNode && focusNode();
    if (focused && !_foldOperationInProgress && textChanged)
        _ensureCaretVisible();
    if (textChanged) {
        // Stored only now, because the removed text above was still read from the old tree.
        _lastDocumentTree = newTree;
        _lastDocumentLength = c.length();
        _lastDocumentVersion = c.documentVersion();
    }
    _lastSelection = c.selection();
}

// Shifts line-indexed state by the difference in line count: caches first, then folds, then the
// layout map and the wrapped heights. Small changes are patched line by line; a new file, a full
// replacement or a large change rebuilds instead.
void CodeFieldRenderer::_handleLineCountChange(qint64 oldCount, qint64 lineCount, bool fileBindingChanged,
                                               bool fullReplace, std::optional<qint64> dirtyLine)
{
    ScrivetController &c = *controller;
    const qint64 delta = lineCount - oldCount;
    qint64 editLine = 0;
    // Without a dirty line the caret's line stands for the edit, with the caret clamped to the
    // text.
    if (dirtyLine)
        editLine = *dirtyLine;
    else
        editLine = c.getLineAtOffset(std::clamp<qint64>(c.selection().extentOffset, 0, c.length()));
    // Set before _deferLayout below, which estimates the new content height from it.
    _lineCount = lineCount;
    _lineYOffsetCache.clear();
    _caretInfoCache.clear();
    _caretMemoOffset = -1;
    const qint64 fromLine = std::max<qint64>(editLine - 1, 0);
    if (fileBindingChanged || fullReplace) {
        _lineTextCache.clear();
        _lineWidthCache.clear();
        _paragraphCache.clear();
        _lineHeightCache.clear();
        _indentGuideCache.clear();
        _indentLevelCache.clear();
        _bracketMatchCache.clear();
        _syntaxHighlighter->invalidateAll();
    } else {
        codeFieldDropFrom(_paragraphCache, fromLine);
        codeFieldDropFrom(_lineTextCache, fromLine);
        codeFieldDropFrom(_lineWidthCache, fromLine);
        codeFieldDropFrom(_lineHeightCache, fromLine);
        codeFieldDropFrom(_indentGuideCache, fromLine);
        codeFieldDropFrom(_indentLevelCache, fromLine);
        _syntaxHighlighter->invalidateRange(fromLine, lineCount);
    }
    if (!enableFolding) {
        _invalidateFoldRanges(fromLine);
    } else if (fileBindingChanged) {
        _foldRangeCache.clear();
        _foldedLineCacheDirty = true;
        _lineYOffsetCache.clear();
    } else {
        // Null entries are left out, as they hold no range that could be moved.
        FoldMap live;
        for (const auto &[start, range] : _foldRangeCache)
            if (range)
                live.emplace(start, range);
        FoldMap moved = ScrivetFoldEditHelper::adjustFoldRangesForLineChange(editLine, live, delta);
        _foldRangeCache = moved;
        _foldedLineCacheDirty = true;
        _lineYOffsetCache.clear();
        FoldMap folded;
        for (const auto &[start, range] : moved)
            if (range && range->isFolded)
                folded.emplace(start, range);
        // The layout map reads its hidden lines from the controller's foldings, so the moved folds
        // must be stored before the map is patched or rebuilt below.
        c.setFoldings(std::move(folded));
    }
    _deferLayout(delta);
    if (fileBindingChanged || fullReplace || std::abs(delta) > kCodeFieldMaxPatchedLines) {
        _rebuildLayoutMap();
        _resetWrappedHeights();
    } else if (delta > 0) {
        _updateLayoutMapLine(editLine);
        for (qint64 i = 1; i <= delta; ++i) {
            const qint64 line = editLine + i;
            _layoutMap->insertLine(quint64(line), quint64(c.getLineText(line).size()), float(_lineHeight),
                                   _layoutMapLineHidden(line));
            _wrappedHeights.insertLine(quint64(line), 0, float(_lineHeight), false);
        }
        _forgetWrappedHeight(editLine);
        _wrappedMeasuredPrefix = std::min(_wrappedMeasuredPrefix, editLine);
    } else if (delta < 0) {
        for (qint64 i = 0; i < -delta; ++i) {
            _layoutMap->removeLine(quint64(editLine + 1));
            _wrappedHeights.removeLine(quint64(editLine + 1));
        }
        _updateLayoutMapLine(editLine);
        _forgetWrappedHeight(editLine);
        // Measured lines can no longer be counted past the edit: with editLine 7, a prefix of 40
        // falls to 7 and one of 3 stays.
        _wrappedMeasuredPrefix = std::min(_wrappedMeasuredPrefix, editLine);
    }
    // Inserted lines are measured once they are known (within the patch
    // bound), so a long pasted line widens the content at once.
    if (!lineWrap && delta > 0 && delta <= kCodeFieldMaxPatchedLines && !fileBindingChanged && !fullReplace &&
        _maxLineWidth > 0) {
        // Starts at the edited line itself, whose text may have changed along with the insertion.
        // The content width can grow here but not shrink.
        for (qint64 line = editLine; line <= editLine + delta && line < lineCount; ++line) {
            const double width = _getLineWidth(line);
            if (width > _maxLineWidth) {
                _maxLineWidth = width;
                _markNeedsLayout();
            }
        }
    }
    // Lines below the edit have moved, so the dirty area reaches from here downwards.
    _markLinesDirtyFrom(fromLine);
}

// Handles an edit within one line, with the number of lines unchanged. The line's cached fold
// range is dropped and its header looked at again, then its width decides whether a layout is
// needed.
void CodeFieldRenderer::_handleOneLineChange(qint64 line)
{
    if (line < 0 || line >= _lineCount)
        return;
    const auto cached = _foldRangeCache.find(line);
    // Copied out before the erase, which invalidates the iterator; _refoldEditedHeader still needs
    // the earlier range.
    const FoldRange::Ptr previous = cached != _foldRangeCache.end() ? cached->second : nullptr;
    if (cached != _foldRangeCache.end())
        _foldRangeCache.erase(cached);
    _foldedLineCacheDirty = true;
    _refoldEditedHeader(line, previous);
    const double width = _getLineWidth(line);
    // Room left for text: 800 wide with a gutter of 72 and 8 of padding on either side leaves 712.
    const double available = _size.width() - _gutterWidth - innerPadding.left() - innerPadding.right();
    // The widest line measured so far stays the content width: a line that
    // only outgrows the text area must not narrow it and hide another line.
    if (width > _maxLineWidth) {
        _maxLineWidth = width;
        _markNeedsLayout();
    } else if (width > available) {
        _markNeedsLayout();
    }
    // A wrapped line may change its height and move every line below it.
    if (lineWrap)
        _markLinesDirtyFrom(line);
    else
        _markLinesDirty(line, line);
    _updateLayoutMapLine(line);
}

// ---------------------------------------------------------------- layout map

bool CodeFieldRenderer::_layoutMapLineHidden(qint64 line) const
{
    // Stopping at the first fold that starts at or after the line relies on the foldings being
    // ordered by start line.
    for (const auto &[start, range] : controller->foldings()) {
        if (start >= line)
            break;
        if (range && range->isFolded && range->startLine < line && line <= range->endLine)
            return true;
    }
    return false;
}

// Builds the whole map again from the controller's line lengths and foldings, so both must be up
// to date before the call. The cost grows with the document, which is why small edits patch single
// lines instead.
void CodeFieldRenderer::_rebuildLayoutMap()
{
    ++_stats.layoutMapRebuilds;
    _layoutMap->clear();
    const qint64 lineCount = controller->lineCount();
    // Collected once, so that each line below needs a lookup and not a walk over the folds. Nested
    // folds may add a line twice without effect.
    QSet<qint64> hidden;
    for (const auto &[start, range] : controller->foldings()) {
        if (!range || !range->isFolded)
            continue;
        // Bounded by the last line, in case a fold's end lies beyond the present document.
        for (qint64 line = range->startLine + 1; line <= std::min(range->endLine, lineCount - 1); ++line)
            hidden.insert(line);
    }
    const float height = float(_lineHeight);
    // The lengths come from one pass over the rope: a large document's lines
    // made as texts cost the window more than its frame.
    const std::vector<std::int64_t> lengths = controller->rope().handle()->snapshot().lineUtf16Lengths();
    std::vector<LayoutMap::Entry> entries;
    entries.reserve(size_t(std::max<qint64>(lineCount, 0)));
    // A line without a reported length is entered with length 0, so the map still gets one entry
    // per line.
    for (qint64 line = 0; line < lineCount; ++line)
        entries.push_back({quint64(size_t(line) < lengths.size() ? lengths[size_t(line)] : 0), height,
                           hidden.contains(line)});
    _layoutMap->assign(entries);
}

// Refreshes the length and hidden state of one line. Lines outside the document are ignored, so
// callers need not check the index.
void CodeFieldRenderer::_updateLayoutMapLine(qint64 line)
{
    if (line < 0 || line >= controller->lineCount())
        return;
    _layoutMap->updateLine(quint64(line), quint64(controller->getLineText(line).size()), float(_lineHeight),
                           _layoutMapLineHidden(line));
}

// ---------------------------------------------------------------- deferral

void CodeFieldRenderer::_deferLayout(qint64 delta)
{
    // Changes of up to 4 lines ask for a layout right away; larger ones wait for the timer.
    // Cancelling the pending timer first means a quick run of large changes ends in one layout,
    // after the last of them.
    _deferredLayoutTimer.cancel();
    if (std::abs(delta) <= 4) {
        _layoutDeferred = false;
        _markNeedsLayout();
        _scheduleCaretSyncAfterLayout();
        return;
    }
    _layoutDeferred = true;
    if (_hasContentMetrics) {
        // Estimates the height until the real layout: going from 100 laid-out lines to 130 at a
        // line height of 20 adds 600. It is marked inexact, since wrapping and folds are not
        // considered.
        _contentHeight += double(_lineCount - _laidOutLineCount) * _lineHeight;
        _contentHeightExact = false;
    }
    // Moves the base of the estimate along, so a second change before the layout adds only its own
    // lines.
    _laidOutLineCount = _lineCount;
    if (!_foldOperationInProgress)
        _ensureCaretVisible();
    _markNeedsPaint();
    _deferredLayoutTimer = ScrivetHost::clock().singleShot(kCodeFieldDeferredLayoutMs, _lifetime.get(), [this] {
        _layoutDeferred = false;
        _markNeedsLayout();
        _markNeedsPaint();
        _scheduleCaretSyncAfterLayout();
    });
}

// Reveals the caret after the frame, when the scroll extents can reflect the new layout. Several
// requests before that frame share one callback.
void CodeFieldRenderer::_scheduleCaretSyncAfterLayout()
{
    if (_caretSyncScheduled || _foldOperationInProgress)
        return;
    _caretSyncScheduled = true;
    ScrivetHost::afterFrame(_lifetime.get(), [this] {
        _caretSyncScheduled = false;
        // Checked again at this point because the renderer may have been detached, or the scroll
        // controllers may have lost their clients, since the request.
        if (_attached && vscrollController && hscrollController && vscrollController->hasClients() &&
            hscrollController->hasClients())
            _ensureCaretVisible();
    });
}

// Drops what was derived from the old buffer. Folds are forgotten only for another file; a full
// replacement within the same file keeps them for the line count handling to move. The layout map
// is left to the caller.
void CodeFieldRenderer::_resetSyntaxCachesAfterBufferReplace(bool fileChanged)
{
    _syntaxHighlighter->invalidateAll();
    _syntaxHighlighter->clearSemanticHighlighting();
    _paragraphCache.clear();
    _lineTextCache.clear();
    _lineWidthCache.clear();
    _lineHeightCache.clear();
    _bracketMatchCache.clear();
    _indentGuideCache.clear();
    _indentLevelCache.clear();
    _caretInfoCache.clear();
    _resetWrappedHeights();
    if (fileChanged) {
        _pendingFoldRecompute = true;
        _foldRangeCache.clear();
        _foldedLineCacheDirty = true;
        _lineYOffsetCache.clear();
    }
}

// Watches the highlighter's version, which is separate from the controller's. A new one does not
// tell which lines it concerns, so the line caches are emptied as a whole.
void CodeFieldRenderer::_checkDocumentVersionAndClearCache()
{
    const qint64 version = _syntaxHighlighter->documentVersion();
    if (version == _lastHighlighterVersion)
        return;
    _lastHighlighterVersion = version;
    _paragraphCache.clear();
    _lineTextCache.clear();
    _lineWidthCache.clear();
    _lineHeightCache.clear();
    _bracketMatchCache.clear();
    _indentGuideCache.clear();
    _lineYOffsetCache.clear();
    _caretInfoCache.clear();
    _indentLevelCache.clear();
}

// Runs once unless forced. Kept layouts carry their highlighting, so they are dropped here; the
// paragraph memo can stay because it compares spans before reusing a layout.
void CodeFieldRenderer::applySemanticHighlightingGate(bool force)
{
    if (!force && _highlightingGateApplied)
        return;
    _highlightingGateApplied = true;
    _syntaxHighlighter->setAnalyzerRichHighlightingEnabled();
    _paragraphCache.clear();
    _lineTextCache.clear();
    _markNeedsPaint();
}

// Each text change restarts the wait: with edits at 0 and 300 ms, highlighting resumes at 800 ms.
void CodeFieldRenderer::_pauseBracketHighlightDuringTyping()
{
    _bracketHighlightPaused = true;
    _bracketPauseTimer.cancel();
    _bracketPauseTimer = ScrivetHost::clock().singleShot(kCodeFieldBracketPauseMs, _lifetime.get(), [this] {
        _bracketHighlightPaused = false;
        _markNeedsPaint();
    });
}

// ---------------------------------------------------------------- caret

void CodeFieldRenderer::_ensureCaretVisible()
{
    ++_stats.caretReveals;
    ScrivetController &c = *controller;
    // Read and cleared before any early return, so a suppression is spent on this call and does
    // not carry over to a later one.
    const bool suppressed = std::exchange(c.skipNextCaretReveal, false);
    if (!ScrivetCaretRevealHelper::shouldScrollToCaret(c.length(), c.selection(), suppressed, c.autoScrollHold))
        return;
    if (!vscrollController || !vscrollController->hasClients() || !hscrollController ||
        !hscrollController->hasClients())
        return;
    const CaretInfo caret = _getCaretInfo();
    // The caret is measured from the text origin; gutter and padding bring it into the coordinates
    // that the scroll offsets use.
    const double caretX = caret.x + _gutterWidth + innerPadding.left();
    const double caretY = caret.y + innerPadding.top();
    const double vScroll = vscrollController->ruruvPixels();
    const double hScroll = _effectiveHScroll();
    const double visibleHeight = vscrollController->ruruvViewportDimension() - innerPadding.bottom();
    const double visibleWidth = hscrollController->ruruvViewportDimension() - innerPadding.right();
    // Relative to the viewport and clamped to its visible part, so a caret out of view still gives
    // a position at the edge.
    if (suggestionOffsetNotifier)
        *suggestionOffsetNotifier = QPointF(std::clamp(caretX - hScroll, 0.0, std::max(0.0, visibleWidth)),
                                            std::clamp(caretY - vScroll, 0.0, std::max(0.0, visibleHeight)));
    // Scrolls just far enough: at offset 200 with 300 visible, a caret at 490 that is 20 high ends
    // at 510, so the view jumps to 510 - 300 = 210.
    const double vMax = vscrollController->ruruvMaxScrollExtent();
    if (caretY >= 0 && caretY <= vScroll + innerPadding.top())
        vscrollController->jumpTo(std::clamp(caretY - innerPadding.top(), 0.0, vMax));
    else if (caretY + caret.height > vScroll + visibleHeight)
        vscrollController->jumpTo(std::clamp(caretY + caret.height - visibleHeight, 0.0, vMax));
    // The same horizontally: at offset 0 with 400 visible, a caret at 450 scrolls to 451.5 - 400 =
    // 51.5. To the left, the caret lands just after the gutter and padding. A caret already in
    // view returns without a jump.
    double target = 0;
    if (caretX < hScroll + innerPadding.left() + _gutterWidth)
        target = caretX - innerPadding.left() - _gutterWidth;
    else if (caretX + 1.5 > hScroll + visibleWidth)
        target = caretX + 1.5 - visibleWidth;
    else
        return;
    hscrollController->jumpTo(std::clamp(target, 0.0, hscrollController->ruruvMaxScrollExtent()));
}

// A blink repaints the carets alone, and only with focus and while the controller is not deferring
// expensive work.
void CodeFieldRenderer::_onCaretBlink()
{
    if (!controller->shouldDeferExpensiveLspWork() && focusNode && focusNode())
        _markCaretsDirty();
}

// Records a scroll as a pixel shift plus a strip to paint, which CodeField collects through
// takeScrollShift() and takeDirtyRegion().
void CodeFieldRenderer::_onVerticalScroll()
{
    if (suggestionOffsetNotifier && controller->suggestionsNotifier.has_value() &&
        suggestionOffsetNotifier->has_value() && (*suggestionOffsetNotifier)->y() >= 0) {
        const CaretInfo caret = _getCaretInfo();
        *suggestionOffsetNotifier = QPointF((*suggestionOffsetNotifier)->x(), caret.y - vscrollController->ruruvPixels());
    }
    // What stays in view moves with the scroll; only the strip that comes
    // into view is painted anew.
    const double top = vscrollController->ruruvPixels();
    const double delta = top - _paintedScrollTop;
    // Updated at every notification, so delta is the latest step while _scrollShift adds up the
    // steps not yet collected.
    _paintedScrollTop = top;
    const QRectF box = _boxRect();
    // Once the shift reaches the view's height nothing on screen can be reused: 500 pending plus
    // 150 more in a box of 600 paints everything.
    if (std::abs(_scrollShift + delta) >= box.height()) {
        _scrollShift = 0;
        _markNeedsPaint();
        return;
    }
    _scrollShift += delta;
    // What was waiting to be painted moved with the content.
    _dirtyRegion.translate(0, -qRound(delta));
    // One pixel more than the step covers fractional positions. Scrolling down by 40 dirties the
    // bottom 41 pixels, scrolling up by 40 the top 41.
    const double strip = std::abs(delta) + 1;
    _markNeedsPaintRect(delta > 0 ? QRectF(0, box.height() - strip, box.width(), strip)
                                  : QRectF(0, 0, box.width(), strip));
}

void CodeFieldRenderer::_onHorizontalScroll()
{
    if (suggestionOffsetNotifier && controller->suggestionsNotifier.has_value() &&
        suggestionOffsetNotifier->has_value() && (*suggestionOffsetNotifier)->x() >= 0) {
        const CaretInfo caret = _getCaretInfo();
        *suggestionOffsetNotifier = QPointF(caret.x - _effectiveHScroll(), (*suggestionOffsetNotifier)->y());
    }
    // Only vertical shifts are tracked, so a horizontal scroll paints the whole view again.
    _markNeedsPaint();
}

// ---------------------------------------------------------------- folds

void CodeFieldRenderer::replaceFoldRanges(FoldMap ranges)
{
    // This cache holds open and folded ranges alike, while the controller receives the folded
    // ones. It must receive them before _rebuildLayoutMap, which reads the hidden lines from
    // there.
    _foldRangeCache = std::move(ranges);
    _foldedLineCacheDirty = true;
    _lineYOffsetCache.clear();
    _caretInfoCache.clear();
    FoldMap folded;
    for (const auto &[start, range] : _foldRangeCache)
        if (range && range->isFolded)
            folded.emplace(start, range);
    controller->setFoldings(std::move(folded));
    _rebuildLayoutMap();
    _markNeedsLayout();
    _markNeedsPaint();
}

// ---------------------------------------------------------------- lifecycle

void CodeFieldRenderer::detach()
{
    // Stops the timers, whose callbacks would otherwise still run on this object. After-frame
    // callbacks are not cancelled here; the caret sync checks _attached instead.
    _foldOperationInProgress = false;
    _bracketPauseTimer.cancel();
    _wrapWidthTimer.cancel();
    _deferredLayoutTimer.cancel();
    _foldComputationTimer.cancel();
    _attached = false;
}

// Undoes what the constructor registered and may be called repeatedly. The scroll and blink
// controllers and the controller itself must still exist at the first call, since listeners are
// removed from them.
void CodeFieldRenderer::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    detach();
    if (caretBlinkController)
        caretBlinkController->removeListener(_blinkListener);
    for (const int id : _listenerIds)
        controller->removeListener(id);
    if (vscrollController)
        vscrollController->removeListener(_vscrollListener);
    if (hscrollController)
        hscrollController->removeListener(_hscrollListener);
    if (lineHighlightController)
        lineHighlightController->removeListener(_flashListener);
    // These handlers can capture the renderer, so the controller must not keep them beyond this
    // point.
    controller->setScrollToLineHandler(nullptr);
    controller->setViewportScrollHandlers(nullptr, nullptr);
    if (_syntaxHighlighter)
        _syntaxHighlighter->dispose();
    // Ends what used _lifetime as its context object, such as the font database connection.
    _lifetime.reset();
}

} // namespace orvane
