#pragma once

#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace orvane {

// Blocking file work - recursive deletes, whole-project reads - runs here, on
// a worker thread, awaited: on the UI thread a deep build or node_modules
// tree stops painting and input for seconds. Every recursive delete of the
// program goes through this class, so that none slips back onto the UI
// thread unseen.
class FileJobs {
public:
    // The job's result, computed on a worker; the caller resumes on its own
    // thread. What the job throws reaches the caller. The job gets nothing
    // but what it captured by value. Without a pool, the global one runs it.
    template<typename Fn>
    static QCoro::Task<std::invoke_result_t<Fn &>> run(Fn job, QThreadPool *pool = nullptr);

    // Removes a folder and everything in it; links inside are removed as
    // links, never followed. True when nothing is left at the path (also
    // when nothing was there).
    static QCoro::Task<bool> removeTree(QString path);
    // The same removal on the calling thread, for code that already runs on
    // a worker, runs before any window shows, or removes a small tree of its
    // own (a skill folder, a chat's transcripts) inside a call that cannot
    // wait. Build outputs and package trees go through removeTree.
    static bool removeTreeHere(const QString &path);

    // What removes a tree: tests install a slow or failing one; empty puts
    // the file system's back.
    using TreeRemover = std::function<bool(const QString &path)>;
    static TreeRemover setTreeRemover(TreeRemover remover);

private:
    template<typename Out>
    struct Outcome {
        std::optional<Out> value;
        std::exception_ptr error;
    };
    static TreeRemover currentRemover();
};

template<typename Fn>
QCoro::Task<std::invoke_result_t<Fn &>> FileJobs::run(Fn job, QThreadPool *pool)
{
    using Out = std::invoke_result_t<Fn &>;
    static_assert(!std::is_void_v<Out>, "a file job delivers a result");
    // A worker cannot unwind into the caller: its error travels as a value.
    QThreadPool *runner = pool ? pool : QThreadPool::globalInstance();
    QFuture<Outcome<Out>> future = QtConcurrent::run(runner, [job = std::move(job)]() mutable {
        Outcome<Out> outcome;
        try {
            outcome.value.emplace(job());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome<Out> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    Out value = std::move(*outcome.value);
    co_return value;
}

} // namespace orvane
