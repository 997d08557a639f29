/*
 * Routes each change of text or selection through setValue, which ignores it once disposed and
 * otherwise notifies the listeners; the focus node counts requests and passes them to its handler.
 */
#include "scrivet/find/find_field_state.h"

#include <algorithm>

namespace orvane {

void FindFieldState::setText(const QString &text) { setValue(text, EditorSelection::collapsed(text.size())); }

void FindFieldState::setSelection(const EditorSelection &selection) { setValue(m_text, selection); }

void FindFieldState::setValue(const QString &text, const EditorSelection &selection)
{
    if (m_disposed)
        return;
    const qint64 size = text.size();
    m_text = text;
    // With the text "abc", offsets -1 and 7 become 0 and 3, so listeners never see a selection
    // outside the new text.
    m_selection = EditorSelection(std::clamp<qint64>(selection.baseOffset, 0, size),
                                  std::clamp<qint64>(selection.extentOffset, 0, size));
    m_listeners.notify();
}

void FindFieldState::dispose()
{
    m_disposed = true;
    m_listeners.clear();
}

void FindFocusNode::requestFocus()
{
    ++m_requests;
    if (m_handler)
        m_handler();
}

} // namespace orvane
