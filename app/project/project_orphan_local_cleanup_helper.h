/*
 * Offers one asynchronous entry point, and beside it the set operations it is built from, which
 * get their folder names, keys and ids as arguments.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace orvane {

// Purges local copies of projects the signed-in user can no longer reach.
class ProjectOrphanLocalCleanupHelper {
public:
    // The strings and sets come by value, so the suspended coroutine keeps its own copies.
    static QCoro::Task<void> cleanupUnreachableProjects(bool online, QString userId, QSet<QString> keptIds);
    static QSet<QString> unreachableProjectIds(const QSet<QString> &localIds, const QSet<QString> &keptIds,
                                               const QSet<QString> &reachableIds);
    static QSet<QString> collectLocalProjectIds(const QStringList &folderNames, const QString &userId,
                                                const QStringList &keys);
    static QSet<QString> projectIdsFromStorageKeys(const QString &userId, const QStringList &keys);
    static bool isRunning();
};

} // namespace orvane
