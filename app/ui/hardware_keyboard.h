#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QKeyEvent;

namespace orvane {

// The application-wide keyboard: one event filter on the application through
// which every key event passes before the focused widget (and its own event
// filters) see it. Handlers run in registration order and see key-down,
// repeat and key-up; the first that reports an event handled ends it there.
class HardwareKeyboard : public QObject {
    Q_OBJECT
public:
    enum class KeyPhase { down, repeat, up };
    // True when the event was handled and goes no further.
    using Handler = std::function<bool(const QKeyEvent &event, KeyPhase phase)>;

    static HardwareKeyboard &instance();

    // A handle for removeHandler; never 0.
    int addHandler(Handler handler);
    void removeHandler(int handle);
    int handlerCount() const { return int(m_handlers.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HardwareKeyboard();

    struct Entry {
        int handle = 0;
        Handler handler;
    };
    QList<Entry> m_handlers;
    int m_nextHandle = 1;
    bool m_installed = false;
};

} // namespace orvane
