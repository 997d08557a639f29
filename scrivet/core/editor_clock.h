#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace orvane {

// A pending one-shot timer of the editor. A default handle is idle.
class EditorTimer {
public:
    struct State {
        bool active = true;
        std::function<void()> cancel;
    };

    EditorTimer() = default;
    explicit EditorTimer(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool isActive() const { return m_state && m_state->active; }
    void cancel()
    {
        if (!m_state || !m_state->active)
            return;
        m_state->active = false;
        if (auto stop = std::move(m_state->cancel))
            stop();
        m_state.reset();
    }

private:
    std::shared_ptr<State> m_state;
};

// Where the editor reads time: the app hands in its own clock at start-up,
// so its tests drive the editor's timers with their fake clock.
class EditorClock {
public:
    virtual ~EditorClock() = default;
    virtual qint64 nowMs() const = 0;
    // `context`, when given, drops the callback once the object is gone.
    virtual EditorTimer singleShot(qint64 ms, const QObject *context, std::function<void()> fn) = 0;

    // Used until the host installs its clock.
    static EditorClock &system();
};

} // namespace orvane
