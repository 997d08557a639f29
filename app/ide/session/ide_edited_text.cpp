/*
 * Runs a deferred maker at the first request, into a state that copies share.
 */
#include "app/ide/session/ide_edited_text.h"

namespace orvane {

IdeEditedText::IdeEditedText(QString text) : m_state(std::make_shared<State>())
{
    m_state->size = text.size();
    m_state->text = std::move(text);
}

IdeEditedText IdeEditedText::deferred(qint64 size, std::function<QString()> make)
{
    IdeEditedText edited;
    edited.m_state->size = size;
    edited.m_state->make = std::move(make);
    return edited;
}

const QString &IdeEditedText::text() const
{
    if (m_state->make) {
        // Taken out first: what it captured goes with it, made or not.
        const std::function<QString()> make = std::move(m_state->make);
        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly
        // for isMade() and the test above.
        m_state->make = nullptr;
        m_state->text = make();
        // The real length replaces the one announced to deferred().
        m_state->size = m_state->text.size();
    }
    return m_state->text;
}

} // namespace orvane
