/*
 * Finds project data left on this device and removes what belongs to projects the user can no
 * longer reach. Control runs from the guarded entry point through discovery, which merges storage
 * keys with folder names, to a lookup of reachable ids and then a purge of the remainder. A failed
 * lookup ends the run before anything is deleted, and errors are logged, not passed on. One flag
 * shared by the whole process keeps two runs from overlapping.
 */
#include "app/project/project_orphan_local_cleanup_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/member_projects_firestore_helper.h"
#include "app/project/project_deletion_helper.h"
#include "app/project/project_export_helper.h"
#include "app/project/project_last_opened_helper.h"

#include <QDir>
#include <QRegularExpression>

namespace orvane {

namespace {

// Set for the whole of a run, across its suspensions; it is shared by all users and callers.
bool orphanCleanupRunning = false;

// The anchors demand that the whole name is a UUID, so other folders under the managed root are
// never taken for projects.
bool isUuidFolderName(const QString &name)
{
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return uuid.match(name).hasMatch();
}

// Each source has its own try block, so a failure in one still leaves the ids of the other. A
// failure can only shorten the list, which means fewer purges, not wrong ones.
QCoro::Task<QSet<QString>> discoverLocalProjectIds(QString userId)
{
    QStringList keys;
    try {
        GetStorageHelper &storage = GetStorageHelper::instance();
        if (storage.isReady())
            keys = storage.getStorage().getKeys();
    } catch (...) {
        log(QStringLiteral("ProjectOrphanLocalCleanupHelper: storage keys — ") + errorText(std::current_exception()));
        keys.clear();
    }
    QStringList folders;
    try {
        const QString root = co_await ProjectExportHelper::managedProjectsRoot();
        const QDir dir(root);
        if (dir.exists())
            folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    } catch (...) {
        log(QStringLiteral("ProjectOrphanLocalCleanupHelper: folder scan — ") + errorText(std::current_exception()));
    }
    co_return ProjectOrphanLocalCleanupHelper::collectLocalProjectIds(folders, userId, keys);
}

QCoro::Task<void> purgeOrphans(QString userId, QSet<QString> keptIds)
{
    const QSet<QString> local = co_await discoverLocalProjectIds(userId);
    if (local.isEmpty())
        co_return;
    // An empty optional means the lookup failed; an empty set means that none of the ids is
    // reachable. Treating the two alike would purge every local project that is not kept.
    const std::optional<QSet<QString>> reachable =
        co_await MemberProjectsFirestoreHelper::fetchReachableProjectIds(userId, QStringList(local.begin(), local.end()));
    if (!reachable) {
        log(QStringLiteral("ProjectOrphanLocalCleanupHelper: lookup failed — skipping cleanup"));
        co_return;
    }
    QStringList orphans = QStringList(
        ProjectOrphanLocalCleanupHelper::unreachableProjectIds(local, keptIds, *reachable).values());
    // A QSet has no stable order; sorting makes the purge and its log lines follow the same order
    // each time.
    orphans.sort();
    for (const QString &id : orphans) {
        // The try block sits inside the loop so that one project that cannot be removed does not
        // stop the others. If deleting the folder throws, that project's cache is left uncleared.
        try {
            co_await ProjectExportHelper::deleteManagedWorkspaceFolder(id);
            ProjectDeletionHelper::_clearLocalProjectCache(id);
        } catch (...) {
            log(QStringLiteral("ProjectOrphanLocalCleanupHelper._purgeLocalProject(") + id + QStringLiteral("): ") +
                errorWithStack(errorText(std::current_exception())));
        }
    }
}

} // namespace

bool ProjectOrphanLocalCleanupHelper::isRunning() { return orphanCleanupRunning; }

QCoro::Task<void> ProjectOrphanLocalCleanupHelper::cleanupUnreachableProjects(bool online, QString userId,
                                                                              QSet<QString> keptIds)
{
    // A call during a run returns at once and is not queued. Nothing suspends between this test
    // and setting the flag.
    if (userId.isEmpty() || orphanCleanupRunning || !online)
        co_return;
    orphanCleanupRunning = true;
    try {
        co_await purgeOrphans(userId, keptIds);
    } catch (...) {
        log(QStringLiteral("ProjectOrphanLocalCleanupHelper: ") + errorWithStack(errorText(std::current_exception())));
    }
    // Reached after success and failure alike, since the catch above swallows everything;
    // otherwise a single error would block later runs.
    orphanCleanupRunning = false;
}

QSet<QString> ProjectOrphanLocalCleanupHelper::unreachableProjectIds(const QSet<QString> &localIds,
                                                                     const QSet<QString> &keptIds,
                                                                     const QSet<QString> &reachableIds)
{
    // With local {a, b, c}, reachable {a} and kept {b}, only c is left to purge.
    return localIds - reachableIds - keptIds;
}

QSet<QString> ProjectOrphanLocalCleanupHelper::projectIdsFromStorageKeys(const QString &userId,
                                                                         const QStringList &keys)
{
    QSet<QString> ids;
    const QString suffix = QLatin1Char('_') + userId;
    const QString memberDisk = ProjectDeletionHelper::memberDiskKeyPrefix;
    for (const QString &key : keys) {
        // The strict size test demands at least one character of id between prefix and suffix.
        // With a prefix of 10 characters, id "p1" and user "u7", the key has 15 characters and
        // mid(10, 2) gives "p1".
        if (key.startsWith(memberDisk) && key.endsWith(suffix) && key.size() > memberDisk.size() + suffix.size()) {
            ids.insert(key.mid(memberDisk.size(), key.size() - memberDisk.size() - suffix.size()));
            continue;
        }
        if (auto id = ProjectLastOpenedHelper::projectIdFromStorageKey(key, userId))
            ids.insert(*id);
    }
    return ids;
}

QSet<QString> ProjectOrphanLocalCleanupHelper::collectLocalProjectIds(const QStringList &folderNames,
                                                                      const QString &userId, const QStringList &keys)
{
    // The set merges a project found both by key and by folder into one id.
    QSet<QString> ids = projectIdsFromStorageKeys(userId, keys);
    for (const QString &name : folderNames) {
        if (isUuidFolderName(name.trimmed()))
            ids.insert(name.trimmed());
    }
    return ids;
}

} // namespace orvane
