#pragma once

#include "scrivet/core/scrivet_host.h"

#include <qcoro/qcorotask.h>

namespace orvane {

namespace detail {
template<typename T>
QCoro::Task<void> scrivetSpawnBody(QCoro::Task<T> task, QString label)
{
    try {
        co_await std::move(task);
    } catch (...) {
        ScrivetHost::reportUncaught(std::current_exception(), label);
    }
}
} // namespace detail

// Starts a task nobody awaits; what it throws goes to the host's handler
// instead of vanishing with the dropped task.
template<typename T>
void scrivetSpawn(QCoro::Task<T> &&task, const QString &label)
{
    detail::scrivetSpawnBody(std::move(task), label);
}

} // namespace orvane
