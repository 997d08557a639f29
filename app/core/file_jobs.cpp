#include "app/core/file_jobs.h"

#include <QDir>

namespace orvane {

namespace {

FileJobs::TreeRemover &installedTreeRemover()
{
    static FileJobs::TreeRemover remover;
    return remover;
}

bool removeTreeWith(const FileJobs::TreeRemover &remover, const QString &path)
{
    return remover ? remover(path) : QDir(path).removeRecursively();
}

} // namespace

FileJobs::TreeRemover FileJobs::currentRemover()
{
    return installedTreeRemover();
}

QCoro::Task<bool> FileJobs::removeTree(QString path)
{
    // The remover is chosen here, on the caller's thread, and handed over.
    // The task is named before the await: g++ 12 mis-builds a lambda made
    // inside a co_await expression.
    TreeRemover remover = currentRemover();
    QCoro::Task<bool> removal = run([remover, path] { return removeTreeWith(remover, path); });
    const bool removed = co_await std::move(removal);
    co_return removed;
}

bool FileJobs::removeTreeHere(const QString &path)
{
    return removeTreeWith(currentRemover(), path);
}

FileJobs::TreeRemover FileJobs::setTreeRemover(TreeRemover remover)
{
    TreeRemover previous = installedTreeRemover();
    installedTreeRemover() = std::move(remover);
    return previous;
}

} // namespace orvane
