#pragma once

#include "scrivet/core/editor_clock.h"
#include "scrivet/find/find_field_state.h"
#include "scrivet/core/editor_listener_list.h"
#include "scrivet/find/text_search.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace orvane {

class ScrivetController;

// Finds a query in one editor's document, keeps the current match, steps
// through the matches and hands them to the editor as search highlights.
// Owns the find bar's field states and flags. Offsets count scalars.
// Changes are told by the document version; the search reads the rope's
// chunks and, after an edit, rescans only the changed stretch.
class FindController {
public:
    explicit FindController(ScrivetController *codeController);
    ~FindController();
    FindController(const FindController &) = delete;
    FindController &operator=(const FindController &) = delete;

    ScrivetController *codeController() const { return _codeController; }
    const std::vector<TextMatch> &matches() const { return _matches; }
    int currentMatchIndex() const { return _currentMatchIndex; }

    bool caseSensitive() const { return _caseSensitive; }
    void setCaseSensitive(bool value);
    bool isActive() const { return _isActive; }
    void setActive(bool value);
    bool isReplaceMode() const { return _isReplaceMode; }
    void setReplaceMode(bool value);

    FindFieldState &findInputController() { return _findInputController; }
    FindFieldState &replaceInputController() { return _replaceInputController; }
    FindFocusNode &findInputFocusNode() { return _findInputFocusNode; }

    void find(const QString &query, bool scrollToMatch = true);
    void next();
    void previous();

    int addListener(std::function<void()> fn) { return _listeners.add(std::move(fn)); }
    void removeListener(int id) { _listeners.remove(id); }
    void dispose();

private:
    void _onCodeControllerChanged();
    void _onFindInputChanged();
    void _searchCurrentText(bool scrollToMatch);
    void _pickCurrentMatch();
    // False when a listener dropped this controller meanwhile: the caller
    // must return without touching a member.
    [[nodiscard]] bool _updateHighlights();
    std::shared_ptr<FindController *> _aliveToken() const { return _alive; }
    void _scrollToCurrentMatch();
    void _clearMatches();
    void _notify();

    QPointer<ScrivetController> _codeController;
    std::vector<TextMatch> _matches;
    int _currentMatchIndex = -1;
    bool _caseSensitive = false;
    bool _isActive = false;
    bool _isReplaceMode = false;
    bool _disposed = false;

    QString _lastQuery;
    // The document when last looked at, and its version.
    RopeTree _lastText;
    qint64 _lastVersion = 0;
    LiteralPattern _pattern;
    // Whether _matches are the pattern's matches over _lastText, so an edit
    // may update them from the change alone.
    bool _matchesFollowText = false;

    FindFieldState _findInputController;
    FindFieldState _replaceInputController;
    FindFocusNode _findInputFocusNode;
    EditorTimer _focusTimer;
    std::shared_ptr<FindController *> _alive = std::make_shared<FindController *>(this);
    int _codeListenerId = 0;
    int _findInputListenerId = 0;
    EditorListenerList _listeners;
};

} // namespace orvane
