#pragma once

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"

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
    co_await detail::RaceSettled<T>{state};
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

// One run shared by everyone who asks while it is in progress (single-flight).
// The result is a QFuture made from a QPromise, so callers that are not
// coroutines can also wait on it.
template<typename T>
class SharedOperation {
public:
    bool isRunning() const { return m_running.has_value(); }

    // Returns the running operation, or starts `factory()` and returns it.
    template<typename Factory>
    QFuture<T> run(Factory &&factory)
    {
        if (m_running)
            return *m_running;
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        m_running = future;
        auto generation = ++m_generation;
        drive(factory(), promise, generation);
        return future;
    }

private:
    QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<QPromise<T>> promise, quint64 generation)
    {
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                promise->addResult(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        // The slot is cleared before waiters resume, so a waiter that calls
        // run() again starts a fresh run.
        if (generation == m_generation)
            m_running.reset();
        if (error)
            promise->setException(error);
        promise->finish();
    }

    std::optional<QFuture<T>> m_running;
    quint64 m_generation = 0;
};

} // namespace orvane
