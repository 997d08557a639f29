#include "app/ide/workbench/ide_concurrent_save_flush.h"

#include "app/ide/session/controller_ide_session.h"

#include <QPointer>

#include <exception>
#include <vector>

namespace orvane {

QCoro::Task<void> IdeConcurrentSaveFlush::flushAll(ControllerIdeSession &session)
{
    QPointer<ControllerIdeSession> guard(&session);
    // Tasks start when called: the loop starts every write before the
    // first wait.
    const QSet<QString> dirty = session.dirtyPaths();
    std::vector<QCoro::Task<void>> saves;
    saves.reserve(dirty.size());
    for (const QString &path : dirty)
        saves.push_back(session.flushPendingDiskSaveForPath(path));
    std::exception_ptr firstFailure;
    for (QCoro::Task<void> &save : saves) {
        try {
            co_await std::move(save);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    // What had a writer but no unsaved text, and the writes started by
    // others, are the session's own flush.
    if (guard) {
        QCoro::Task<void> rest = guard->flushPendingDiskSaves();
        co_await std::move(rest);
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

} // namespace orvane
