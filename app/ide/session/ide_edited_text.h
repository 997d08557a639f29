#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace orvane {

// The text of an unsaved edit, whole or still to be made. The editor hands
// its text in deferred form on every key: making the whole text of a large
// file costs far more than the key, so it is made once, when a save or a
// reader first asks, and every copy of the value shares what was made.
// UI thread only.
class IdeEditedText {
public:
    IdeEditedText() : IdeEditedText(QString()) {}
    IdeEditedText(QString text); // NOLINT(google-explicit-constructor): a plain text is an edited text
    // `make` gives the text, whose length in UTF-16 units is `size`.
    static IdeEditedText deferred(qint64 size, std::function<QString()> make);

    // Makes the text on the first call.
    const QString &text() const;
    operator const QString &() const { return text(); } // NOLINT(google-explicit-constructor)
    qint64 size() const { return m_state->size; }
    bool isMade() const { return !m_state->make; }
    // Whether both hold the same text, made only when their sizes agree.
    bool sameText(const QString &other) const { return size() == other.size() && text() == other; }

private:
    struct State {
        QString text;
        qint64 size = 0;
        std::function<QString()> make;
    };
    std::shared_ptr<State> m_state;
};

} // namespace orvane
