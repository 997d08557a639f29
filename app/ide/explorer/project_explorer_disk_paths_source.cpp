/*
 * Forwards the listing and its invalidation to the disk-read cache's static calls; both are
 * virtual, so a subclass can replace them along with the root and revision.
 */
#include "app/ide/explorer/project_explorer_disk_paths_source.h"

#include "app/project/project_disk_read_cache.h"

namespace orvane {

QCoro::Task<QStringList> ProjectExplorerDiskPathsSource::list(qint64 revision, QString root)
{
    QCoro::Task<QStringList> listing = ProjectDiskReadCache::explorerDiskPaths(revision, std::move(root));
    QStringList paths = co_await std::move(listing);
    co_return paths;
}

void ProjectExplorerDiskPathsSource::invalidate(const QString &root)
{
    ProjectDiskReadCache::invalidate(root);
}

} // namespace orvane
