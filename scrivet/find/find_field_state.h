#pragma once

#include "scrivet/core/editor_selection.h"
#include "scrivet/core/editor_listener_list.h"

#include <QString>

namespace orvane {

// The state of one text field of the find bar: its text and selection, in
// UTF-16 positions of that text as the field widget counts them. Every
// change, a caret move included, notifies.
class FindFieldState {
public:
    const QString &text() const { return m_text; }
    EditorSelection selection() const { return m_selection; }
    // Puts the caret after the new text.
    void setText(const QString &text);
    void setSelection(const EditorSelection &selection);
    void setValue(const QString &text, const EditorSelection &selection);
    int addListener(std::function<void()> fn) { return m_listeners.add(std::move(fn)); }
    void removeListener(int id) { m_listeners.remove(id); }
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    QString m_text;
    EditorSelection m_selection;
    EditorListenerList m_listeners;
    bool m_disposed = false;
};

// Focus of the query field. The find bar installs what focusing does and
// reports whether the field holds focus.
class FindFocusNode {
public:
    void requestFocus();
    int focusRequests() const { return m_requests; }
    void setFocusHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    bool hasFocus() const { return m_hasFocus; }
    void setHasFocus(bool focused) { m_hasFocus = focused; }

private:
    std::function<void()> m_handler;
    int m_requests = 0;
    bool m_hasFocus = false;
};

} // namespace orvane
