#pragma once

#include "tests/support/fake_clock.h"

#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace orvane::test {

// Runs the event loop until pred holds or the real-time limit passes.
bool pumpUntil(const std::function<bool()> &pred, int realTimeoutMs = 5000);

// Outcome of a task observed without blocking: tests start a task, advance
// the fake clock, and read whether and how it finished.
template<typename T>
struct Observed {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<void> observeBody(QCoro::Task<T> task, std::shared_ptr<Observed<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value = co_await std::move(task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

template<typename T>
std::shared_ptr<Observed<T>> observe(QCoro::Task<T> &&task)
{
    auto out = std::make_shared<Observed<T>>();
    observeBody<T>(std::move(task), out);
    return out;
}

// Runs a task to completion on the event loop (real time) and returns its
// value or rethrows its error.
template<typename T>
T runTask(QCoro::Task<T> &&task, int realTimeoutMs = 10000)
{
    auto out = observe(std::move(task));
    if (!pumpUntil([&] { return out->done; }, realTimeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->value);
}

} // namespace orvane::test
