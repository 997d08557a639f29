#pragma once

#include "app/core/spawn.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvane {

// Lets one asynchronous action run at a time: while one runs, further runs are
// refused at once (no value) and never start their action.
class AsyncActionGuard {
public:
    bool isBusy() const { return *m_busy; }

    // The action's result, or none when the guard was busy. A failing action
    // releases the guard and the failure passes on.
    template<typename T>
    QCoro::Task<std::optional<T>> run(std::function<QCoro::Task<T>()> action)
    {
        if (*m_busy)
            co_return std::nullopt;
        auto busy = m_busy; // the guard may be gone before the action ends
        *busy = true;
        try {
            T value = co_await action();
            *busy = false;
            co_return std::optional<T>(std::move(value));
        } catch (...) {
            *busy = false;
            throw;
        }
    }

    // For actions without a value: answers whether the action ran.
    QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action);

    // A press callback that starts run() without waiting, or an empty one for
    // no action (a button built with it is disabled).
    std::function<void()> bindNullable(std::function<QCoro::Task<void>()> action, const QString &label = QString());

private:
    std::shared_ptr<bool> m_busy = std::make_shared<bool>(false);
};

// The two process-wide guards every native file or folder dialog runs
// through: a second request while one is open gets no value at once.
class GlobalActionGuards {
public:
    static AsyncActionGuard &filePicker();
    static AsyncActionGuard &folderPicker();
};

} // namespace orvane
