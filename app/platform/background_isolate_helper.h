#pragma once

#include "app/core/errors.h"
#include "app/core/log.h"

#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace orvane {

struct BackgroundRunOptions {
    // Size of the input as the caller measures it (usually the length of the
    // text handed over).
    qint64 payloadBytes = 0;
    // Use a worker whatever the size (work whose cost does not follow it).
    bool force = false;
};

namespace detail {

template<typename T>
struct IsolateUnwrap {
    using type = T;
    static constexpr bool isTask = false;
};
template<typename T>
struct IsolateUnwrap<QCoro::Task<T>> {
    using type = T;
    static constexpr bool isTask = true;
};

template<typename Fn, typename In>
using IsolateResult = std::invoke_result_t<Fn &, In &>;
template<typename Fn, typename In>
using IsolateOutput = typename IsolateUnwrap<IsolateResult<Fn, In>>::type;

template<typename Out>
struct IsolateOutcome {
    std::optional<Out> value;
    std::exception_ptr error;
};

} // namespace detail

// Runs heavy pure work on a short-lived background worker so the UI thread
// stays free. The input is copied to the worker and the output copied back;
// the callback must be a plain function (or a lambda without captures) that
// uses nothing but its argument.
class BackgroundIsolateHelper {
public:
    // Inputs smaller than this (as the caller measures them) stay inline.
    static constexpr qint64 kOffloadThreshold = 24576;

    static BackgroundIsolateHelper &instance();

    // Never from a worker; always when forced; otherwise by size.
    bool shouldOffload(qint64 payloadBytes, bool force = false) const;

    // The callback's output (a callback may also return a QCoro::Task of it).
    // A failure of the worker run is logged and the work is retried inline;
    // when that fails too, the worker's error is the one that reaches the
    // caller.
    template<typename Fn, typename In>
    QCoro::Task<detail::IsolateOutput<Fn, In>> run(Fn callback, In input, BackgroundRunOptions options = {});

private:
    BackgroundIsolateHelper() = default;

    template<typename Out, typename Fn, typename In>
    static QCoro::Task<Out> callInline(Fn callback, In input);

    static void logWorkerFailure(const std::exception_ptr &error);
};

template<typename Out, typename Fn, typename In>
QCoro::Task<Out> BackgroundIsolateHelper::callInline(Fn callback, In input)
{
    if constexpr (detail::IsolateUnwrap<detail::IsolateResult<Fn, In>>::isTask)
        co_return co_await callback(input);
    else
        co_return callback(input);
}

template<typename Fn, typename In>
QCoro::Task<detail::IsolateOutput<Fn, In>> BackgroundIsolateHelper::run(Fn callback, In input,
                                                                        BackgroundRunOptions options)
{
    using Out = detail::IsolateOutput<Fn, In>;
    static_assert(std::is_pointer_v<Fn> || std::is_empty_v<Fn>,
                  "the callback runs on another thread and may use nothing but its argument");
    static_assert(!std::is_void_v<Out>, "background work delivers an output");

    if (!shouldOffload(options.payloadBytes, options.force))
        co_return co_await callInline<Out>(callback, std::move(input));

    std::exception_ptr workerError;
    try {
        // The worker gets its own copy of the input; its errors travel back
        // as values because a worker thread cannot unwind into the caller.
        QFuture<detail::IsolateOutcome<Out>> future = QtConcurrent::run([callback, input]() {
            detail::IsolateOutcome<Out> outcome;
            try {
                In copy = input;
                if constexpr (detail::IsolateUnwrap<detail::IsolateResult<Fn, In>>::isTask)
                    outcome.value = QCoro::waitFor(callback(copy));
                else
                    outcome.value = callback(copy);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
        detail::IsolateOutcome<Out> outcome = co_await future;
        if (!outcome.error)
            co_return std::move(*outcome.value);
        workerError = outcome.error;
    } catch (...) {
        workerError = std::current_exception();
    }

    logWorkerFailure(workerError);
    std::optional<Out> fallback;
    try {
        fallback = co_await callInline<Out>(callback, std::move(input));
    } catch (...) {
        std::rethrow_exception(workerError);
    }
    co_return std::move(*fallback);
}

} // namespace orvane
