#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The per-project keys of the local key-value store.
class ProjectDeletionLocalCacheKeys {
public:
    static QStringList forProject(const QString &projectId);
};

// Deleting a project's records in the back end and its local traces. The
// remote part runs in the background, once per project id at a time.
class ProjectDeletionHelper {
public:
    using Progress = std::function<void(double fraction, const QString &detail)>;
    using Notice = std::function<void(const QString &message)>;

    static inline const QString memberDiskKeyPrefix = QStringLiteral("project_member_disk_");
    static inline const QString cloudDeleteFailedNotice =
        QStringLiteral("Could not delete the project from the cloud. Try again.");

    // Always true: clears the local traces and schedules the remote deletion
    // without waiting for it.
    static QCoro::Task<bool> deleteRemoteProject(QString projectId, Progress progress = {});
    static QCoro::Task<void> cleanupProjectArtifacts(QString projectId);
    static QCoro::Task<bool> deleteProjectDocument(QString projectId);
    // Never fails.
    static void _clearLocalProjectCache(const QString &projectId);

    static bool isRemoteDeleteInFlight(const QString &projectId);
    // The remote deletion that the last call started, for tests to await.
    static QCoro::Task<void> _deleteRemoteInBackground(QString projectId);
    // Where the one failure notice goes (a snack bar by default).
    static Notice setFailureNotice(Notice notice);
};

} // namespace orvane
