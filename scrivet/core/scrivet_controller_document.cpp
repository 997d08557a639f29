/*
 * Answers questions about the document's text and line positions and applies edits to it, holding
 * edits within a line in a small buffer before they reach the rope. While the buffer is active,
 * queries such as length() and getLineText() lay it over the rope's committed line, and offsets
 * count Unicode scalars, not UTF-16 units. An edit that doesn't fit the buffer flushes it first
 * and then works on the rope. Text edits advance the version that keys the whole-text cache and
 * are offered to undo recording; a flush only moves text already counted and recorded, so it does
 * neither.
 */
#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/scalar_text.h"
#include "scrivet/core/scrivet_host.h"

#include <QRegularExpression>

namespace orvane {

namespace {

// Clears the flag on every way out, errors included.
struct BulkReplaceScope {
    bool &flag;
    explicit BulkReplaceScope(bool &f) : flag(f) { flag = true; }
    ~BulkReplaceScope() { flag = false; }
};

// An empty result means the character opens no bracket pair. Quotes are absent because they close
// themselves, and _handleInsertion() deals with them separately.
QString documentClosingPartner(QChar c)
{
    switch (c.unicode()) {
    case '(': return QStringLiteral(")");
    case '{': return QStringLiteral("}");
    case '[': return QStringLiteral("]");
    default: return QString();
    }
}

bool documentIsQuote(const QString &s) { return s == QStringLiteral("\"") || s == QStringLiteral("'"); }

bool documentIsClosing(const QString &s)
{
    return s == QStringLiteral(")") || s == QStringLiteral("}") || s == QStringLiteral("]") || documentIsQuote(s);
}

} // namespace

// ---------------------------------------------------------------- queries

QString ScrivetController::text()
{
    // A null cached string means nothing has been built yet, while an empty document is cached as
    // an empty but non-null string. Without that difference an empty document would be rebuilt on
    // every call.
    if (_cachedTextVersion == _documentVersion && !_cachedText.isNull())
        return _cachedText;
    QString whole = _rope.getText();
    if (_bufferActive()) {
        // QString positions are UTF-16 units, so the committed line's scalar bounds are converted
        // before the buffer text replaces that span. The base length is used because the rope
        // hasn't seen the buffered edits.
        const qint64 a = _rope.charToUtf16(_bufferLineStart);
        const qint64 b = _rope.charToUtf16(_bufferLineStart + _bufferBaseLength);
        whole.replace(a, b - a, _bufferText);
    }
    if (whole.isNull())
        whole = QLatin1String("");
    _cachedText = whole;
    _cachedTextVersion = _documentVersion;
    return _cachedText;
}

ScrivetTextSnapshot ScrivetController::textSnapshot() const
{
    std::optional<ScrivetTextSnapshot::Buffered> buffered;
    if (_bufferActive())
        buffered = ScrivetTextSnapshot::Buffered{_rope.charToUtf16(_bufferLineStart),
                                                 _rope.charToUtf16(_bufferLineStart + _bufferBaseLength), _bufferText};
    // The cached string is handed over only if it matches the current version; otherwise a null
    // string goes in its place, so stale text never travels with a newer version number.
    const QString made = _cachedTextVersion == _documentVersion ? _cachedText : QString();
    return ScrivetTextSnapshot(_rope.handle()->snapshot(), std::move(buffered), _documentVersion, made);
}

qint64 ScrivetController::length() const
{
    qint64 n = _rope.length();
    // The rope already counts the committed line, so only the difference is added. With a base of
    // 5 scalars and a buffer of 7, the document is 2 longer than the rope.
    if (_bufferActive())
        n += _bufferScalarLength - _bufferBaseLength;
    return n;
}

const QStringList &ScrivetController::_bufferLines() const
{
    // Split on first use and kept until _spliceBuffer(), _cutBuffer(), _initBuffer() or
    // _dropBuffer() resets it. Code that changes the buffer text in another way must reset it too,
    // or line lookups return old pieces.
    if (!_bufferLinesCache)
        _bufferLinesCache = _bufferText.split(QLatin1Char('\n'));
    return *_bufferLinesCache;
}

qint64 ScrivetController::lineCount() const
{
    qint64 n = _rope.lineCount();
    if (_bufferActive())
        n += _bufferNewlines;
    return n;
}

qint64 ScrivetController::_lineLength(qint64 line) const
{
    if (!_bufferActive())
        return _rope.lineLength(line);
    // Once the buffer spans several lines, line numbers no longer match the rope's, so the length
    // is taken from getLineText(), which does the mapping. Without newlines, the stored scalar
    // length answers directly.
    if (_bufferNewlines > 0)
        return ScalarText::length(getLineText(line));
    return line == *_bufferLineIndex ? _bufferScalarLength : _rope.lineLength(line);
}

qint64 ScrivetController::_bufferIndex(qint64 scalars) const
{
    // One extra UTF-16 unit per astral character before the position: a
    // long line is never rescanned on a keystroke.
    scalars = std::clamp<qint64>(scalars, 0, _bufferScalarLength);
    // The list holds sorted scalar positions of characters that take two units. For "a😀b" it is
    // {1}: scalar 2 has one entry before it and maps to unit 3, while scalar 1 has none and stays
    // at 1.
    const auto before = std::lower_bound(_bufferAstral.begin(), _bufferAstral.end(), scalars);
    return scalars + qint64(before - _bufferAstral.begin());
}

void ScrivetController::_shiftBufferAstral(qint64 from, qint64 delta)
{
    for (auto it = std::lower_bound(_bufferAstral.begin(), _bufferAstral.end(), from); it != _bufferAstral.end(); ++it)
        *it += delta;
}

void ScrivetController::_collectAstral(const QString &text, qint64 at, std::vector<qint64> &out)
{
    qint64 scalar = at;
    for (qsizetype i = 0; i < text.size(); ++i, ++scalar) {
        // A surrogate pair counts as one scalar, so the second unit is skipped while the scalar
        // counter advances once. An unpaired surrogate is not listed and counts as a single
        // one-unit character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.push_back(scalar);
            ++i;
        }
    }
}

QString ScrivetController::getLineText(qint64 line) const
{
    if (!_bufferActive())
        return _rope.getLineText(line);
    const qint64 b = *_bufferLineIndex;
    const qint64 n = _bufferNewlines;
    if (n == 0 && line == b)
        return _bufferText;
    if (line >= b && line <= b + n)
        return _bufferLines().at(line - b);
    if (line > b + n)
        return _rope.getLineText(line - n);
    return _rope.getLineText(line);
}

qint64 ScrivetController::getLineStartOffset(qint64 line) const
{
    if (!_bufferActive())
        return _rope.getLineStartOffset(line);
    const qint64 b = *_bufferLineIndex;
    const qint64 n = _bufferNewlines;
    if (line == b)
        return _bufferLineStart;
    if (line > b && line <= b + n) {
        qint64 offset = _bufferLineStart;
        // Each earlier buffer line adds its scalar length plus one for the newline that split()
        // dropped.
        for (qint64 k = 0; k < line - b; ++k)
            offset += ScalarText::length(_bufferLines().at(k)) + 1;
        return offset;
    }
    if (line > b + n)
        return _rope.getLineStartOffset(line - n) + _bufferScalarLength - _bufferBaseLength;
    return _rope.getLineStartOffset(line);
}

qint64 ScrivetController::getLineAtOffset(qint64 offset) const
{
    if (!_bufferActive())
        return _rope.getLineAtOffset(offset);
    const qint64 s = _bufferLineStart;
    const qint64 t = _bufferScalarLength;
    // The end is inclusive, so a caret just after the last buffered character still belongs to the
    // buffer. Later offsets are moved back to rope coordinates: with a base of 5 and a buffer of
    // 7, document offset 30 is rope offset 28.
    if (offset >= s && offset <= s + t) {
        if (_bufferNewlines == 0)
            return *_bufferLineIndex;
        return *_bufferLineIndex + _bufferText.left(_bufferIndex(offset - s)).count(QLatin1Char('\n'));
    }
    if (offset > s + t)
        return _rope.getLineAtOffset(offset + _bufferBaseLength - t) + _bufferNewlines;
    return _rope.getLineAtOffset(offset);
}

QStringList ScrivetController::getLinesRange(qint64 start, qint64 end) const
{
    return _rope.cachedLinesRange(start, end);
}

qint64 ScrivetController::bufferCursorColumn() const
{
    if (!_bufferActive())
        return 0;
    return _selectionCopy.extentOffset - _bufferLineStart;
}

QString ScrivetController::_documentSlice(qint64 start, qint64 end) const
{
    QString out;
    _appendDocumentSlice(out, start, end);
    return out;
}

// Joins up to three pieces: rope text before the buffer, the overlapping part of the buffer, and
// rope text after it. For a buffer at 10 with base 5 and length 7, the slice 8 to 20 takes rope 8
// to 10, the whole buffer, then rope 15 to 18. Bounds are clamped first, and an end before the
// start gives an empty slice.
void ScrivetController::_appendDocumentSlice(QString &out, qint64 start, qint64 end) const
{
    start = std::clamp<qint64>(start, 0, length());
    end = std::clamp<qint64>(end, start, length());
    if (!_bufferActive()) {
        out += _rope.substring(start, end);
        return;
    }
    const qint64 s = _bufferLineStart;
    const qint64 t = _bufferScalarLength;
    const qint64 shift = _bufferBaseLength - t;
    if (start < s)
        out += _rope.substring(start, std::min(end, s));
    if (end > s && start < s + t) {
        const qint64 a = _bufferIndex(std::max(start, s) - s);
        out += QStringView(_bufferText).sliced(a, _bufferIndex(std::min(end, s + t) - s) - a);
    }
    if (end > s + t)
        out += _rope.substring(std::max(start, s + t) + shift, end + shift);
}

// ---------------------------------------------------------------- selection

EditorSelection ScrivetController::_selection()
{
    // While a buffer is active the rope's selection is out of date, so the local copy is the one
    // to trust. Without a buffer the rope wins and overwrites the copy.
    if (_bufferActive())
        return _selectionCopy;
    const EditorSelection fromRope = _rope.selection();
    if (fromRope != _selectionCopy)
        _selectionCopy = fromRope;
    return _selectionCopy;
}

void ScrivetController::_setSelection(const EditorSelection &selection)
{
    _selectionCopy = selection;
    // With a buffer open, an offset may lie beyond the rope's committed text, for example after
    // typing at the very end. The rope therefore gets the selection only when _flushBuffer() has
    // written the text.
    if (!_bufferActive())
        _rope.setSelection(selection);
}

EditorSelection ScrivetController::_clampedSelection(const EditorSelection &selection) const
{
    const qint64 len = length();
    return EditorSelection(std::clamp<qint64>(selection.baseOffset, 0, len),
                           std::clamp<qint64>(selection.extentOffset, 0, len));
}

// ---------------------------------------------------------------- buffer

void ScrivetController::_initBuffer(qint64 line)
{
    _bufferLineIndex = line;
    _bufferText = _rope.getLineText(line);
    _bufferLineStart = _rope.getLineStartOffset(line);
    // The base length stays fixed until the buffer is flushed or dropped, since it marks how much
    // rope text the buffer stands for. The scalar length starts equal to it and then follows the
    // edits.
    _bufferBaseLength = ScalarText::length(_bufferText);
    _bufferScalarLength = _bufferBaseLength;
    _bufferNewlines = 0;
    _bufferAstral.clear();
    // Equal scalar and UTF-16 counts mean there are no surrogate pairs, so the scan is needed only
    // when they differ.
    if (_bufferBaseLength != _bufferText.size())
        _collectAstral(_bufferText, 0, _bufferAstral);
    _bufferDirty = false;
    _bufferLinesCache.reset();
}

void ScrivetController::_spliceBuffer(qint64 offset, const QString &text)
{
    const qint64 at = offset - _bufferLineStart;
    // The unit index must be worked out before the text and the position list change, because it
    // depends on both being in step.
    const qint64 index = _bufferIndex(at);
    _bufferText.insert(index, text);
    const qint64 added = ScalarText::length(text);
    _bufferScalarLength += added;
    // Existing positions at or after the insertion point move right before the new ones are
    // merged, which keeps the list sorted for the binary searches. Inserting "😀" at 1 into "a😀"
    // turns {1} into {2}, then into {1, 2}.
    _shiftBufferAstral(at, added);
    if (added != text.size()) {
        std::vector<qint64> inserted;
        _collectAstral(text, at, inserted);
        _bufferAstral.insert(std::lower_bound(_bufferAstral.begin(), _bufferAstral.end(), at), inserted.begin(),
                             inserted.end());
    }
    _bufferNewlines += text.count(QLatin1Char('\n'));
    _bufferLinesCache.reset();
}

QString ScrivetController::_cutBuffer(qint64 start, qint64 end)
{
    const qint64 from = start - _bufferLineStart;
    const qint64 to = end - _bufferLineStart;
    const qint64 a = _bufferIndex(from);
    const qint64 b = _bufferIndex(to);
    const QString removed = _bufferText.mid(a, b - a);
    _bufferText.remove(a, b - a);
    _bufferScalarLength -= ScalarText::length(removed);
    // Entries inside the cut are erased and the later ones move left by its length. Cutting
    // scalars 1 to 3 from "a😀b😀" erases entry 1 and moves entry 3 to 1, matching the remaining
    // "a😀".
    _bufferAstral.erase(std::lower_bound(_bufferAstral.begin(), _bufferAstral.end(), from),
                        std::lower_bound(_bufferAstral.begin(), _bufferAstral.end(), to));
    _shiftBufferAstral(to, from - to);
    _bufferNewlines -= removed.count(QLatin1Char('\n'));
    _bufferLinesCache.reset();
    return removed;
}

void ScrivetController::_scheduleFlush()
{
    // Each call restarts the delay, so a run of quick edits reaches the rope in one flush after
    // the last of them.
    _flushTimer.cancel();
    _flushTimer = ScrivetHost::clock().singleShot(kFlushDelayMs, this, [this] { _flushBuffer(); });
}

void ScrivetController::_dropBuffer()
{
    _flushTimer.cancel();
    _bufferLineIndex.reset();
    _bufferText.clear();
    _bufferScalarLength = 0;
    _bufferBaseLength = 0;
    _bufferDirty = false;
    _bufferLinesCache.reset();
    _bufferAstral.clear();
}

// Swaps the committed line for the buffer text and closes the buffer; with no active buffer it
// only cancels the timer. The document reads the same before and after, so callers may keep using
// offsets they computed earlier.
void ScrivetController::_flushBuffer()
{
    _flushTimer.cancel();
    if (!_bufferActive())
        return;
    const qint64 line = *_bufferLineIndex;
    if (_bufferBaseLength > 0)
        _rope.remove(_bufferLineStart, _bufferLineStart + _bufferBaseLength);
    if (!_bufferText.isEmpty())
        _rope.insert(_bufferLineStart, _bufferText);
    // This must precede _dropBuffer(). Once the buffer is closed, _selection() adopts the rope's
    // selection, and an old one there would make the caret jump.
    _rope.setSelection(_selectionCopy);
    _dropBuffer();
    _invalidateImeSnapshotAndScheduleSync();
    dirtyLine = line;
    _scheduleLspSyncAfterMutation();
    notifyListeners();
}

// ---------------------------------------------------------------- replaceRange

void ScrivetController::replaceRange(qint64 start, qint64 end, const QString &text, bool preserveOldCursor)
{
    _replaceRange(start, end, text, preserveOldCursor, true);
}

// Replaces a range directly in the rope, optionally widening it over collapsed folds. Nothing
// happens while undo is being applied. Both bounds are clamped and a reversed range collapses at
// its start: in a 10-scalar document, 8 to 3 becomes an insertion at 8.
void ScrivetController::_replaceRange(qint64 start, qint64 end, const QString &text, bool preserveOldCursor,
                                      bool widenOverCollapsedFolds)
{
    if (_undoApplying())
        return;
    if (!_applyingPlatformEdit)
        _composingRange = EditorRange::empty();
    const EditorSelection before = _selection();
    _flushBuffer();
    qint64 len = length();
    start = std::clamp<qint64>(start, 0, len);
    end = std::clamp<qint64>(end, start, len);
    if (widenOverCollapsedFolds) {
        if (const auto widened = _expandedOffsetsForCollapsedFolds(start, end)) {
            start = std::clamp<qint64>(widened->first, 0, len);
            end = std::clamp<qint64>(widened->second, start, len);
        }
    }
    // Folds are dropped and the old text is read before the rope changes, because both work on
    // offsets into the text as it was.
    _forgetFoldsOverlappingDeletedRange(start, end);
    const QString removed = start == end ? QString() : _rope.substring(start, end);
    if (removed.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\n')))
        lineStructureChanged = true;
    // While this scope lives, _scheduleLspSyncAfterMutation() returns early. The active-editing
    // mark is therefore set by a direct call further down.
    BulkReplaceScope bulk(_bulkReplaceInProgress);
    const SelectionState result = _rope.handle()->replaceRangeAndUpdateSelection(
        Rope::toUnsigned(start), Rope::toUnsigned(end), text, preserveOldCursor,
        Rope::toUnsigned(before.baseOffset), Rope::toUnsigned(before.extentOffset));
    ++_documentVersion;
    _setSelection(EditorSelection(Rope::toSigned(result.base), Rope::toSigned(result.extent)));
    dirtyLine = _rope.getLineAtOffset(start);
    dirtyRange = EditorRange(start, start + ScalarText::length(text));
    const EditorSelection after = _selection();
    // The operation recorded depends on which sides are non-empty; when both are empty, nothing is
    // recorded.
    if (!removed.isEmpty() && !text.isEmpty())
        _recordReplacement(start, removed, text, before, after);
    else if (!removed.isEmpty())
        _recordDeletion(start, removed, before, after);
    else if (!text.isEmpty())
        _recordInsertion(start, text, before, after);
    _markActiveEditing();
    _invalidateImeSnapshotAndScheduleSync();
    notifyListeners();
}

void ScrivetController::insertText(const QString &text, qint64 line, qint64 column)
{
    if (readOnly)
        return;
    // Line and column are clamped to the current document, so a column past the end of a line
    // inserts at that line's end, not on the next line.
    _flushBuffer();
    line = std::clamp<qint64>(line, 0, lineCount() - 1);
    column = std::clamp<qint64>(column, 0, _lineLength(line));
    const qint64 at = getLineStartOffset(line) + column;
    replaceRange(at, at, text);
}

// ---------------------------------------------------------------- text-input handlers

std::pair<QString, qint64> ScrivetController::_enterText(qint64 offset) const
{
    static const QRegularExpression leadingBlank(QStringLiteral("^\\s*"));
    static const QRegularExpression opensBlock(QStringLiteral("[:{[(]\\s*$"));
    const qint64 line = getLineAtOffset(offset);
    // Only the text up to the caret is examined, so both the indent and the opener test ignore
    // what follows it on the line.
    const QString cur = _documentSlice(getLineStartOffset(line), offset);
    const QString indent = leadingBlank.match(cur).captured(0);
    const QString inner = indent + (opensBlock.match(cur).hasMatch() ? tabSpace : QString());
    const QString trimmed = cur.trimmed();
    const QChar o = trimmed.isEmpty() ? QChar() : trimmed.back();
    // The first non-blank character after the caret, possibly on a later line.
    QChar c;
    const qint64 len = length();
    // Reading 256 scalars at a time lets the search stop early instead of copying the rest of the
    // document. If only blanks follow, the character stays null and no closing partner can match.
    for (qint64 from = offset; from < len && c.isNull(); from += 256) {
        const QString chunk = _documentSlice(from, from + 256);
        for (QChar ch : chunk) {
            if (!ch.isSpace()) {
                c = ch;
                break;
            }
        }
    }
    const QString partner = o.isNull() ? QString() : documentClosingPartner(o);
    if (!partner.isEmpty() && !c.isNull() && partner == QString(c)) {
        // Enter between an opener and its closer makes an indented line and puts the closer on its
        // own line. With "{}" at the start of a document, offset 1 and a four-space tab, the text
        // is a newline, four spaces and a newline, with the caret at 1 + 1 + 4 = 6. A colon also
        // deepens the indent but has no partner, so it takes the single-line form below.
        return {QStringLiteral("\n") + inner + QStringLiteral("\n") + indent,
                offset + 1 + ScalarText::length(inner)};
    }
    const QString inserted = QStringLiteral("\n") + inner;
    return {inserted, offset + ScalarText::length(inserted)};
}

// Handles typed text in a fixed order: several cursors, stepping over a closer, pairing, newlines,
// then the line buffer. Offsets outside the document are ignored. Text containing a newline goes
// straight to the rope, and other text opens or extends the buffer.
void ScrivetController::_handleInsertion(qint64 offset, QString text, EditorSelection selectionAfter)
{
    if (_undoApplying())
        return;
    if (!_multiCursors.isEmpty() && !text.isEmpty() && !text.contains(QLatin1Char('\n'))) {
        insertAtAllCursors(text);
        return;
    }
    const EditorSelection before = _selection();
    if (offset < 0 || offset > length())
        return;
    if (ScalarText::length(text) == 1) {
        // A typed closer equal to the character at the caret steps over it;
        // quotes count as closers here, so typing the closing quote of a
        // string does not add a third.
        if (documentIsClosing(text) && offset < length() && _documentCharAt(offset) == text) {
            // Only the caret moves here; the text is unchanged, so there is no version step and
            // nothing to record.
            _setSelection(EditorSelection::collapsed(offset + 1));
            notifyListeners();
            return;
        }
        const QString partner = documentIsQuote(text) ? text : documentClosingPartner(text.front());
        if (!partner.isEmpty()) {
            // The partner joins the same insertion, so one recorded operation covers both
            // characters. Typing "(" at offset 5 inserts "()" and leaves the caret at 6, between
            // them.
            text += partner;
            selectionAfter = EditorSelection::collapsed(offset + 1);
        }
    }
    const bool autoPair = ScalarText::length(text) == 2 && selectionAfter.extentOffset == offset + 1 &&
                          documentIsClosing(ScalarText::mid(text, 1, 2));
    if (text.contains(QLatin1Char('\n'))) {
        if (text == QStringLiteral("\n")) {
            auto [inserted, caret] = _enterText(offset);
            text = inserted;
            selectionAfter = EditorSelection::collapsed(caret);
        } else {
            selectionAfter = EditorSelection::collapsed(offset + ScalarText::length(text));
        }
        _flushBuffer();
        _rope.insert(offset, text);
        ++_documentVersion;
        _setSelection(selectionAfter);
        dirtyLine = _rope.getLineAtOffset(offset);
        lineStructureChanged = true;
        dirtyRange = EditorRange(offset, offset + ScalarText::length(text));
        _recordInsertion(offset, text, before, selectionAfter);
        _invalidateImeSnapshotAndScheduleSync();
        _scheduleLspSyncAfterMutation();
        notifyListeners();
        return;
    }
    // Both ends are inclusive, so typing continues in the buffer at the very start or end of its
    // text. An offset elsewhere flushes this buffer and opens one on the other line.
    if (_bufferActive() && offset >= _bufferLineStart && offset <= _bufferLineStart + _bufferScalarLength) {
        _spliceBuffer(offset, text);
        _setSelection(selectionAfter);
        ++_documentVersion;
        bufferedLineEdited = true;
        _recordInsertion(offset, text, before, selectionAfter);
        _invalidateImeSnapshotAndScheduleSync();
        _scheduleFlush();
        // A pair notifies listeners immediately. For other text this branch leaves notification to
        // the scheduled flush.
        if (autoPair) {
            dirtyLine = *_bufferLineIndex;
            notifyListeners();
        }
        return;
    }
    if (_bufferActive())
        _flushBuffer();
    _initBuffer(_rope.getLineAtOffset(offset));
    const qint64 p = offset - _bufferLineStart;
    if (p < 0 || p > _bufferScalarLength)
        return;
    _spliceBuffer(offset, text);
    _bufferDirty = true;
    _setSelection(selectionAfter);
    ++_documentVersion;
    dirtyLine = *_bufferLineIndex;
    bufferedLineEdited = true;
    _recordInsertion(offset, text, before, selectionAfter);
    _invalidateImeSnapshotAndScheduleSync();
    _scheduleFlush();
    if (autoPair)
        notifyListeners();
}

// Deletes through the buffer where possible and otherwise through the rope. Reversed or
// out-of-document ranges are ignored, not clamped. With several cursors, a one-scalar deletion
// ending at the caret is treated as a backspace at all of them.
void ScrivetController::_handleDeletion(EditorRange range, const EditorSelection &selectionAfter)
{
    if (_undoApplying())
        return;
    if (!_multiCursors.isEmpty() && range.end - range.start == 1 && range.end == _selection().extentOffset) {
        backspaceAtAllCursors();
        return;
    }
    const EditorSelection before = _selection();
    if (range.start < 0 || range.start > range.end || range.end > length())
        return;
    QString removed;
    bool toRope = false;
    if (_bufferActive() && range.start >= _bufferLineStart && range.end <= _bufferLineStart + _bufferScalarLength) {
        removed = _documentSlice(range.start, range.end);
        // Deleting a newline joins lines, so the buffer is flushed and the rope does the work. The
        // flag then keeps the test below from opening a new buffer.
        if (removed.contains(QLatin1Char('\n'))) {
            _flushBuffer();
            toRope = true;
        } else {
            _cutBuffer(range.start, range.end);
            _setSelection(selectionAfter);
            ++_documentVersion;
            bufferedLineEdited = true;
            _recordDeletion(range.start, removed, before, selectionAfter);
            _lastEditRemovedText = true;
            _invalidateImeSnapshotAndScheduleSync();
            _scheduleFlush();
            return;
        }
    } else if (_bufferActive()) {
        _flushBuffer();
    }
    if (!toRope && range.end - range.start == 1 && _rope.charAt(range.start) != QStringLiteral("\n")) {
        _initBuffer(_rope.getLineAtOffset(range.start));
        if (range.start - _bufferLineStart >= 0 && range.end - _bufferLineStart <= _bufferScalarLength) {
            removed = _cutBuffer(range.start, range.end);
            _bufferDirty = true;
            _setSelection(selectionAfter);
            ++_documentVersion;
            bufferedLineEdited = true;
            _recordDeletion(range.start, removed, before, selectionAfter);
            _lastEditRemovedText = true;
            _invalidateImeSnapshotAndScheduleSync();
            _scheduleFlush();
        }
        return;
    }
    removed = _rope.substring(range.start, range.end);
    _rope.remove(range.start, range.end);
    ++_documentVersion;
    _setSelection(selectionAfter);
    dirtyLine = _rope.getLineAtOffset(range.start);
    lineStructureChanged = true;
    dirtyRange = EditorRange(range.start, range.start);
    _recordDeletion(range.start, removed, before, selectionAfter);
    _lastEditRemovedText = true;
    _invalidateImeSnapshotAndScheduleSync();
}

// Unlike the insertion and deletion handlers, this one clamps its range. The caller supplies the
// selection, and the change is recorded as a single replacement so that removal and insertion stay
// together.
void ScrivetController::_handleReplacement(EditorRange range, const QString &text,
                                           const EditorSelection &selectionAfter)
{
    if (_undoApplying())
        return;
    const EditorSelection before = _selection();
    _flushBuffer();
    const qint64 len = length();
    const qint64 start = std::clamp<qint64>(range.start, 0, len);
    const qint64 end = std::clamp<qint64>(range.end, start, len);
    const QString removed = start == end ? QString() : _rope.substring(start, end);
    _rope.remove(start, end);
    _rope.insert(start, text);
    ++_documentVersion;
    _setSelection(selectionAfter);
    dirtyLine = _rope.getLineAtOffset(start);
    dirtyRange = EditorRange(start, start + ScalarText::length(text));
    _recordReplacement(start, removed, text, before, selectionAfter);
    _lastEditRemovedText = true;
    _invalidateImeSnapshotAndScheduleSync();
}

// ---------------------------------------------------------------- recording

EditOperation::Context ScrivetController::_operationContext(const EditorSelection &before,
                                                            const EditorSelection &after) const
{
    return {before, after, {}, {}};
}

void ScrivetController::_recordInsertion(qint64 offset, const QString &text, const EditorSelection &before,
                                         const EditorSelection &after)
{
    // The edit is noted before the undo check, so this step happens even when the operation isn't
    // recorded. The other two recorders keep the same order.
    _noteEdit(offset, 0, ScalarText::length(text));
    if (_undoApplying())
        return;
    _recordEdit(std::make_shared<InsertOperation>(offset, text, _operationContext(before, after)));
}

void ScrivetController::_recordDeletion(qint64 offset, const QString &removed, const EditorSelection &before,
                                        const EditorSelection &after)
{
    _noteEdit(offset, ScalarText::length(removed), 0);
    if (_undoApplying())
        return;
    _recordEdit(std::make_shared<DeleteOperation>(offset, removed, _operationContext(before, after)));
}

void ScrivetController::_recordReplacement(qint64 offset, const QString &removed, const QString &inserted,
                                           const EditorSelection &before, const EditorSelection &after)
{
    _noteEdit(offset, ScalarText::length(removed), ScalarText::length(inserted));
    if (_undoApplying())
        return;
    _recordEdit(std::make_shared<ReplaceOperation>(offset, removed, inserted, _operationContext(before, after)));
}

void ScrivetController::_recordEdit(const EditOperation::Ptr &operation)
{
    // The whole-text cache is keyed by version and built on the next read,
    // so recording stays independent of the document's size.
    if (_undoController && !_undoController->isDisposed())
        _undoController->recordEdit(operation);
}

// ---------------------------------------------------------------- post-mutation marks

void ScrivetController::_markActiveEditing()
{
    _activeEditing = true;
    // Restarting the timer keeps the flag up through continuous editing. When it finally runs out,
    // the flag drops and a semantic highlighting refresh is requested.
    _activeEditingTimer.cancel();
    _activeEditingTimer = ScrivetHost::clock().singleShot(kActiveEditingMs, this, [this] {
        _activeEditing = false;
        requestSemanticHighlightingRefresh();
    });
}

void ScrivetController::_scheduleLspSyncAfterMutation()
{
    if (_bulkReplaceInProgress)
        return;
    _markActiveEditing();
}

void ScrivetController::_invalidateImeSnapshotAndScheduleSync()
{
    _imeProjectionStale = true;
    _syncToConnection();
}

// ---------------------------------------------------------------- undo and redo

void ScrivetController::_applyUndoRedoOperation(const EditOperation::Ptr &operation)
{
    _flushBuffer();
    _applyOneOperation(operation);
}

// Performs the operation exactly as given: an insert inserts and a delete deletes. Nothing is
// inverted here, so to undo an edit the caller must pass the operation that reverses it.
void ScrivetController::_applyOneOperation(const EditOperation::Ptr &operation)
{
    const qint64 len = length();
    qint64 start = 0;
    QString inserted;
    QString removedText;
    switch (operation->kind()) {
    case EditOperation::Kind::Compound: {
        const auto &compound = static_cast<const CompoundOperation &>(*operation);
        const QList<EditOperation::Ptr> operations = compound.operations();
        // Children run in list order, each against the text its predecessor left, and each updates
        // the version and notifies. The compound's own cursors are set last and replace those
        // restored by the children.
        for (const EditOperation::Ptr &op : operations) {
            _flushBuffer();
            _applyOneOperation(op);
        }
        if (!compound.multiCursorsAfter().isEmpty() || !_multiCursors.isEmpty()) {
            _multiCursors = compound.multiCursorsAfter();
            multiCursorsChanged = true;
        }
        return;
    }
    case EditOperation::Kind::Insert: {
        const auto &op = static_cast<const InsertOperation &>(*operation);
        start = std::clamp<qint64>(op.offset(), 0, len);
        inserted = op.text();
        _rope.insert(start, inserted);
        break;
    }
    case EditOperation::Kind::Delete: {
        const auto &op = static_cast<const DeleteOperation &>(*operation);
        start = std::clamp<qint64>(op.offset(), 0, len);
        const qint64 end = std::clamp<qint64>(start + ScalarText::length(op.text()), start, len);
        removedText = op.text();
        if (end > start)
            _rope.remove(start, end);
        break;
    }
    case EditOperation::Kind::Replace: {
        const auto &op = static_cast<const ReplaceOperation &>(*operation);
        start = std::clamp<qint64>(op.start(), 0, len);
        removedText = op.oldText();
        inserted = op.newText();
        if (!removedText.isEmpty()) {
            const qint64 end = std::clamp<qint64>(start + ScalarText::length(removedText), start, len);
            if (end > start)
                _rope.remove(start, end);
        }
        if (!inserted.isEmpty())
            _rope.insert(start, inserted);
        break;
    }
    }
    ++_documentVersion;
    // The length was taken before the change, so the removed count can't run past the old end.
    // Removing 5 scalars at offset 8 of a 10-scalar document is noted as 2.
    _noteEdit(start, std::min(ScalarText::length(removedText), len - start), ScalarText::length(inserted));
    _setSelection(_clampedSelection(operation->selectionAfter()));
    dirtyLine = _rope.getLineAtOffset(start);
    if (inserted.contains(QLatin1Char('\n')) || removedText.contains(QLatin1Char('\n')))
        lineStructureChanged = true;
    dirtyRange = EditorRange(start, start + ScalarText::length(inserted));
    _restoreMultiCursorsFromOperation(*operation);
    _invalidateImeSnapshotAndScheduleSync();
    notifyListeners();
}

void ScrivetController::_restoreMultiCursorsFromOperation(const EditOperation &operation)
{
    // With no cursors before or after there is nothing to report. If only the operation's list is
    // empty, the current cursors are cleared and the change is flagged.
    if (operation.multiCursorsAfter().isEmpty() && _multiCursors.isEmpty())
        return;
    _multiCursors = operation.multiCursorsAfter();
    multiCursorsChanged = true;
}

} // namespace orvane
