#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class ProjectExplorerDiskPathsSource;

// Loads the explorer's list of project paths for the session's root and disk
// revision. One load at a time: requests during a load collapse into one
// follow-up load, forced if any of them was.
class ProjectExplorerDiskPathsLoader : public QObject {
    Q_OBJECT
public:
    explicit ProjectExplorerDiskPathsLoader(std::shared_ptr<ProjectExplorerDiskPathsSource> source,
                                            QObject *parent = nullptr);
    ~ProjectExplorerDiskPathsLoader() override;

    QCoro::Task<void> reloadDiskPaths(bool force = false);

    const QStringList &diskPaths() const { return m_diskPaths; }
    const std::optional<QString> &loadedRoot() const { return m_loadedRoot; }
    qint64 loadedRevision() const { return m_loadedRevision; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }

signals:
    // Every state change the view redraws for (tree caches go with it).
    void changed();

private:
    std::shared_ptr<ProjectExplorerDiskPathsSource> m_source;
    QStringList m_diskPaths;
    std::optional<QString> m_loadedRoot;
    qint64 m_loadedRevision = 0;
    bool m_loading = false;
    bool m_reloadQueued = false;
    bool m_queuedForce = false;
    std::optional<QString> m_loadError;
};

} // namespace orvane
