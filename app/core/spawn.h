#pragma once

#include "app/core/guarded_zone.h"

#include <qcoro/qcorotask.h>

namespace orvane {

namespace detail {
template<typename T>
QCoro::Task<void> spawnBody(QCoro::Task<T> task, QString label)
{
    try {
        co_await std::move(task);
    } catch (...) {
        GuardedZone::report(std::current_exception(), label);
    }
}
} // namespace detail

// Starts a task without waiting for it. Whatever it throws reaches the guarded
// zone instead of being lost with the dropped task.
template<typename T>
void spawn(QCoro::Task<T> &&task, const QString &label = QString())
{
    detail::spawnBody(std::move(task), label);
}

} // namespace orvane
