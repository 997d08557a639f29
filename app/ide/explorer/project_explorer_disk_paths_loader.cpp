#include "app/ide/explorer/project_explorer_disk_paths_loader.h"

#include "app/platform/cloud_workspace_helper.h"
#include "app/ide/explorer/project_explorer_disk_paths_source.h"

#include <QPointer>

namespace orvane {

ProjectExplorerDiskPathsLoader::ProjectExplorerDiskPathsLoader(std::shared_ptr<ProjectExplorerDiskPathsSource> source,
                                                               QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
}

ProjectExplorerDiskPathsLoader::~ProjectExplorerDiskPathsLoader() = default;

QCoro::Task<void> ProjectExplorerDiskPathsLoader::reloadDiskPaths(bool force)
{
    // The source stays with the listing even if the loader goes meanwhile.
    const std::shared_ptr<ProjectExplorerDiskPathsSource> source = m_source;
    const std::optional<QString> root = source->projectRoot();
    const qint64 revision = source->diskRevision();
    if (!root) {
        if (!m_diskPaths.isEmpty()) {
            m_diskPaths.clear();
            m_loadError.reset();
            m_loadedRoot.reset();
            m_loadedRevision = revision;
            emit changed();
        }
        co_return;
    }
    if (m_loading) {
        m_reloadQueued = true;
        m_queuedForce = m_queuedForce || force;
        co_return;
    }
    if (!force && root == m_loadedRoot && revision == m_loadedRevision)
        co_return;
    if (force)
        source->invalidate(*root);
    m_loading = true;
    emit changed();

    QPointer<ProjectExplorerDiskPathsLoader> self(this);
    std::optional<QStringList> paths;
    QString error;
    try {
        QCoro::Task<QStringList> listing = source->list(revision, *root);
        paths = co_await std::move(listing);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    if (paths) {
        m_diskPaths = *paths;
        m_loadError.reset();
        m_loadedRoot = root;
        // The revision that was listed, not the one of now: a change that
        // came during the load must still look stale afterwards, or its
        // files never show (a cloud project is seeded while its first,
        // empty listing is read).
        m_loadedRevision = revision;
    } else {
        m_diskPaths.clear();
        m_loadError = CloudWorkspaceHelper::friendlyGatewayError(error);
        m_loadedRoot = root;
        m_loadedRevision = revision;
    }
    m_loading = false;
    emit changed();

    if (m_reloadQueued) {
        const bool queuedForce = m_queuedForce;
        m_reloadQueued = false;
        m_queuedForce = false;
        auto followUp = reloadDiskPaths(queuedForce);
        co_await std::move(followUp);
    }
}

} // namespace orvane
