#pragma once

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvane {

namespace detail {

template<typename T>
struct RaceState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    bool settled = false;
    bool timedOut = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    TimerHandle timer;

    void settle()
    {
        settled = true;
        timer.cancel();
        if (auto w = std::exchange(waiter, nullptr))
            w.resume();
    }
};

template<typename T>
QCoro::Task<void> feedRace(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (!state->settled)
                state->value = true;
        } else {
            auto result = co_await std::move(task);
            if (!state->settled)
                state->value = std::move(result);
        }
    } catch (...) {
        if (!state->settled)
            state->error = std::current_exception();
    }
    if (!state->settled)
        state->settle();
}

template<typename T>
struct RaceAwaiter {
    std::shared_ptr<RaceState<T>> state;
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    T await_resume()
    {
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state->value);
    }
};

template<typename T>
struct RaceSettled {
    std::shared_ptr<RaceState<T>> state;
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    void await_resume() const noexcept {}
};

} // namespace detail

// Waits for `task` at most `ms` of clock time; then fails with a
// TimeoutException while the task itself goes on (its late result is dropped).
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, qint64 ms, QString what = QString())
{
    auto state = std::make_shared<detail::RaceState<T>>();
    state->timer = Clock::instance().singleShot(ms, [state, ms, what] {
        if (state->settled)
            return;
        state->error = std::make_exception_ptr(timeoutError(ms, what));
        state->settle();
    });
    detail::feedRace<T>(std::move(task), state);
    // Named, not a temporary: g++ 12 destroys a temporary awaiter twice when
    // its await_resume throws, which released the shared race state early.
    detail::RaceAwaiter<T> awaiter{state};
    co_return co_await awaiter;
}

// Waits for `task` at most `ms` of clock time. Gives the value (true for a
// void task), or none (false) when the limit ran out first; the task goes on
// and its late result is dropped. Errors of the task pass through.
template<typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>> waitAtMost(QCoro::Task<T> task,
                                                                                       qint64 ms)
{
    auto state = std::make_shared<detail::RaceState<T>>();
    state->timer = Clock::instance().singleShot(ms, [state] {
        if (state->settled)
            return;
        state->timedOut = true;
        state->settle();
    });
    detail::feedRace<T>(std::move(task), state);
    detail::RaceSettled<T> settled{state};
    co_await settled;
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (std::is_void_v<T>) {
        co_return !state->timedOut;
    } else {
        if (state->timedOut)
            co_return std::nullopt;
        co_return std::move(*state->value);
    }
}

namespace detail {
struct NextEventLoopTurnAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};
} // namespace detail

// Resumes on a later turn of the event loop, after the events queued so far,
// so a long run on the UI thread lets painting and input through.
inline QCoro::Task<void> nextEventLoopTurn()
{
    detail::NextEventLoopTurnAwaiter awaiter;
    co_await awaiter;
}

// Starts every task at once and waits until all have finished; then fails with
// the first error in the given order, if any.
inline QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks)
{
    std::exception_ptr first;
    // Every task has started already (tasks are eager), so awaiting them in
    // order waits for all of them.
    for (auto &task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

namespace detail {

// Outcome of one shared run, awaited by any number of coroutines. Waiters
// are resumed without throwing from the awaiter itself (g++ 12 mishandles
// awaiters whose await_resume throws); the error is rethrown afterwards.
template<typename T>
struct SharedOutcome {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        done = true;
        auto pending = std::move(waiters);
        waiters.clear();
        for (auto h : pending)
            h.resume();
    }
};

template<typename T>
struct SharedOutcomeAwaiter {
    std::shared_ptr<SharedOutcome<T>> outcome;
    explicit SharedOutcomeAwaiter(std::shared_ptr<SharedOutcome<T>> o) : outcome(std::move(o)) {}
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> h) { outcome->waiters.push_back(h); }
    void await_resume() const noexcept {}
};

template<typename T>
QCoro::Task<T> awaitSharedOutcome(std::shared_ptr<SharedOutcome<T>> outcome)
{
    SharedOutcomeAwaiter<T> awaiter(outcome);
    co_await awaiter;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    // A copy: QCoro moves from an lvalue given to co_return, and every
    // waiter reads the same stored value.
    if constexpr (!std::is_void_v<T>)
        co_return T(*outcome->value);
}

} // namespace detail

// One run shared by everyone who asks while it is in progress (single-flight).
// Coroutines await run(); code that is not a coroutine can take future(),
// a QFuture made from a QPromise, while a run is in progress.
template<typename T>
class SharedOperation {
public:
    SharedOperation() = default;
    SharedOperation(const SharedOperation &) = delete;
    SharedOperation &operator=(const SharedOperation &) = delete;

    bool isRunning() const { return m_slot->running != nullptr; }

    // Joins the running operation, or starts `factory()` and joins it.
    template<typename Factory>
    QCoro::Task<T> run(Factory &&factory)
    {
        if (m_slot->running)
            return detail::awaitSharedOutcome<T>(m_slot->running);
        auto outcome = std::make_shared<detail::SharedOutcome<T>>();
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_future = promise->future();
        m_slot->running = outcome;
        // A run that finishes at once has already cleared the slot here.
        drive(factory(), m_slot, outcome, promise);
        return detail::awaitSharedOutcome<T>(outcome);
    }

    // The running operation's future; a finished, empty one when idle.
    QFuture<T> future() const { return m_future; }

private:
    // Shared with the run in flight, which may end after the operation's
    // owner is gone.
    struct Slot {
        std::shared_ptr<detail::SharedOutcome<T>> running;
    };

    static QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Slot> slot,
                                   std::shared_ptr<detail::SharedOutcome<T>> outcome,
                                   std::shared_ptr<QPromise<T>> promise)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                outcome->value = true;
            } else {
                auto result = co_await std::move(task);
                promise->addResult(result);
                outcome->value = std::move(result);
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // The slot is cleared before waiters resume, so a waiter that calls
        // run() again starts a fresh run.
        if (slot->running == outcome)
            slot->running.reset();
        if (outcome->error)
            promise->setException(outcome->error);
        promise->finish();
        outcome->finish();
    }

    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
    QFuture<T> m_future;
};

} // namespace orvane
