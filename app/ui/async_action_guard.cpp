/*
 * Runs actions without a value behind a busy flag that is cleared on success and on failure alike,
 * so a throwing action cannot leave the guard locked.
 */
#include "app/ui/async_action_guard.h"

namespace orvane {

QCoro::Task<bool> AsyncActionGuard::run(std::function<QCoro::Task<void>()> action)
{
    if (*m_busy)
        co_return false;
    // This copy keeps the flag alive if the guard is destroyed while the action is suspended.
    auto busy = m_busy;
    *busy = true;
    try {
        co_await action();
    } catch (...) {
        *busy = false;
        throw;
    }
    *busy = false;
    co_return true;
}

namespace {

// A synchronous throw becomes a failed task, so it too releases the guard.
QCoro::Task<void> startAction(std::function<QCoro::Task<void>()> action)
{
    co_await action();
}

} // namespace

std::function<void()> AsyncActionGuard::bindNullable(std::function<QCoro::Task<void>()> action, const QString &label)
{
    if (!action)
        return {};
    // The callback holds a plain pointer to the guard, so the guard must outlive it.
    return [this, action, label] {
        std::function<QCoro::Task<void>()> wrapped = [action] { return startAction(action); };
        spawn(run(wrapped), label);
    };
}

AsyncActionGuard &GlobalActionGuards::filePicker()
{
    static AsyncActionGuard guard;
    return guard;
}

AsyncActionGuard &GlobalActionGuards::folderPicker()
{
    static AsyncActionGuard guard;
    return guard;
}

} // namespace orvane
