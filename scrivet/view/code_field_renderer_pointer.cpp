/*
 * Turns pointer presses, moves and releases into carets, selections, extra cursors, fold toggles
 * and context menu positions, and picks the mouse cursor shape. A press resolves the text offset
 * and stores the anchor and click data, a move past the threshold extends the selection from that
 * anchor, and a release settles a pending word selection and clears the press state. Double clicks
 * are recognised by comparing the current press with the `_previous*` fields, which a release
 * fills from the `_last*` fields. The three handlers do nothing while the renderer is detached.
 */
#include "scrivet/core/scrivet_host.h"
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet_pointer_select_helper.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Distance in pixels from the press point before a move counts as a drag: a move by (3, 4) is 5
// away and is ignored, a move by (6, 0) starts selecting.
constexpr double kCodeFieldDragThreshold = 6;

} // namespace

// Maps a widget point to text space by removing the gutter and padding and adding the scroll. With
// a 72 gutter, 10 left padding and 40 of horizontal scroll, x = 100 becomes 58. Wrapped text has
// no horizontal scroll, so that term is zero.
QPointF CodeFieldRenderer::_pointerTextPosition(QPointF p) const
{
    const double h = lineWrap ? 0.0 : _effectiveHScroll();
    const double v = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    return QPointF(p.x() - _gutterWidth - innerPadding.left() + h, p.y() - innerPadding.top() + v);
}

void CodeFieldRenderer::_setDragSelecting(bool active)
{
    _isDragSelecting = active;
    if (_pointerHooks.selectionActiveNotifier)
        _pointerHooks.selectionActiveNotifier->setValue(active);
}

// Returns the text of the lines around both offsets and the document offset where that text
// starts, so callers subtract the base before a word test and add it back afterwards. For offsets
// 12 and 15 on a line starting at 10, the base is 10 and the positions in the window are 2 and 5.
std::pair<std::u32string, qint64> CodeFieldRenderer::_wordWindow(qint64 a, qint64 b) const
{
    // Words never cross a line break, so the lines holding both offsets
    // answer every word question about them.
    ScrivetController &c = *controller;
    const qint64 length = c.length();
    // Ordering and clamping here lets callers pass the offsets in either order, and stale offsets
    // past the end of a shortened document.
    const qint64 first = c.getLineAtOffset(std::clamp<qint64>(std::min(a, b), 0, length));
    const qint64 last = c.getLineAtOffset(std::clamp<qint64>(std::max(a, b), 0, length));
    const QString text = c.getLinesRange(first, last + 1).join(QLatin1Char('\n'));
    return {text.toStdU32String(), c.getLineStartOffset(first)};
}

void CodeFieldRenderer::handlePointerDown(QPointF p, int buttons, Qt::KeyboardModifiers modifiers)
{
    if (!_attached)
        return;
    _lastPointerPosition = p;
    ScrivetController &c = *controller;
    const QPointF textPos = _pointerTextPosition(p);
    const qint64 hit = _getTextOffsetFromPosition(textPos);
    const double v = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double docY = v + p.y() - innerPadding.top();

    // The secondary button is tested first, so it wins when both buttons are down. A selection of
    // 10 to 20 survives a hit at 10 or 20, so the menu can act on it; a hit at 21 replaces it with
    // the word there.
    if (buttons & 2) {
        const EditorSelection selection = c.selection();
        if (selection.isCollapsed() || hit < selection.start() || hit > selection.end()) {
            c.clearMultiCursors();
            _selectWordAtOffset(hit);
        }
        if (_pointerHooks.contextMenuOffsetNotifier)
            _pointerHooks.contextMenuOffsetNotifier->setValue(p);
        _markNeedsPaint();
        return;
    }
    if (!ScrivetPointerSelectHelper::isPrimarySelectionClick(buttons))
        return;

    if (_pointerHooks.requestFocus && !(focusNode && focusNode()))
        _pointerHooks.requestFocus();
    const std::shared_ptr<TextInputConnection> &connection = c.inputConnection();
    if (!connection || !connection->isCurrent()) {
        if (_pointerHooks.resetImeConnection)
            _pointerHooks.resetImeConnection();
    } else {
        connection->setEditingState(c._buildCurrentImeEditingValue());
    }
    // A failure while closing the suggestions is logged rather than passed on, so the press still
    // goes on to place the caret.
    try {
        c.suggestionsNotifier.reset();
    } catch (const std::exception &error) {
        ScrivetHost::log(QString::fromUtf8(error.what()));
    }
    // A negative x means that no menu is open; testing for it first avoids notifying listeners on
    // each press when there is nothing to hide.
    if (_pointerHooks.contextMenuOffsetNotifier && _pointerHooks.contextMenuOffsetNotifier->has_value() &&
        (*_pointerHooks.contextMenuOffsetNotifier)->x() >= 0)
        _pointerHooks.contextMenuOffsetNotifier->setValue(QPointF(-1, -1));

    // A gutter press ends here whether or not it toggles a fold, so it leaves the caret, the
    // anchor and the click data alone.
    if (enableFolding && enableGutter && p.x() < _gutterWidth) {
        if (docY >= 0) {
            const qint64 line = _findVisibleLineByYPosition(docY);
            const FoldRange::Ptr range = _getFoldRangeAtLine(line);
            if (range && range->startLine < range->endLine)
                _toggleFold(range);
        }
        return;
    }

    const qint64 snapped = _getTextOffsetFromPosition(textPos, true);
    // The clock gives milliseconds and the click times are kept in microseconds, so 250 ms is
    // stored as 250000.
    const qint64 nowUs = ScrivetHost::clock().nowMs() * 1000;
    _pointerDownPosition = p;
    bool doubleClick = false;
    if (_previousClickTime && _lastClickCollapsed && _previousClickOffset) {
        const auto [window, base] = _wordWindow(*_previousClickOffset, snapped);
        const auto isWord = [](char32_t ch) { return ScrivetPointerSelectHelper::isWordChar(ch); };
        doubleClick = ScrivetPointerSelectHelper::shouldStartWordDoubleClick(
            isWord, nowUs, snapped - base, p, _previousClickTime, true, *_previousClickOffset - base,
            _previousClickPosition, _lastClickCollapsed, window);
    }
    _lastClickTime = nowUs;
    _lastClickPosition = p;
    _lastClickOffset = snapped;
    _wordDoubleClickActive = doubleClick;
    _wordDoubleClickOffset = snapped;
    _pointerDragged = false;
    // The anchor is set before the early returns below, so a drag can also start from a double
    // click or an Alt press.
    _selectionAnchorOffset = hit;
    // The word is selected on release, not here, so that a drag begun by the second press can
    // cancel it and select freely.
    if (doubleClick)
        return;
    if (modifiers & Qt::AltModifier) {
        const qint64 line = c.getLineAtOffset(hit);
        // The extra cursor takes a line and a column: a hit at 47 on a line starting at 40 gives
        // column 7.
        c.addMultiCursor(line, hit - c.getLineStartOffset(line));
        return;
    }
    c.clearMultiCursors();
    c.setSelection(EditorSelection::collapsed(hit));
}

void CodeFieldRenderer::handlePointerMove(QPointF p, int buttons)
{
    if (!_attached)
        return;
    _lastPointerPosition = p;
    if (!(buttons & 1) || !_selectionAnchorOffset)
        return;
    // Without a recorded press point the distance is zero, which falls under the threshold and
    // leaves the selection as it is.
    const double distance =
        _pointerDownPosition ? std::hypot(p.x() - _pointerDownPosition->x(), p.y() - _pointerDownPosition->y()) : 0.0;
    if (distance < kCodeFieldDragThreshold)
        return;
    const qint64 hit = _getTextOffsetFromPosition(_pointerTextPosition(p));
    _wordDoubleClickActive = false;
    _pointerDragged = true;
    _setDragSelecting(true);
    // Touching a collapsed fold's header takes its hidden lines along; the
    // extent stays on the side the pointer is.
    EditorSelection selection(*_selectionAnchorOffset, hit);
    // The widened pair is in document order, so it is swapped for a backward drag. With the anchor
    // at 50, the pointer at 20 and a widened range of 10 to 60, the selection runs from 60 to 10.
    if (const auto widened = controller->_expandedOffsetsForCollapsedFolds(selection.start(), selection.end()))
        selection = hit >= *_selectionAnchorOffset ? EditorSelection(widened->first, widened->second)
                                                   : EditorSelection(widened->second, widened->first);
    controller->setSelection(selection);
    _markNeedsPaint();
}

void CodeFieldRenderer::handlePointerUp(QPointF p)
{
    if (!_attached)
        return;
    _lastPointerPosition = p;
    const qint64 hit = _getTextOffsetFromPosition(_pointerTextPosition(p));
    _pointerDownPosition.reset();
    _selectionAnchorOffset.reset();
    _setDragSelecting(false);
    const bool dragged = _pointerDragged;
    // This has to precede the collapsed test below: once a word is selected, the click is stored
    // as not collapsed, and the next press cannot count as another double click.
    if (_wordDoubleClickActive && !dragged)
        _selectWordAtOffset(_wordDoubleClickOffset.value_or(hit));
    if (!dragged) {
        _previousClickTime = _lastClickTime;
        _previousClickPosition = _lastClickPosition;
        _previousClickOffset = _lastClickOffset;
        _lastClickCollapsed = controller->selection().isCollapsed();
    } else {
        // A drag forgets the earlier click, so a press right after it starts a new click sequence.
        _previousClickTime.reset();
        _previousClickPosition.reset();
        _previousClickOffset.reset();
        _lastClickCollapsed = false;
    }
    _lastClickTime.reset();
    _lastClickPosition.reset();
    _lastClickOffset.reset();
    _wordDoubleClickOffset.reset();
    _wordDoubleClickActive = false;
    _pointerDragged = false;
    _markNeedsPaint();
    // The release tells listeners of the selection it leaves: marked as a
    // selection change, so it does not count as an edit (which would, for
    // one, restart the caret blink).
    if (!_config.readOnly) {
        controller->selectionOnlyChanged = true;
        controller->notifyListeners();
    }
}

void CodeFieldRenderer::_selectWordAtOffset(qint64 offset)
{
    ScrivetController &c = *controller;
    const qint64 length = c.length();
    const auto [window, base] = _wordWindow(offset, offset);
    const auto isWord = [](char32_t ch) { return ScrivetPointerSelectHelper::isWordChar(ch); };
    const auto range = ScrivetPointerSelectHelper::wordSelectionRange(isWord, offset - base, window);
    // With no word at the offset the caret goes there instead. Otherwise the window range is
    // shifted back: 2 to 6 with base 10 selects 12 to 16.
    if (!range)
        c.setSelection(EditorSelection::collapsed(std::clamp<qint64>(offset, 0, length)));
    else
        c.setSelection(EditorSelection(range->first + base, range->second + base));
    _markNeedsPaint();
}

// Works from the position stored by the last handler call, so that position must be current. In
// the gutter, a line that starts a fold of more than one line gives the click shape.
CodeFieldRenderer::PointerCursor CodeFieldRenderer::cursor()
{
    const QPointF p = _lastPointerPosition;
    if (p.x() < 0 || p.x() >= _gutterWidth)
        return PointerCursor::Text;
    if (_foldRangeCache.empty() && !enableFolding)
        return PointerCursor::Deferring;
    const double v = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double docY = p.y() + v - innerPadding.top();
    const qint64 count = controller->lineCount();
    qint64 line = 0;
    if (_hasActiveFolds() || lineWrap || _virtualRemovedLineCount != 0)
        line = _findVisibleLineByYPosition(docY);
    else
        line = std::clamp<qint64>(qint64(std::floor(docY / _lineHeight)), 0, std::max<qint64>(count - 1, 0));
    const FoldRange::Ptr range = _getFoldRangeAtLine(line);
    return range && range->startLine < range->endLine ? PointerCursor::Click : PointerCursor::Deferring;
}

} // namespace orvane
