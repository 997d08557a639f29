/*
 * Searches the editor's document for a query, tracks which match is current and publishes the
 * matches as highlights on the editor. Input changes and option changes run a full find(), while
 * edits to the document usually update the old matches from the difference between two snapshots.
 * Publishing runs outside listeners that may destroy this object, so methods copy the shared alive
 * token first and check it before touching members again. The document version tells real edits
 * from other editor notifications, including those caused here.
 */
#include "scrivet/find/find_controller.h"

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/scrivet_error.h"
#include "scrivet/core/scrivet_host.h"

#include <algorithm>

namespace orvane {

FindController::FindController(ScrivetController *codeController) : _codeController(codeController)
{
    _lastText = codeController->documentSnapshot();
    _lastVersion = codeController->documentVersion();
    // The callback holds a token, not the controller: should a removal be
    // refused (the editor is notifying), a stale callback stays harmless.
    _codeListenerId = codeController->addListener([token = std::weak_ptr<FindController *>(_alive)] {
        if (const auto self = token.lock(); self && *self)
            (*self)->_onCodeControllerChanged();
    });
    _findInputListenerId = _findInputController.addListener([this] { _onFindInputChanged(); });
}

FindController::~FindController()
{
    try {
        dispose();
    } catch (const ScrivetError &) {
        // Destroyed from inside one of the editor's notifications: the
        // callback left behind finds its token gone.
    }
}

void FindController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    // Calls up the stack and the editor's callback hold the cell, not this
    // object: they see it empty.
    *_alive = nullptr;
    _focusTimer.cancel();
    _findInputController.removeListener(_findInputListenerId);
    _findInputController.dispose();
    _replaceInputController.dispose();
    _listeners.clear();
    // Comes last because the editor can refuse with a ScrivetError while it is notifying; by then
    // everything else is already torn down.
    if (_codeController)
        _codeController->removeListener(_codeListenerId);
}

void FindController::_notify()
{
    if (!_disposed)
        _listeners.notify();
}

void FindController::setCaseSensitive(bool value)
{
    if (value == _caseSensitive)
        return;
    _caseSensitive = value;
    // find() runs listeners that may destroy this object, so the token is copied to the stack
    // beforehand.
    const auto alive = _aliveToken();
    find(_lastQuery, false);
    if (*alive)
        _notify();
}

void FindController::setActive(bool value)
{
    if (value == _isActive)
        return;
    _isActive = value;
    const auto alive = _aliveToken();
    if (value) {
        // After the current event, so the find bar is shown before it asks.
        _focusTimer.cancel();
        _focusTimer = ScrivetHost::clock().singleShot(0, nullptr, [this] { _findInputFocusNode.requestFocus(); });
        // Edits are ignored while inactive, so the old matches cannot be reused and the last query
        // is searched afresh.
        if (!_lastQuery.isEmpty())
            find(_lastQuery, false);
    } else {
        _clearMatches();
    }
    if (*alive)
        _notify();
}

void FindController::setReplaceMode(bool value)
{
    if (value == _isReplaceMode)
        return;
    _isReplaceMode = value;
    _notify();
}

void FindController::find(const QString &query, bool scrollToMatch)
{
    if (_disposed || !_codeController)
        return;
    _lastQuery = query;
    if (query.isEmpty()) {
        _clearMatches();
        return;
    }
    _pattern = LiteralPattern(query, _caseSensitive);
    // Snapshot and version are taken together: they are the base against which the next edit is
    // detected and compared.
    _lastText = _codeController->documentSnapshot();
    _lastVersion = _codeController->documentVersion();
    _matches = TextSearch::findAll(_lastText, _pattern);
    // With an invalid pattern the matches cannot be updated from a change, so the next edit runs a
    // full find() instead.
    _matchesFollowText = _pattern.isValid();
    _searchCurrentText(scrollToMatch);
}

void FindController::_searchCurrentText(bool scrollToMatch)
{
    const auto alive = _aliveToken();
    _pickCurrentMatch();
    if (!_updateHighlights())
        return;
    if (scrollToMatch)
        _scrollToCurrentMatch();
    if (*alive)
        _notify();
}

void FindController::_pickCurrentMatch()
{
    if (_matches.empty()) {
        _currentMatchIndex = -1;
        return;
    }
    const qint64 from = _codeController->selection().start();
    // Needs matches sorted by start. With starts 5, 12 and 30, a selection at 10 or 12 picks index
    // 1, and one at 31 wraps round to 0.
    const auto at = std::partition_point(_matches.begin(), _matches.end(),
                                         [from](const TextMatch &m) { return m.start < from; });
    _currentMatchIndex = at == _matches.end() ? 0 : int(at - _matches.begin());
}

void FindController::next()
{
    if (_matches.empty())
        return;
    _currentMatchIndex = (_currentMatchIndex + 1) % int(_matches.size());
    const auto alive = _aliveToken();
    _scrollToCurrentMatch();
    if (*alive)
        (void)_updateHighlights();
}

void FindController::previous()
{
    if (_matches.empty())
        return;
    const int count = int(_matches.size());
    // Adding count keeps the left side from going negative, which % would pass on: from index 0 of
    // 3, (0 + 3 - 1) % 3 gives 2.
    _currentMatchIndex = (_currentMatchIndex + count - 1) % count;
    const auto alive = _aliveToken();
    _scrollToCurrentMatch();
    if (*alive)
        (void)_updateHighlights();
}

bool FindController::_updateHighlights()
{
    if (!_codeController)
        return true;
    QList<SearchHighlight> highlights;
    highlights.reserve(qsizetype(_matches.size()));
    for (size_t i = 0; i < _matches.size(); ++i)
        highlights.append({_matches[i].start, _matches[i].end, int(i) == _currentMatchIndex});
    _codeController->searchHighlights = std::move(highlights);
    _codeController->searchHighlightsChanged = true;
    // Any listener of the editor may drop this controller mid-round.
    const auto alive = _aliveToken();
    // This also calls _onCodeControllerChanged(), which returns at once as long as the document
    // version is unchanged, so publishing does not start another search.
    _codeController->notifyListeners();
    if (!*alive)
        return false;
    _notify();
    // Read again because this controller's own listeners, just notified, may have destroyed it
    // too.
    return *alive;
}

void FindController::_scrollToCurrentMatch()
{
    if (_currentMatchIndex < 0 || _currentMatchIndex >= int(_matches.size()) || !_codeController)
        return;
    const qint64 start = _matches[size_t(_currentMatchIndex)].start;
    const qint64 line = _codeController->getLineAtOffset(start);
    // Moving the selection also sets where the next search starts, so extending a query from "fo"
    // to "foo" keeps the same place if it still matches.
    _codeController->setSelectionSilently(EditorSelection::collapsed(start));
    try {
        _codeController->scrollToLine(line);
    } catch (const ScrivetError &error) {
        // No view attached yet: the selection has moved, which is enough.
        if (error.kind() != ScrivetError::Kind::State)
            throw;
    }
}

void FindController::_clearMatches()
{
    _matches.clear();
    _matchesFollowText = false;
    _currentMatchIndex = -1;
    (void)_updateHighlights();
}

// Uses find()'s default of scrolling, so typing a query jumps to a match.
void FindController::_onFindInputChanged() { find(_findInputController.text()); }

void FindController::_onCodeControllerChanged()
{
    if (!_isActive || _disposed || !_codeController)
        return;
    const qint64 version = _codeController->documentVersion();
    // Selection moves and highlight updates notify too, but leave the version alone.
    if (version == _lastVersion)
        return;
    _lastVersion = version;
    RopeTree now = _codeController->documentSnapshot();
    // Compares the old snapshot with the new one, so _lastText may be replaced only afterwards.
    const TextDifference change = TextSearch::difference(_lastText, now);
    _lastText = std::move(now);
    if (!change.changed || _lastQuery.isEmpty())
        return;
    if (_matchesFollowText) {
        _matches = TextSearch::rescan(_lastText, change, _matches, _pattern);
        // No scrolling here: an edit must not pull the caret away to a match.
        _searchCurrentText(false);
    } else {
        find(_lastQuery, false);
    }
}

} // namespace orvane
