/*
 * Runs the document controller's listener rounds, selection changes, whole-text loading, file
 * binding and teardown. Edits are noted as one growing span, which the next round hands to the
 * listeners with the revision and then forgets. A selection change first settles the in-line
 * buffer or an active composition, then marks the text-input projection stale and notifies.
 * Binding another file has to come before loading its text, or the view is not told that the line
 * structure is new.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/editor_clipboard.h"
#include "scrivet/core/scalar_text.h"
#include "scrivet/core/scrivet_error.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/lsp/lsp_paths.h"
#include "scrivet/native/editor_native_api.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace orvane {

ScrivetController::ScrivetController() : _rope(EditorNativeApi::ropeCreate(QString()))
{
    _altPressed = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); };
}

ScrivetController::~ScrivetController()
{
    if (!_disposed)
        dispose();
}

// ---------------------------------------------------------------- listeners

int ScrivetController::addListener(std::function<void()> listener)
{
    return addChangeListener([listener = std::move(listener)](const ScrivetChange &) { listener(); });
}

int ScrivetController::addChangeListener(ChangeListener listener)
{
    // A callback may be running out of this vector, and growing it could move that callback
    // mid-call.
    if (_notifying)
        throw ScrivetError(ScrivetError::Kind::ConcurrentModification,
                           QStringLiteral("Concurrent modification during iteration: _listeners"));
    _listeners.emplace_back(_nextListenerId, std::move(listener));
    return _nextListenerId++;
}

// Widens the pending span to take in one more edit. Inserting 3 at 10 notes start 10, oldEnd 10,
// newEnd 13; removing 7 at 8 then ends at 15, 2 past the span, so oldEnd becomes 12, newEnd 15 - 7
// = 8 and start 8: four old scalars gone, none added.
void ScrivetController::_noteEdit(qint64 start, qint64 removedLength, qint64 insertedLength)
{
    const qint64 end = start + removedLength;
    if (!_pendingChange) {
        _pendingChange = PendingChange{start, end, start + insertedLength};
        return;
    }
    // Offsets of this edit are in the text as the earlier edits left it: what
    // it covers beyond the span's end was still unchanged text there.
    PendingChange &p = *_pendingChange;
    // Has to run before newEnd moves, since the overhang is measured against its previous value.
    p.oldEnd += std::max<qint64>(0, end - p.newEnd);
    p.newEnd = std::max(p.newEnd, end) + insertedLength - removedLength;
    p.start = std::min(p.start, start);
}

ScrivetChange ScrivetController::_takeChange()
{
    ScrivetChange change;
    change.revision = _documentVersion;
    // No new revision, as when only a flag was set: listeners get the number with textChanged
    // false and a zero span.
    if (_documentVersion == _notifiedVersion)
        return change;
    change.textChanged = true;
    const qint64 now = length();
    if (_pendingChange) {
        change.start = _pendingChange->start;
        change.removedLength = _pendingChange->oldEnd - _pendingChange->start;
        change.insertedLength = _pendingChange->newEnd - _pendingChange->start;
    } else {
        // A change that left no note: the whole text, which is never wrong.
        change.removedLength = _notifiedLength;
        change.insertedLength = now;
    }
    _pendingChange.reset();
    _notifiedVersion = _documentVersion;
    _notifiedLength = now;
    return change;
}

void ScrivetController::removeListener(int id)
{
    if (_notifying)
        throw ScrivetError(ScrivetError::Kind::ConcurrentModification,
                           QStringLiteral("Concurrent modification during iteration: _listeners"));
    auto it = std::find_if(_listeners.begin(), _listeners.end(), [id](const auto &l) { return l.first == id; });
    if (it != _listeners.end())
        _listeners.erase(it);
}

void ScrivetController::notifyListeners()
{
    if (_disposed)
        return;
    // A listener may trigger a round of its own. Only the outermost one lowers the flag, or the
    // inner would reopen the list to changes while the outer is still walking it.
    const bool outer = !_notifying;
    _notifying = true;
    const ScrivetChange change = _takeChange();
    try {
        for (size_t i = 0; i < _listeners.size(); ++i)
            _listeners[i].second(change);
    } catch (...) {
        // Lowered before rethrowing; left up, it would make later calls to add or remove a
        // listener throw.
        if (outer)
            _notifying = false;
        throw;
    }
    if (outer)
        _notifying = false;
}

// Other flags, such as selectionOnlyChanged, stay as they are. While fileBindingChanged is up,
// _installRope also marks the line structure as changed, so it matters when this is called.
void ScrivetController::clearDirtyRegion()
{
    dirtyRange.reset();
    dirtyLine.reset();
    lineStructureChanged = false;
    searchHighlightsChanged = false;
    fileBindingChanged = false;
}

// ---------------------------------------------------------------- selection setters

void ScrivetController::setSelection(const EditorSelection &selection)
{
    if (selection == _selection())
        return;
    if (!_imeComposition) {
        _flushBuffer();
        _selectionBeforeComposition.reset();
        _setSelection(selection);
        selectionOnlyChanged = true;
        _activeEditing = false;
        _imeProjectionStale = true;
        _syncToConnection();
    } else {
        // Committing can change the text, so the wanted offsets are remapped before they are used.
        _setSelection(_commitCompositionAndRemapSelection(selection));
        selectionOnlyChanged = true;
        _activeEditing = false;
        _imeProjectionStale = true;
        if (_imeResetCallback)
            _imeResetCallback();
    }
    notifyListeners();
}

// Notifies listeners in spite of its name. Unlike setSelection it limits the offsets to the
// document, after a composition has been committed and the buffer flushed.
void ScrivetController::setSelectionSilently(const EditorSelection &selection)
{
    if (selection == _selection())
        return;
    EditorSelection wanted = selection;
    if (_imeComposition) {
        wanted = _commitCompositionAndRemapSelection(selection);
        if (_imeResetCallback)
            _imeResetCallback();
    }
    _selectionBeforeComposition.reset();
    _flushBuffer();
    _setSelection(_clampedSelection(wanted));
    selectionOnlyChanged = true;
    _activeEditing = false;
    _imeProjectionStale = true;
    _syncToConnection();
    notifyListeners();
}

void ScrivetController::setSelectionImmediately(const EditorSelection &selection)
{
    skipNextCaretReveal = true;
    setSelectionSilently(selection);
}

// ---------------------------------------------------------------- whole text and files

void ScrivetController::_installRope(std::shared_ptr<RopeBridge> handle)
{
    // A dirty buffer belongs to the old text and must not reach the new one.
    const qint64 before = length();
    _dropBuffer();
    _rope = Rope(std::move(handle));
    ++_documentVersion;
    const qint64 len = _rope.length();
    _pendingChange.reset();
    _noteEdit(0, before, len);
    _setSelection(EditorSelection::collapsed(len));
    _lastSentSelection = EditorSelection::collapsed(len);
    _imeProjectionStale = true;
    dirtyRange = EditorRange(0, len);
    _activeEditing = false;
    if (fileBindingChanged) {
        lineStructureChanged = true;
        dirtyLine = 0;
    }
    notifyListeners();
}

void ScrivetController::setText(const QString &text) { _installRope(EditorNativeApi::ropeCreate(text)); }

void ScrivetController::setTextRope(std::shared_ptr<RopeBridge> rope) { _installRope(std::move(rope)); }

void ScrivetController::setOpenedFile(const QString &path)
{
    _openedFile = path;
    // Filled locally first: if reading throws, the flag and rope of the current document are
    // untouched, though _openedFile already has the new path.
    bool byteOrderMark = false;
    std::shared_ptr<RopeBridge> rope = EditorNativeApi::ropeFromFile(path, &byteOrderMark);
    _openedFileByteOrderMark = byteOrderMark;
    _installRope(std::move(rope));
}

QByteArray ScrivetController::fileBytes()
{
    const QByteArray utf8 = text().toUtf8();
    // A file opened with the mark and holding "a" gives EF BB BF 61, four bytes; without it, one.
    return _openedFileByteOrderMark ? QByteArrayLiteral("\xEF\xBB\xBF") + utf8 : utf8;
}

void ScrivetController::bindOpenedFile(const QString &path)
{
    const QString canonical = lspCanonicalFilePath(path);
    // Binding the same file again leaves folds and editing state alone. For another file they go,
    // as does the byte-order mark, because they describe the old one; the text stays until a rope
    // is installed.
    if (canonical != _openedFile) {
        fileBindingChanged = true;
        _openedFileByteOrderMark = false;
        _activeEditingTimer.cancel();
        _activeEditing = false;
        _foldings.clear();
        _rebuildFoldSortedCache();
    }
    _openedFile = canonical;
}

bool ScrivetController::isBoundToFile(const QString &path) const
{
    if (_openedFile.isEmpty() || path.isEmpty())
        return false;
    if (path == _openedFile)
        return true;
    // setOpenedFile stores its path as given, so both sides need the canonical form before they
    // can be compared.
    return lspCanonicalFilePath(path) == lspCanonicalFilePath(_openedFile);
}

void ScrivetController::setUndoController(UndoRedoController *controller)
{
    // The previous controller's callback captures this object; left in place, its undo would keep
    // editing this document.
    if (_undoController && _undoController != controller)
        _undoController->setApplyEditCallback(nullptr);
    _undoController = controller;
    if (_undoController && !_undoController->isDisposed())
        _undoController->setApplyEditCallback([this](const EditOperation::Ptr &op) { _applyUndoRedoOperation(op); });
}

// ---------------------------------------------------------------- view hooks

void ScrivetController::scrollToLine(qint64 line, bool flashLine)
{
    if (!_scrollToLineHandler)
        throw ScrivetError(ScrivetError::Kind::State, QStringLiteral("Editor is not initialized"));
    const qint64 count = lineCount();
    // With 10 lines, 0 to 9 pass and 10 throws.
    if (line < 0 || line >= count)
        throw ScrivetError::range(line, 0, count - 1, QStringLiteral("line"));
    scrollToLineWithoutFlash = !flashLine;
    _scrollToLineHandler(line);
}

void ScrivetController::setViewportScrollHandlers(std::function<std::pair<double, double>()> capture,
                                                  std::function<void(double, double)> restore)
{
    _viewportScrollCapture = std::move(capture);
    _viewportScrollRestore = std::move(restore);
}

void ScrivetController::requestSemanticHighlightingRefresh()
{
    if (_disposed)
        return;
    semanticRefreshRequested = true;
    notifyListeners();
}

bool ScrivetController::shouldDeferExpensiveLspWork() const
{
    // Moving the caret clears the flag but not the timer, so this can stay true until the timer
    // runs out.
    return _activeEditing || _activeEditingTimer.isActive();
}

void ScrivetController::dispose()
{
    if (_disposed)
        return;
    // Set first, so a notification raised during teardown returns at once and a second call does
    // nothing.
    _disposed = true;
    setUndoController(nullptr);
    _flushTimer.cancel();
    _activeEditingTimer.cancel();
    _completionTimer.cancel();
    _listeners.clear();
    if (_inputConnection && _inputConnection->attached())
        _inputConnection->close();
}

void ScrivetController::setFloatingCursorCallbacks(std::function<std::optional<QPointF>()> caretProvider,
                                                   std::function<qint64(QPointF)> positionResolver)
{
    _floatingCursorCaretProvider = std::move(caretProvider);
    _floatingCursorPositionResolver = std::move(positionResolver);
}

qint64 ScrivetController::scalarToUtf16Offset(const QString &text, qint64 n) { return ScalarText::toUtf16(text, n); }

// Counts a pair once: for U+1F600 followed by "a", position 2 gives 1 and position 3 gives 2.
qint64 ScrivetController::utf16ToScalarOffset(const QString &text, qint64 p) { return ScalarText::toScalar(text, p); }

} // namespace orvane
