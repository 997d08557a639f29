#pragma once

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace orvane {

// Resumes a coroutine suspended on a wait exactly once: when the wait ends,
// or as soon as the context object is destroyed, whichever comes first.
// Without it a wait can outlive its owner for good (the program ends with its
// timer pending, a test's clock goes with its callbacks), and the suspended
// coroutines' frames with it. Woken with its owner gone, the coroutine runs
// on to its owner's alive check and finishes.
class ContextBoundResume {
public:
    // The context must be alive here. `abandon` runs instead of the wait's
    // end when the context goes first (a timer to cancel).
    static std::shared_ptr<ContextBoundResume> start(std::coroutine_handle<> waiter, const QObject *context,
                                                     std::function<void()> abandon = {})
    {
        auto bound = std::shared_ptr<ContextBoundResume>(new ContextBoundResume(waiter, std::move(abandon)));
        // The connection holds the state too: a wait whose callback was
        // dropped unrun still ends with the context.
        bound->m_connection = QObject::connect(context, &QObject::destroyed, [bound] { bound->contextGone(); });
        return bound;
    }

    ContextBoundResume(const ContextBoundResume &) = delete;
    ContextBoundResume &operator=(const ContextBoundResume &) = delete;

    // The wait ended; nothing once the waiter was resumed.
    void resume()
    {
        // Each wait would otherwise leave one connection, and this state,
        // on its context.
        QObject::disconnect(m_connection);
        m_abandon = nullptr;
        if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, nullptr))
            waiter.resume();
    }

private:
    ContextBoundResume(std::coroutine_handle<> waiter, std::function<void()> abandon)
        : m_waiter(waiter), m_abandon(std::move(abandon))
    {
    }

    void contextGone()
    {
        if (std::function<void()> abandon = std::exchange(m_abandon, nullptr))
            abandon();
        if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, nullptr))
            waiter.resume();
    }

    std::coroutine_handle<> m_waiter;
    std::function<void()> m_abandon;
    QMetaObject::Connection m_connection;
};

} // namespace orvane
