/*
 * Connects the document to the platform's text input. The platform sees a window of text around
 * the selection, the projection, with offsets in UTF-16 units, while the document counts scalars,
 * so each incoming edit is converted and shifted by the window start. Plain edits are applied
 * directly. During a composition the unfinished text is kept out of the document and shown as an
 * overlay, while a mirror of the platform's committed text is compared with each new value and the
 * difference applied. State goes back to the platform when no platform edit or composition is in
 * progress.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/identifier_chars.h"
#include "scrivet/core/scalar_text.h"
#include "scrivet/core/scrivet_error.h"
#include "scrivet/core/scrivet_host.h"

namespace orvane {

namespace {

// Longest common prefix and then suffix (not overlapping) in UTF-16 units,
// never splitting a surrogate pair.
std::pair<qsizetype, qsizetype> imeCommonEnds(const QString &a, const QString &b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype p = 0;
    while (p < limit && a[p] == b[p])
        ++p;
    // If the mismatch falls between the halves of a surrogate pair, the high half is given back,
    // so the edit replaces the whole character.
    if (p > 0 && p < limit && a[p - 1].isHighSurrogate())
        --p;
    qsizetype s = 0;
    // Bounding the suffix by limit - p keeps both ends from claiming the same units. Going from
    // "aa" to "aaa" gives p = 2 and s = 0, an insertion of "a" at 2.
    while (s < limit - p && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    if (s > 0 && s < limit - p && a[a.size() - s].isLowSurrogate())
        --s;
    return {p, s};
}

QString imeStripSeparators(QString text)
{
    // Removes the straight and the curly apostrophe, which input methods put between syllables, so
    // that lengths compare by typed letters alone.
    text.remove(QLatin1Char('\''));
    text.remove(QChar(0x2019));
    return text;
}

} // namespace

// ---------------------------------------------------------------- projection

void ScrivetController::_ensureImeProjection()
{
    // Rebuilds the window lazily: code that changes the text or selection sets the stale flag, and
    // calls in between cost nothing. The window covers the selected lines and two more on each
    // side, cut down when that is too long.
    if (!_imeProjectionStale)
        return;
    _imeProjectionStale = false;
    const qint64 len = length();
    if (len == 0) {
        _imeProjectionText = QLatin1String("");
        _imeWindowStart = 0;
        _imeSelection = EditorSelection();
        _imeSelectionUtf16 = EditorSelection();
        _imeComposing = EditorRange::empty();
        return;
    }
    const EditorSelection sel = _selection();
    const qint64 start = std::clamp<qint64>(sel.start(), 0, len);
    const qint64 end = std::clamp<qint64>(sel.end(), 0, len);
    const qint64 extent = std::clamp<qint64>(sel.extentOffset, 0, len);
    const qint64 firstLine = std::max<qint64>(0, getLineAtOffset(start) - 2);
    const qint64 lastLine = std::min<qint64>(lineCount() - 1, getLineAtOffset(end) + 2);
    qint64 windowStart = getLineStartOffset(firstLine);
    qint64 windowEnd = getLineStartOffset(lastLine) + _lineLength(lastLine);
    if (windowEnd - windowStart > kImeSliceChars) {
        // Starts half a slice before the caret, moves back to include the selection start, then
        // recentres on the selection end if too little text would follow it, so the end wins over
        // the start. With a slice of 1000 and 3000 to 5000 selected forward in a text of 10000, s
        // goes 4500, 3000, 4500 and the window is 4500 to 5500.
        qint64 s = std::max<qint64>(0, extent - kImeSliceChars / 2);
        if (start < s)
            s = start;
        if (std::min(s + kImeSliceChars, len) < end + kImeSliceChars / 2)
            s = std::clamp<qint64>(end - kImeSliceChars / 2, 0, len);
        windowStart = s;
        windowEnd = std::min(s + kImeSliceChars, len);
    }
    // Built in three pieces, so the selection's UTF-16 positions come with
    // the text instead of from a scan of it.
    const qint64 cut1 = std::clamp<qint64>(start, windowStart, windowEnd);
    const qint64 cut2 = std::clamp<qint64>(end, cut1, windowEnd);
    QString text;
    // A scalar takes at most two UTF-16 units, so this reserve is enough.
    text.reserve(qsizetype(windowEnd - windowStart) * 2);
    _appendDocumentSlice(text, windowStart, cut1);
    const qint64 startUtf16 = text.size();
    _appendDocumentSlice(text, cut1, cut2);
    const qint64 endUtf16 = text.size();
    _appendDocumentSlice(text, cut2, windowEnd);
    _imeProjectionText = std::move(text);
    _imeWindowStart = windowStart;
    const qint64 windowLength = windowEnd - windowStart;
    // The same selection is kept in two units. After "a" and one character outside the BMP the
    // caret is at 2 in _imeSelection and at 3 in _imeSelectionUtf16.
    _imeSelection = EditorSelection(std::clamp<qint64>(sel.baseOffset - windowStart, 0, windowLength),
                                    std::clamp<qint64>(sel.extentOffset - windowStart, 0, windowLength));
    const bool forward = sel.baseOffset <= sel.extentOffset;
    _imeSelectionUtf16 = forward ? EditorSelection(startUtf16, endUtf16) : EditorSelection(endUtf16, startUtf16);
    _imeComposing = EditorRange::empty();
    if (_composingRange.isValid()) {
        const qint64 a = std::clamp<qint64>(_composingRange.start - windowStart, 0, windowLength);
        const qint64 b = std::clamp<qint64>(_composingRange.end - windowStart, 0, windowLength);
        if (a < b)
            _imeComposing = EditorRange(a, b);
    }
}

ImeEditingValue ScrivetController::_buildCurrentImeEditingValue()
{
    _ensureImeProjection();
    const QString &t = _imeProjectionText;
    ImeEditingValue value;
    value.text = t;
    value.selection = _imeSelectionUtf16;
    // The selection is already in UTF-16 units, but the composing range is stored in scalars and
    // has to be converted for the platform.
    if (_imeComposing.isValid())
        value.composing = EditorRange(scalarToUtf16Offset(t, _imeComposing.start),
                                      scalarToUtf16Offset(t, _imeComposing.end));
    return value;
}

void ScrivetController::_syncToConnection()
{
    // Sending while a platform edit is being applied or a composition is open would overwrite the
    // state the platform is working on, so such calls do nothing and the code that ends that phase
    // syncs afterwards.
    if (_applyingPlatformEdit || _imeComposition || !_inputConnection || !_inputConnection->attached())
        return;
    const ImeEditingValue value = _buildCurrentImeEditingValue();
    // Remembered so that the platform's echo of this selection can be recognised and skipped in
    // the delta handler.
    _lastSentSelection = value.selection;
    _inputConnection->setEditingState(value);
}

void ScrivetController::_scheduleSyncToConnection()
{
    // Restarting the timer on each call merges a burst of edits into one send after the last of
    // them.
    _imeSyncTimer.cancel();
    _imeSyncTimer = ScrivetHost::clock().singleShot(kImeSyncDelayMs, this, [this] { _syncToConnection(); });
}

qint64 ScrivetController::_toDocument(qint64 local) const
{
    return std::clamp<qint64>(_imeWindowStart + local, 0, length());
}

EditorSelection ScrivetController::_mapPlatformSelection(const QString &text, const EditorSelection &selection) const
{
    return EditorSelection(_toDocument(utf16ToScalarOffset(text, selection.baseOffset)),
                           _toDocument(utf16ToScalarOffset(text, selection.extentOffset)));
}

// Places the composing range relative to the document caret instead of the window start, so it
// stays right if the edit landed elsewhere than the platform assumed. With the document caret at
// 50, the platform caret at 7 and composing 4 to 7, the range becomes 47 to 50.
void ScrivetController::_trackImeComposing(const EditorRange &composing, const EditorSelection &selection,
                                           const QString &text)
{
    if (!composing.isValid()) {
        _composingRange = EditorRange::empty();
        return;
    }
    const qint64 localCaret = utf16ToScalarOffset(text, selection.isValid() ? selection.extentOffset : composing.end);
    const qint64 caret = _selection().extentOffset;
    const qint64 len = length();
    const qint64 a = std::clamp<qint64>(caret + (utf16ToScalarOffset(text, composing.start) - localCaret), 0, len);
    const qint64 b = std::clamp<qint64>(caret + (utf16ToScalarOffset(text, composing.end) - localCaret), 0, len);
    _composingRange = a < b ? EditorRange(a, b) : EditorRange::empty();
}

void ScrivetController::_maybeAcquireFocusForInput()
{
    // hasFocus and requestFocus are optional callbacks, so each is tested before it is called.
    if (_focusNode && _focusNode->hasFocus && !_focusNode->hasFocus() && !_imeComposition && _focusNode->requestFocus)
        _focusNode->requestFocus();
}

void ScrivetController::_endCompositionUndoGroupIfIdle()
{
    // The group stays open while a composition is, so all of its steps undo together. Callers that
    // finish a composition must reset _imeComposition first, or this does nothing.
    if (_compositionUndoGroup && !_imeComposition) {
        _compositionUndoGroup->end();
        _compositionUndoGroup.reset();
    }
}

// ---------------------------------------------------------------- deltas

void ScrivetController::updateEditingValueWithDeltas(const QList<TextEditingDelta> &deltas)
{
    // Deltas take one of two routes: if a composition is open or any delta carries a composing
    // range, the batch becomes whole values for _processComposition; otherwise each delta is
    // applied to the document in turn.
    if (_disposed || readOnly)
        return;
    if (!_imeComposition) {
        // The platform may collapse the selection before it starts composing. Remembering it here
        // lets _processComposition still replace the selected text.
        const EditorSelection sel = _selection();
        if (!sel.isCollapsed())
            _selectionBeforeComposition = sel;
    }
    const bool anyComposing =
        std::any_of(deltas.begin(), deltas.end(), [](const TextEditingDelta &d) { return d.composing.isValid(); });
    if (_imeComposition || anyComposing) {
        QList<ImeEditingValue> values;
        for (const TextEditingDelta &d : deltas)
            values.append(d.valueAfter());
        _processComposition(values, anyComposing);
        return;
    }
    _ensureImeProjection();
    _applyingPlatformEdit = true;
    bool typed = false;
    const qsizetype count = deltas.size();
    for (qsizetype i = 0; i < count; ++i) {
        // A handler below may run code that changes the list, so its size is checked before each
        // access.
        if (deltas.size() != count)
            throw ScrivetError(ScrivetError::Kind::ConcurrentModification,
                               QStringLiteral("Concurrent modification during iteration: deltas"));
        const TextEditingDelta &d = deltas[i];
        // The platform's text after the delta; only selections and
        // composing ranges are read over it, so typing skips the copy.
        const bool needsAfter = d.kind != TextEditingDelta::Kind::Insertion || d.composing.isValid();
        // When the copy is skipped, after is empty, but it isn't read: _trackImeComposing returns
        // early on an invalid range.
        const QString after = needsAfter ? d.apply() : QString();
        if (d.kind == TextEditingDelta::Kind::NonTextUpdate) {
            // A selection equal to the one last sent is an echo. Applying it could move the caret
            // back if it has changed since.
            if (d.selection.isValid() && (!_lastSentSelection || *_lastSentSelection != d.selection)) {
                _setSelection(_mapPlatformSelection(after, d.selection));
                _lastSentSelection.reset();
            }
            _lastEditRemovedText = false;
            _trackImeComposing(d.composing, d.selection, after);
            continue;
        }
        _lastSentSelection.reset();
        switch (d.kind) {
        case TextEditingDelta::Kind::Insertion: {
            // Typing at the caret of the value just sent needs no scan.
            const qint64 local = d.insertionOffset == _imeSelectionUtf16.extentOffset && d.oldText == _imeProjectionText
                                     ? _imeSelection.extentOffset
                                     : utf16ToScalarOffset(d.oldText, d.insertionOffset);
            const qint64 g = _toDocument(local);
            const qint64 caret = _selection().extentOffset;
            // The platform's offset g is used only if it lies at or after the caret, no text was
            // just removed, it matches the projection's caret and no buffer is active. In all
            // other cases the document's own caret wins: g = 40 with the caret at 42 inserts at
            // 42.
            const bool toCaret =
                g < caret || _lastEditRemovedText || local != _imeSelection.extentOffset || _bufferActive();
            const qint64 position = toCaret ? caret : g;
            _lastEditRemovedText = false;
            typed = typed || (!d.text.isEmpty() && IdentifierChars::isIdentifierChar(d.text.front())) ||
                    _isCompletionTriggerChar(d.text);
            _handleInsertion(position, d.text, EditorSelection::collapsed(position + ScalarText::length(d.text)));
            break;
        }
        case TextEditingDelta::Kind::Deletion: {
            // The delta's range counts in the text before the edit and its selection in the text
            // after it, so each is converted over its own string.
            const EditorRange range(_toDocument(utf16ToScalarOffset(d.oldText, d.range.start)),
                                    _toDocument(utf16ToScalarOffset(d.oldText, d.range.end)));
            _handleDeletion(range, _mapPlatformSelection(after, d.selection));
            break;
        }
        case TextEditingDelta::Kind::Replacement: {
            typed = typed || _isAlpha(d.text);
            const EditorRange range(_toDocument(utf16ToScalarOffset(d.oldText, d.range.start)),
                                    _toDocument(utf16ToScalarOffset(d.oldText, d.range.end)));
            _handleReplacement(range, d.text, _mapPlatformSelection(after, d.selection));
            break;
        }
        case TextEditingDelta::Kind::NonTextUpdate:
            break;
        }
        _trackImeComposing(d.composing, d.selection, after);
    }
    _endCompositionUndoGroupIfIdle();
    _applyingPlatformEdit = false;
    _activeEditing = typed;
    // The flag was cleared just above because _syncToConnection refuses to send while it is set.
    // The projection is then rebuilt so that the comparison below sees the edited document.
    _imeProjectionStale = true;
    _maybeAcquireFocusForInput();
    _ensureImeProjection();
    if (_inputConnection && _inputConnection->isCurrent() && _platformValueDivergesFromProjection(deltas))
        _syncToConnection();
    notifyListeners();
}

// Tells whether the document ended up different from what the platform now believes, for instance
// when the controller changed more than the delta asked for. It reads _imeProjectionText, so the
// projection must be fresh.
bool ScrivetController::_platformValueDivergesFromProjection(const QList<TextEditingDelta> &deltas) const
{
    auto first = std::find_if(deltas.begin(), deltas.end(), [](const TextEditingDelta &d) {
        return d.kind != TextEditingDelta::Kind::NonTextUpdate;
    });
    if (first == deltas.end())
        return false;
    // The usual batch, one insertion into the value just sent, is compared
    // piecewise without building the platform's text.
    if (deltas.size() == 1 && first->kind == TextEditingDelta::Kind::Insertion) {
        const QStringView old(first->oldText);
        const qsizetype at = std::clamp<qsizetype>(first->insertionOffset, 0, old.size());
        const QStringView projection(_imeProjectionText);
        // Equal sizes are checked first, which also keeps the slices below in range. Old text "ab"
        // with "(" inserted at 2 gives 3 units; if the document now holds "ab()", the sizes differ
        // and the platform needs an update.
        if (projection.size() != old.size() + first->text.size())
            return true;
        return projection.first(at) != old.first(at) ||
               projection.sliced(at, first->text.size()) != QStringView(first->text) ||
               projection.sliced(at + first->text.size()) != old.sliced(at);
    }
    QString platform = first->oldText;
    for (const TextEditingDelta &d : deltas) {
        // Each delta is replayed onto the running result instead of its own oldText, so the batch
        // adds up to one final text.
        TextEditingDelta onto = d;
        onto.oldText = platform;
        platform = onto.apply();
    }
    return platform != _imeProjectionText;
}

// ---------------------------------------------------------------- whole values

void ScrivetController::updateEditingValue(const ImeEditingValue &value)
{
    // Takes a complete text instead of deltas and reduces it to a single replacement of the part
    // that differs, which keeps the undo step and dirty range small.
    if (readOnly)
        return;
    if (!_imeComposition) {
        const EditorSelection sel = _selection();
        if (!sel.isCollapsed())
            _selectionBeforeComposition = sel;
    }
    if (_imeComposition || value.composing.isValid()) {
        _processComposition({value}, value.composing.isValid());
        return;
    }
    _applyingPlatformEdit = true;
    _ensureImeProjection();
    if (value.text != _imeProjectionText) {
        const auto [p, s] = imeCommonEnds(_imeProjectionText, value.text);
        // imeCommonEnds returns UTF-16 lengths, so the unchanged ends are recounted in scalars.
        // From "int x" to "int xy" p is 5 and s is 0, and "y" is inserted 5 scalars after the
        // window start.
        const qint64 from = _imeWindowStart + ScalarText::length(_imeProjectionText.left(p));
        const qint64 to = _imeWindowStart + ScalarText::length(_imeProjectionText.left(_imeProjectionText.size() - s));
        replaceRange(from, to, value.text.mid(p, value.text.size() - s - p));
    }
    // Set after the replacement, because the mapping clamps to the document's current length.
    if (value.selection.isValid())
        _setSelection(_mapPlatformSelection(value.text, value.selection));
    _imeProjectionStale = true;
    _trackImeComposing(value.composing, value.selection, value.text);
    _endCompositionUndoGroupIfIdle();
    _applyingPlatformEdit = false;
    _maybeAcquireFocusForInput();
    notifyListeners();
}

// ---------------------------------------------------------------- composition

QString ScrivetController::_committedText(const ImeEditingValue &value)
{
    // Returns the text without its composing part: "x = ni" with composing 4 to 6 gives "x = ".
    // This is what the document should hold while the overlay shows the rest.
    if (!value.composing.isValid())
        return value.text;
    const qsizetype a = std::clamp<qsizetype>(value.composing.start, 0, value.text.size());
    const qsizetype b = std::clamp<qsizetype>(value.composing.end, a, value.text.size());
    return value.text.left(a) + value.text.mid(b);
}

void ScrivetController::_clearLingeringDeletion()
{
    // -1 means that nothing is pending. Otherwise these fields describe text that was deleted from
    // the document but that the platform still includes in its values.
    _lingeringDeleteAt = -1;
    _lingeringDeleteLength = 0;
    _lingeringDeleteText.clear();
}

void ScrivetController::_resetMirror()
{
    _mirrorText.clear();
    _mirrorCommittedText.clear();
    _mirrorSelection = EditorSelection();
    _mirrorComposing = EditorRange::empty();
}

void ScrivetController::_processComposition(const QList<ImeEditingValue> &values, bool anyComposing)
{
    // Handles both the first step of a composition and the later ones. The first step sets up the
    // mirror from the document; each step then applies the committed differences, and the last
    // value decides whether the composition goes on.
    _applyingPlatformEdit = true;
    qint64 captureAt = 0;
    QString captureText;
    if (!_imeComposition) {
        const EditorSelection sel = _selection();
        // The text to replace is the current selection or, if the platform has already collapsed
        // it, the remembered one, provided the caret still lies within it.
        std::optional<EditorSelection> toReplace;
        if (!sel.isCollapsed())
            toReplace = sel;
        else if (_selectionBeforeComposition && !_selectionBeforeComposition->isCollapsed() &&
                 _selectionBeforeComposition->start() <= sel.extentOffset &&
                 sel.extentOffset <= _selectionBeforeComposition->end())
            toReplace = _selectionBeforeComposition;
        // The flush and the forced rebuild make the mirror start from the document's present text;
        // a stale mirror would turn into false differences below.
        _flushBuffer();
        _imeProjectionStale = true;
        _ensureImeProjection();
        _mirrorText = _mirrorCommittedText = _imeProjectionText;
        _mirrorSelection = _imeSelection;
        _mirrorComposing = EditorRange::empty();
        // Fixed for the whole composition, since the platform keeps counting from this window even
        // if a later projection starts elsewhere.
        _mirrorStart = _imeWindowStart;
        _clearLingeringDeletion();
        _compositionDisplayText.clear();
        _lastComposingText.clear();
        if (toReplace) {
            const qint64 at = toReplace->start() - _mirrorStart;
            const qint64 len = toReplace->end() - toReplace->start();
            // A selection that reaches outside the window can't be found in the mirror, so it
            // isn't captured.
            if (at >= 0 && at + len <= ScalarText::length(_mirrorCommittedText)) {
                captureAt = at;
                captureText = ScalarText::mid(_mirrorCommittedText, at, at + len);
            }
        }
    }
    if (anyComposing && !_compositionUndoGroup && _undoController && !_undoController->isDisposed())
        _compositionUndoGroup = _undoController->beginCompoundOperation();
    for (const ImeEditingValue &value : values) {
        _mirrorText = value.text;
        _mirrorSelection = value.selection;
        _mirrorComposing = value.composing;
        _reconcileCommittedToDocument(value);
    }
    // Runs after the values are reconciled, so it can tell whether the platform removed the
    // selected text itself. On later steps captureText is empty and this does nothing.
    _applyLingeringSelectionDeletion(captureAt, captureText);
    if (!values.isEmpty())
        _finishImeMirrorUpdate(values.back());
    _applyingPlatformEdit = false;
    if (!_imeComposition)
        _syncToConnection();
    notifyListeners();
}

void ScrivetController::_reconcileCommittedToDocument(const ImeEditingValue &value)
{
    QString committed = _committedText(value);
    // Takes the deleted selection out of the platform's text before comparing, or it would be
    // inserted again. With "foo" pending at 4, "x = foo;" becomes "x = ;". If the text is no
    // longer there, the platform has caught up or changed it and the record is dropped.
    if (_lingeringDeleteAt >= 0) {
        if (ScalarText::length(committed) < _lingeringDeleteAt + _lingeringDeleteLength) {
            _clearLingeringDeletion();
        } else if (ScalarText::mid(committed, _lingeringDeleteAt, _lingeringDeleteAt + _lingeringDeleteLength) ==
                   _lingeringDeleteText) {
            committed = ScalarText::left(committed, _lingeringDeleteAt) +
                        committed.mid(scalarToUtf16Offset(committed, _lingeringDeleteAt + _lingeringDeleteLength));
        } else {
            _clearLingeringDeletion();
        }
    }
    // A step that changes only the composing text ends here, leaving the document untouched.
    if (committed == _mirrorCommittedText)
        return;
    const QString &old = _mirrorCommittedText;
    const auto [p, s] = imeCommonEnds(old, committed);
    const qint64 from = _mirrorStart + ScalarText::length(old.left(p));
    const qint64 to = _mirrorStart + ScalarText::length(old.left(old.size() - s));
    replaceRange(from, to, committed.mid(p, committed.size() - s - p));
    // old refers to this same field, so the assignment has to come after the last use of old, p
    // and s.
    _mirrorCommittedText = committed;
}

void ScrivetController::_applyLingeringSelectionDeletion(qint64 at, const QString &text)
{
    if (text.isEmpty())
        return;
    const qint64 len = ScalarText::length(text);
    // If the captured text is no longer in place, the platform has replaced the selection itself
    // and there is nothing left to delete.
    if (ScalarText::length(_mirrorCommittedText) < at + len || ScalarText::mid(_mirrorCommittedText, at, at + len) != text)
        return;
    replaceRange(_mirrorStart + at, _mirrorStart + at + len, QString());
    _mirrorCommittedText = ScalarText::left(_mirrorCommittedText, at) +
                           _mirrorCommittedText.mid(scalarToUtf16Offset(_mirrorCommittedText, at + len));
    // Later values may still contain the deleted text, so its position is kept for
    // _reconcileCommittedToDocument to filter out.
    _lingeringDeleteAt = at;
    _lingeringDeleteLength = len;
    _lingeringDeleteText = text;
}

void ScrivetController::_finishImeMirrorUpdate(const ImeEditingValue &value)
{
    _mirrorText = value.text;
    _mirrorSelection = value.selection;
    _mirrorComposing = value.composing;
    if (value.composing.isValid()) {
        const qsizetype a = std::clamp<qsizetype>(value.composing.start, 0, value.text.size());
        const qsizetype b = std::clamp<qsizetype>(value.composing.end, a, value.text.size());
        const QString composing = value.text.mid(a, b - a);
        const QString strippedNew = imeStripSeparators(composing);
        const QString strippedOld = imeStripSeparators(_lastComposingText);
        // The display text follows the typed letters and not the separators the input method adds
        // with them: from "ni" to "ni'h" the stripped length grows by one and only "h" is
        // appended, giving "nih". If just the raw length changes, a separator alone was added or
        // removed.
        if (strippedNew.size() > strippedOld.size()) {
            _compositionDisplayText += strippedNew.mid(strippedOld.size());
        } else if (strippedNew.size() < strippedOld.size()) {
            _compositionDisplayText.chop(std::min(_compositionDisplayText.size(), strippedOld.size() - strippedNew.size()));
        } else if (composing.size() > _lastComposingText.size()) {
            _compositionDisplayText += QLatin1Char('\'');
        } else if (composing.size() < _lastComposingText.size() && !_compositionDisplayText.isEmpty() &&
                   (_compositionDisplayText.back() == QLatin1Char('\'') ||
                    _compositionDisplayText.back() == QChar(0x2019))) {
            _compositionDisplayText.chop(1);
        }
        _lastComposingText = composing;
        qint64 start = utf16ToScalarOffset(value.text, a);
        // The platform still counts the deleted text in front of the composition, the document
        // doesn't. With 3 characters pending at 4, a composition at 7 belongs at 4.
        if (_lingeringDeleteAt >= 0 && start >= _lingeringDeleteAt + _lingeringDeleteLength)
            start -= _lingeringDeleteLength;
        ImeComposition overlay;
        overlay.startOffset = std::clamp<qint64>(_mirrorStart + start, 0, length());
        overlay.text = composing;
        overlay.cursorOffset = std::clamp<qint64>(utf16ToScalarOffset(value.text, value.selection.extentOffset) -
                                                      utf16ToScalarOffset(value.text, a),
                                                  0, ScalarText::length(composing));
        overlay.displayText = _compositionDisplayText.isEmpty() ? composing : _compositionDisplayText;
        _imeComposition = overlay;
        // The composing text isn't in the document, so the caret rests where the overlay begins
        // and cursorOffset gives the position inside it.
        _setSelection(EditorSelection::collapsed(overlay.startOffset));
        compositionChanged = true;
        _maybeAcquireFocusForInput();
        return;
    }
    // No composing range means the composition is over. It is reset before the undo group is
    // ended, because the group stays open as long as a composition exists.
    _imeComposition.reset();
    _selectionBeforeComposition.reset();
    _clearLingeringDeletion();
    _compositionDisplayText.clear();
    _lastComposingText.clear();
    _endCompositionUndoGroupIfIdle();
    _imeProjectionStale = true;
    if (value.selection.isValid())
        _setSelection(EditorSelection(
            std::clamp<qint64>(_mirrorStart + utf16ToScalarOffset(value.text, value.selection.baseOffset), 0, length()),
            std::clamp<qint64>(_mirrorStart + utf16ToScalarOffset(value.text, value.selection.extentOffset), 0,
                               length())));
    compositionChanged = true;
    _maybeAcquireFocusForInput();
}

void ScrivetController::_commitCompositionInPlace()
{
    if (!_imeComposition)
        return;
    // Copied and reset first, so the replacement runs with no composition open. The display text
    // is what enters the document, matching what the overlay showed.
    const ImeComposition composition = *_imeComposition;
    _imeComposition.reset();
    if (!composition.displayText.isEmpty()) {
        // The earlier value is restored instead of false, since this may run inside a platform
        // edit that still needs the flag.
        const bool saved = _applyingPlatformEdit;
        _applyingPlatformEdit = true;
        replaceRange(composition.startOffset, composition.startOffset, composition.displayText);
        _applyingPlatformEdit = saved;
    }
    _endCompositionUndoGroupIfIdle();
    _resetMirror();
    _selectionBeforeComposition.reset();
    _clearLingeringDeletion();
    compositionChanged = true;
}

// Start and length are read before the commit, which clears the composition. With 3 characters
// committed at 10, a selection 10 to 15 becomes 10 to 18: an end exactly at the start stays put.
EditorSelection ScrivetController::_commitCompositionAndRemapSelection(const EditorSelection &selection)
{
    if (!_imeComposition)
        return selection;
    const qint64 start = _imeComposition->startOffset;
    const qint64 n = ScalarText::length(_imeComposition->displayText);
    _commitCompositionInPlace();
    if (n <= 0)
        return selection;
    return EditorSelection(selection.baseOffset > start ? selection.baseOffset + n : selection.baseOffset,
                           selection.extentOffset > start ? selection.extentOffset + n : selection.extentOffset);
}

// ---------------------------------------------------------------- other platform calls

void ScrivetController::updateFloatingCursor(FloatingCursorState state, std::optional<QPointF> offset)
{
    if (readOnly)
        return;
    switch (state) {
    case FloatingCursorState::Start:
        _floatingCursorOrigin = _floatingCursorCaretProvider ? _floatingCursorCaretProvider() : std::nullopt;
        break;
    case FloatingCursorState::End:
        _floatingCursorOrigin.reset();
        break;
    case FloatingCursorState::Update:
        // Offsets are relative to the caret position stored at Start, so updates are ignored until
        // an origin is known and after End has cleared it.
        if (offset && _floatingCursorOrigin && _floatingCursorPositionResolver)
            setSelectionSilently(EditorSelection::collapsed(_floatingCursorPositionResolver(*_floatingCursorOrigin + *offset)));
        break;
    }
}

void ScrivetController::connectionClosed()
{
    if (_inputConnection && _inputConnection->isCurrent()) {
        _inputConnection->connectionClosedReceived();
        _inputConnection.reset();
        if (_focusNode && _focusNode->unfocus)
            _focusNode->unfocus();
    }
    // An unfinished composition is dropped, not committed; its text was only in the overlay, so
    // the document needs no change.
    _composingRange = EditorRange::empty();
    _imeComposition.reset();
    _selectionBeforeComposition.reset();
    _clearLingeringDeletion();
    _compositionDisplayText.clear();
    _lastComposingText.clear();
    compositionChanged = true;
    // The undo group is ended here because the composition that would have closed it is gone.
    if (_compositionUndoGroup) {
        _compositionUndoGroup->end();
        _compositionUndoGroup.reset();
    }
}

} // namespace orvane
