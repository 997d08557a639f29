#pragma once

#include "app/core/file_jobs.h"

#include <QScopeGuard>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <type_traits>

namespace orvane {

// File changes that must land in the order they were asked for, while the
// large ones run off the UI thread: one worker takes them first come, first
// served, and a change made on the calling thread first waits (drain) for
// what is queued before it. Without the order, a small save written at once
// would be overwritten by an older, larger one still on the worker. Calling
// thread: the UI thread.
class OrderedFileWrites {
public:
    // The job's result, computed on the worker after every job queued before
    // it; what the job throws reaches the caller. The job gets nothing but
    // what it captured by value.
    template<typename Fn>
    static QCoro::Task<std::invoke_result_t<Fn &>> run(Fn job);

    // A job is queued or running: work on the calling thread must drain first.
    static bool busy() { return queued() > 0; }
    // Ends once every job queued before the call has run.
    static QCoro::Task<void> drain();
    // The one worker's pool (tests hold it to see what waits for it).
    static QThreadPool &pool();

private:
    static int &queued();
};

template<typename Fn>
QCoro::Task<std::invoke_result_t<Fn &>> OrderedFileWrites::run(Fn job)
{
    using Out = std::invoke_result_t<Fn &>;
    ++queued();
    const auto done = qScopeGuard([] { --queued(); });
    QCoro::Task<Out> running = FileJobs::run(std::move(job), &pool());
    Out value = co_await std::move(running);
    co_return value;
}

inline QThreadPool &OrderedFileWrites::pool()
{
    // One thread: the queue's order is the order of the writes. Never
    // destroyed, so that the end of the process does not wait on it.
    static QThreadPool *writes = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *writes;
}

inline int &OrderedFileWrites::queued()
{
    static int count = 0;
    return count;
}

inline QCoro::Task<void> OrderedFileWrites::drain()
{
    if (!busy())
        co_return;
    QCoro::Task<bool> barrier = run([] { return true; });
    co_await std::move(barrier);
}

} // namespace orvane
