#pragma once

#include "scrivet/core/edit_operation.h"
#include "scrivet/core/editor_clock.h"
#include "scrivet/core/editor_selection.h"
#include "scrivet/core/editor_value_notifier.h"
#include "scrivet/core/scrivet_change.h"
#include "scrivet/core/scrivet_text_snapshot.h"
#include "scrivet/core/fold_range.h"
#include "scrivet/core/ime_editing_value.h"
#include "scrivet/core/scrivet_decorations.h"
#include "scrivet/core/scrivet_macos_selector_helper.h"
#include "scrivet/core/search_highlight.h"
#include "scrivet/core/text_input_connection.h"
#include "scrivet/core/undo_redo_controller.h"
#include "scrivet/lsp/lsp_text_edit.h"
#include "scrivet/native/rope.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

class EditorClipboard;

// The document controller of one open editor: the text in a rope, the
// in-line typing buffer, the single edit pipeline, selection, text input,
// undo hookup, folds and the caret and editing commands. Offsets count
// Unicode scalars; positions at the text-input boundary count UTF-16 units.
// Everything runs on the UI thread.
class ScrivetController : public QObject, public TextInputClient {
public:
    static inline const QString tabSpace = QStringLiteral("\t");
    static constexpr qint64 kFlushDelayMs = 100;
    static constexpr qint64 kActiveEditingMs = 450;
    static constexpr qint64 kImeSyncDelayMs = 50;
    static constexpr qint64 kImeSliceChars = 4096;

    struct FocusNode {
        std::function<bool()> hasFocus;
        std::function<void()> requestFocus;
        std::function<void()> unfocus;
    };
    enum class FloatingCursorState { Start, Update, End };

    ScrivetController();
    ~ScrivetController() override;

    // ---- document queries (in-line buffer applied) ----
    QString text();
    // The text of this revision without making it (see ScrivetTextSnapshot).
    ScrivetTextSnapshot textSnapshot() const;
    qint64 length() const;
    qint64 lineCount() const;
    QString getLineText(qint64 line) const;
    qint64 getLineStartOffset(qint64 line) const;
    qint64 getLineAtOffset(qint64 offset) const;
    QStringList getLinesRange(qint64 start, qint64 end) const;
    qint64 bufferCursorColumn() const;
    qint64 documentVersion() const { return _documentVersion; }
    // The in-line buffer's line while it holds edits the rope has not seen;
    // the view paints that line from bufferedLineText() meanwhile.
    std::optional<qint64> bufferedLineIndex() const
    {
        return _bufferActive() ? _bufferLineIndex : std::optional<qint64>();
    }
    const QString &bufferedLineText() const { return _bufferText; }
    const Rope &rope() const { return _rope; }

    // ---- edits ----
    void replaceRange(qint64 start, qint64 end, const QString &text, bool preserveOldCursor = false);
    void insertText(const QString &text, qint64 line, qint64 column);

    // ---- state and lifecycle ----
    int addListener(std::function<void()> listener);
    // A listener that also hears the revision and the changed span; both
    // kinds share one list and one order.
    using ChangeListener = std::function<void(const ScrivetChange &change)>;
    int addChangeListener(ChangeListener listener);
    void removeListener(int id);
    void notifyListeners();
    void clearDirtyRegion();
    EditorSelection selection() { return _selection(); }
    void setSelection(const EditorSelection &selection);
    void setSelectionSilently(const EditorSelection &selection);
    void setSelectionImmediately(const EditorSelection &selection);
    void setText(const QString &text);
    // setText for a text whose rope was built elsewhere (on a worker).
    void setTextRope(std::shared_ptr<RopeBridge> rope);
    // Reads the file (strict UTF-8, block by block); a read error reaches the
    // caller with the path stored and the document unchanged.
    void setOpenedFile(const QString &path);
    const QString &openedFile() const { return _openedFile; }
    // The document as the bytes of its file: UTF-8, after the byte-order mark
    // the file was opened with, so that writing them keeps the file as it
    // was wherever nothing was edited.
    QByteArray fileBytes();
    void bindOpenedFile(const QString &path);
    bool isBoundToFile(const QString &path) const;
    void setUndoController(UndoRedoController *controller);
    UndoRedoController *undoController() const { return _undoController; }
    void scrollToLine(qint64 line, bool flashLine = true);
    void setViewportScrollHandlers(std::function<std::pair<double, double>()> capture,
                                   std::function<void(double, double)> restore);
    void setScrollToLineHandler(std::function<void(qint64)> handler) { _scrollToLineHandler = std::move(handler); }
    void requestSemanticHighlightingRefresh();
    bool shouldDeferExpensiveLspWork() const;
    void dispose();
    bool isDisposed() const { return _disposed; }
    bool isActiveEditing() const { return _activeEditing; }

    // ---- text input ----
    ImeEditingValue currentTextEditingValue() override { return _buildCurrentImeEditingValue(); }
    void updateEditingValueWithDeltas(const QList<TextEditingDelta> &deltas) override;
    void updateEditingValue(const ImeEditingValue &value) override;
    void performSelector(const QString &name) override;
    void updateFloatingCursor(FloatingCursorState state, std::optional<QPointF> offset = std::nullopt);
    void connectionClosed() override;
    ImeEditingValue _buildCurrentImeEditingValue();
    void _syncToConnection();
    void _scheduleSyncToConnection();
    void _commitCompositionInPlace();
    EditorSelection _commitCompositionAndRemapSelection(const EditorSelection &selection);
    const std::optional<ImeComposition> &imeComposition() const { return _imeComposition; }
    void setInputConnection(std::shared_ptr<TextInputConnection> connection) { _inputConnection = std::move(connection); }
    const std::shared_ptr<TextInputConnection> &inputConnection() const { return _inputConnection; }
    void setFocusNode(std::optional<FocusNode> node) { _focusNode = std::move(node); }
    void setImeResetCallback(std::function<void()> callback) { _imeResetCallback = std::move(callback); }
    void setSelectorHandler(std::function<void(const QString &)> handler) { _selectorHandler = std::move(handler); }
    void setFloatingCursorCallbacks(std::function<std::optional<QPointF>()> caretProvider,
                                    std::function<qint64(QPointF)> positionResolver);
    static qint64 scalarToUtf16Offset(const QString &text, qint64 n);
    static qint64 utf16ToScalarOffset(const QString &text, qint64 p);
    static qint64 scalarToStringIndex(const QString &text, qint64 n) { return scalarToUtf16Offset(text, n); }

    // ---- folds ----
    const FoldMap &foldings() const { return _foldings; }
    void setFoldings(FoldMap folds);
    void _rebuildFoldSortedCache();
    bool isLineInFoldedRegion(qint64 line) const;
    FoldRange::Ptr getFoldRangeAtCurrentLine(qint64 line) const;
    std::optional<qint64> getFoldStartForLine(qint64 line) const;
    std::optional<std::pair<qint64, qint64>> _expandedOffsetsForCollapsedFolds(qint64 start, qint64 end) const;
    void _forgetFoldsOverlappingDeletedRange(qint64 start, qint64 end);

    // ---- caret and selection commands ----
    void pressLetfArrowKey(bool isShiftPressed = false);
    void pressRightArrowKey(bool isShiftPressed = false);
    void pressUpArrowKey(bool isShiftPressed = false);
    void pressDownArrowKey(bool isShiftPressed = false);
    void pressHomeKey(bool isShiftPressed = false);
    void pressEndKey(bool isShiftPressed = false);
    void pressDocumentHomeKey(bool shift);
    void pressDocumentEndKey(bool shift);
    void setAltPressedProvider(std::function<bool()> provider) { _altPressed = std::move(provider); }

    // ---- editing commands ----
    void insertAtCurrentCursor(const QString &text, bool replaceTypedChar = false);
    QString getCurrentWordPrefix(const QString &documentText, qint64 offset) const;
    void backspace();
    // The Delete key.
    void deleteForward();
    void indent();
    void unindent();
    void copy();
    void cut();
    QCoro::Task<void> paste();
    void selectAll();
    void setClipboard(EditorClipboard *clipboard) { _clipboard = clipboard; }

    // ---- completion ----
    QString getCurrentWordPrefixAt(qint64 offset) const;
    QCoro::Task<void> acceptSuggestion(qint64 selectedIndex = 0);
    static QString _extractSuggestionText(const QVariant &entry);
    void setCurrentlySelectedSuggestion(std::optional<qint64> index) { selectedSuggestionNotifier.setValue(index); }
    void requestCompletionsAtCursor();
    static bool _isCompletionTriggerChar(const QString &text);
    static bool _isAlpha(const QString &text);
    bool isAcceptingSuggestion() const { return _acceptingSuggestion; }

    // ---- workspace edits ----
    // False when no file is bound; otherwise whether an edit or a command
    // was applied. A malformed "newText" fails before any edit.
    QCoro::Task<bool> applyWorkspaceEdit(QVariant action);
    QCoro::Task<void> _runPreservingEditorViewport(std::function<QCoro::Task<void>()> action);
    bool _applyLspTextEdits(const QList<LspTextEdit> &edits);

    // ---- line commands ----
    void toggleLineComment();
    QString lineCommentPrefix() const;
    void duplicateLine();
    void moveLineUp();
    void moveLineDown();

    // ---- secondary cursors ----
    bool hasMultiCursors() const { return !_multiCursors.isEmpty(); }
    void addMultiCursor(qint64 line, qint64 character);
    void clearMultiCursors();
    void moveMultiCursorsLeft(bool shift);
    void moveMultiCursorsRight(bool shift);
    void moveMultiCursorsUp(bool shift);
    void moveMultiCursorsDown(bool shift);
    void insertAtAllCursors(const QString &text);
    void backspaceAtAllCursors();
    void deleteAtAllCursors();

    // ---- platform edit selectors ----
    void applyMacosEditCommand(ScrivetMacosEditCommand command);

    // ---- change record and flags for the view ----
    std::optional<qint64> dirtyLine;
    std::optional<EditorRange> dirtyRange;
    bool lineStructureChanged = false;
    bool bufferedLineEdited = false;
    bool readOnly = false;
    bool selectionOnlyChanged = false;
    bool fileBindingChanged = false;
    bool compositionChanged = false;
    bool virtualRemovedBlocksChanged = false;
    bool semanticRefreshRequested = false;
    bool searchHighlightsChanged = false;
    bool multiCursorsChanged = false;
    bool documentHighlightsCleared = false;
    bool autoScrollHold = false;
    bool skipNextCaretReveal = false;
    bool scrollToLineWithoutFlash = false;
    // The completion list on show (entries: maps, strings or QObjects); the
    // caret keys close it.
    EditorValueNotifier<QVariantList> suggestionsNotifier;
    // The highlighted entry's index.
    EditorValueNotifier<qint64> selectedSuggestionNotifier;
    // Code actions of the file in protocol shape; no producer fills it yet.
    EditorValueNotifier<QVariantList> codeActionsNotifier;
    MultiCursorList multiCursors() const { return _multiCursors; }

    // ---- decorations ----
    // Replaces the diff review's marks (ids "git-..."); others stay.
    void setGitDiffDecorations(const QList<AddedLineRange> &added, const QList<RemovedLineBlock> &removed);
    void clearGitDiffDecorations();
    void addLineDecoration(const LineDecoration &decoration);
    void addGutterDecoration(const GutterDecoration &decoration);
    // Copies: a list taken before a change keeps what it held.
    QList<LineDecoration> lineDecorations() const { return _lineDecorations; }
    QList<GutterDecoration> gutterDecorations() const { return _gutterDecorations; }
    QList<VirtualRemovedBlock> virtualRemovedBlocks() const { return _virtualRemovedBlocks; }
    QList<DocumentHighlight> documentHighlights() const { return _documentHighlights; }
    QList<DocumentColor> documentColors() const { return _documentColors; }
    // Called before a line is revealed, so stale symbol highlights do not
    // point at the wrong place.
    void clearDocumentHighlights();

    // ---- find ----
    // The find matches the view paints; replaced by the find controller.
    QList<SearchHighlight> searchHighlights;
    // The document as one tree with the in-line buffer applied, sharing every
    // untouched node with the rope: a search reads it without building text.
    RopeTree documentSnapshot() const;

private:
    // pipeline
    bool _bufferActive() const { return _bufferLineIndex.has_value() && _bufferDirty; }
    bool _undoApplying() const { return _undoController && _undoController->isApplying(); }
    EditorSelection _selection();
    void _setSelection(const EditorSelection &selection);
    void _initBuffer(qint64 line);
    void _flushBuffer();
    void _scheduleFlush();
    void _dropBuffer();
    void _spliceBuffer(qint64 offset, const QString &text);
    QString _cutBuffer(qint64 start, qint64 end);
    const QStringList &_bufferLines() const;
    qint64 _bufferIndex(qint64 scalars) const;
    void _shiftBufferAstral(qint64 from, qint64 delta);
    static void _collectAstral(const QString &text, qint64 at, std::vector<qint64> &out);
    // A line's length in scalars, without building its text when it is cheap.
    qint64 _lineLength(qint64 line) const;
    QString _documentSlice(qint64 start, qint64 end) const;
    void _appendDocumentSlice(QString &out, qint64 start, qint64 end) const;
    QString _documentCharAt(qint64 offset) const { return _documentSlice(offset, offset + 1); }
    void _handleInsertion(qint64 offset, QString text, EditorSelection selectionAfter);
    void _handleDeletion(EditorRange range, const EditorSelection &selectionAfter);
    void _handleReplacement(EditorRange range, const QString &text, const EditorSelection &selectionAfter);
    std::pair<QString, qint64> _enterText(qint64 offset) const;
    void _recordInsertion(qint64 offset, const QString &text, const EditorSelection &before,
                          const EditorSelection &after);
    void _recordDeletion(qint64 offset, const QString &removed, const EditorSelection &before,
                         const EditorSelection &after);
    void _recordReplacement(qint64 offset, const QString &removed, const QString &inserted,
                            const EditorSelection &before, const EditorSelection &after);
    void _recordEdit(const EditOperation::Ptr &operation);
    EditOperation::Context _operationContext(const EditorSelection &before, const EditorSelection &after) const;
    void _markActiveEditing();
    void _scheduleLspSyncAfterMutation();
    void _invalidateImeSnapshotAndScheduleSync();
    void _applyUndoRedoOperation(const EditOperation::Ptr &operation);
    void _applyOneOperation(const EditOperation::Ptr &operation);
    void _restoreMultiCursorsFromOperation(const EditOperation &operation);
    void _installRope(std::shared_ptr<RopeBridge> handle);
    // replaceRange without the widening over a collapsed fold's header, for
    // edits that must change exactly the range they name.
    void _replaceRange(qint64 start, qint64 end, const QString &text, bool preserveOldCursor,
                       bool widenOverCollapsedFolds);
    void _restoreViewport(qint64 line, qint64 column, std::optional<std::pair<double, double>> scroll);
    EditorSelection _clampedSelection(const EditorSelection &selection) const;

    // text input
    void _ensureImeProjection();
    qint64 _toDocument(qint64 local) const;
    EditorSelection _mapPlatformSelection(const QString &text, const EditorSelection &selection) const;
    void _trackImeComposing(const EditorRange &composing, const EditorSelection &selection, const QString &text);
    void _maybeAcquireFocusForInput();
    void _endCompositionUndoGroupIfIdle();
    void _processComposition(const QList<ImeEditingValue> &values, bool anyComposing);
    void _reconcileCommittedToDocument(const ImeEditingValue &value);
    void _applyLingeringSelectionDeletion(qint64 at, const QString &text);
    void _finishImeMirrorUpdate(const ImeEditingValue &value);
    void _clearLingeringDeletion();
    void _resetMirror();
    bool _platformValueDivergesFromProjection(const QList<TextEditingDelta> &deltas) const;
    static QString _committedText(const ImeEditingValue &value);

    // commands
    enum class BufferCut { None, IntoActiveBuffer, IntoNewBuffer };
    // Removes the character at `at` through the in-line buffer.
    BufferCut _cutCharThroughBuffer(qint64 at);
    void _setCaretCommandSelection(qint64 target, bool shift);
    bool _tryDeleteFoldedRangeFromSelection(const EditorSelection &selection, const EditorSelection &before);
    bool _tryDeleteFoldedRangeAtCaretLine(qint64 caret, const EditorSelection &before);
    void _deleteEntireFold(const FoldRange &fold, const EditorSelection &before);
    void _deleteOffsetRange(qint64 start, qint64 end, const EditorSelection &before);
    qint64 _exclusiveFoldEndOffset(const FoldRange &fold) const;
    void _deleteSelectionFromRope(const EditorSelection &before, bool setsRemovedFlag);
    EditorSelection _selectionExpandedForFoldedHeader(const EditorSelection &selection) const;
    std::pair<qint64, qint64> _indentBlock(const EditorSelection &selection) const;

    // secondary cursors
    enum class CursorEdit { Insert, Backspace, Delete };
    qint64 _multiCursorToOffset(const MultiCursorPosition &cursor) const;
    // The cursor clamped to the document, with its offset.
    std::pair<qint64, MultiCursorPosition> _clampedMultiCursor(const MultiCursorPosition &cursor) const;
    MultiCursorPosition _multiCursorAt(qint64 offset) const;
    void _updateMultiCursorsFromList(const MultiCursorList &list);
    void _patchLastCompoundMultiCursors(const MultiCursorList &after, const MultiCursorList &before);
    void _editAtAllCursors(CursorEdit kind, const QString &text);
    void _moveMultiCursorsAcross(qint64 step, bool shift);
    void _moveMultiCursorsVertically(bool down, bool shift);
    // The offsets of the list an edit at all cursors left, while neither the
    // document nor the list changed: the next key skips the line lookups.
    struct MultiCursorOffsets {
        qint64 version = -1;
        MultiCursorList cursors;
        std::vector<qint64> offsets;
    };
    MultiCursorOffsets _multiCursorOffsets;
    // The next line up or down that is not hidden by a collapsed fold.
    qint64 _visibleLineAbove(qint64 line) const;
    std::optional<qint64> _visibleLineBelow(qint64 line) const;

    // lines
    static EditorSelection _duplicateLineRange(const EditorSelection &selection);
    QString _duplicateLineInsertPrefix(const EditorSelection &range, const QString &selectedText) const;
    void _replaceRangeExactly(qint64 start, qint64 end, const QString &text)
    {
        _replaceRange(start, end, text, false, false);
    }

    // document
    Rope _rope;
    qint64 _documentVersion = 0;
    QString _cachedText;
    qint64 _cachedTextVersion = -1;
    EditorSelection _selectionCopy;

    // in-line buffer
    std::optional<qint64> _bufferLineIndex;
    QString _bufferText;
    qint64 _bufferScalarLength = 0;
    qint64 _bufferNewlines = 0;
    // Scalar positions of the buffer's characters above U+FFFF, sorted.
    std::vector<qint64> _bufferAstral;
    qint64 _bufferLineStart = 0;
    qint64 _bufferBaseLength = 0;
    bool _bufferDirty = false;
    mutable std::optional<QStringList> _bufferLinesCache;
    EditorTimer _flushTimer;

    bool _activeEditing = false;
    bool _bulkReplaceInProgress = false;
    bool _lastEditRemovedText = false;
    bool _disposed = false;
    UndoRedoController *_undoController = nullptr;
    QString _openedFile;
    // Whether the opened file started with a byte-order mark, which the text
    // leaves out; it belongs to the file until another file is bound.
    bool _openedFileByteOrderMark = false;

    std::vector<std::pair<int, ChangeListener>> _listeners;
    int _nextListenerId = 1;
    // The edits since the last round, merged into one span: where it starts,
    // where it ended in the text the last round saw, where it ends now.
    struct PendingChange {
        qint64 start = 0;
        qint64 oldEnd = 0;
        qint64 newEnd = 0;
    };
    std::optional<PendingChange> _pendingChange;
    qint64 _notifiedVersion = 0;
    qint64 _notifiedLength = 0;
    void _noteEdit(qint64 start, qint64 removedLength, qint64 insertedLength);
    ScrivetChange _takeChange();
    bool _notifying = false;

    EditorTimer _activeEditingTimer;
    EditorTimer _imeSyncTimer;
    EditorTimer _completionTimer;
    bool _acceptingSuggestion = false;

    std::function<void(qint64)> _scrollToLineHandler;
    std::function<std::pair<double, double>()> _viewportScrollCapture;
    std::function<void(double, double)> _viewportScrollRestore;

    MultiCursorList _multiCursors;

    // folds
    FoldMap _foldings;
    std::vector<qint64> _foldStartsSorted;
    std::vector<qint64> _foldEndsSorted;

    // text input
    QString _imeProjectionText;
    qint64 _imeWindowStart = 0;
    EditorSelection _imeSelection;
    EditorSelection _imeSelectionUtf16;
    EditorRange _imeComposing;
    bool _imeProjectionStale = true;
    EditorRange _composingRange;
    std::optional<EditorSelection> _lastSentSelection;
    bool _applyingPlatformEdit = false;
    std::optional<ImeComposition> _imeComposition;
    std::optional<CompoundOperationHandle> _compositionUndoGroup;
    QString _mirrorText;
    EditorSelection _mirrorSelection;
    EditorRange _mirrorComposing;
    QString _mirrorCommittedText;
    qint64 _mirrorStart = 0;
    std::optional<EditorSelection> _selectionBeforeComposition;
    qint64 _lingeringDeleteAt = -1;
    qint64 _lingeringDeleteLength = 0;
    QString _lingeringDeleteText;
    QString _compositionDisplayText;
    QString _lastComposingText;
    std::optional<FocusNode> _focusNode;
    std::shared_ptr<TextInputConnection> _inputConnection;
    std::function<void()> _imeResetCallback;
    std::function<void(const QString &)> _selectorHandler;
    std::function<std::optional<QPointF>()> _floatingCursorCaretProvider;
    std::function<qint64(QPointF)> _floatingCursorPositionResolver;
    std::optional<QPointF> _floatingCursorOrigin;

    std::function<bool()> _altPressed;
    EditorClipboard *_clipboard = nullptr;

    // decorations
    void _removeGitDiffDecorations();
    QList<LineDecoration> _lineDecorations;
    QList<GutterDecoration> _gutterDecorations;
    QList<VirtualRemovedBlock> _virtualRemovedBlocks;
    QList<DocumentHighlight> _documentHighlights;
    QList<DocumentColor> _documentColors;
};

} // namespace orvane
