/*
 * Keeps project paths and file catalogues in memory per root and disk revision, so that repeated
 * calls need not read them again. Four process-wide slots hold one root each: two for path
 * listings, filled through listThrough, and two for file catalogues, filled through
 * catalogueThrough. Callers that ask for a listing already under way join it through a shared
 * outcome. invalidate empties the matching slots and raises a generation number, by which a
 * running listing learns that its result is out of date. The slots have no lock, so calls belong
 * on one thread; only the reading itself may go to workers.
 */
#include "app/project/project_disk_read_cache.h"

#include "app/core/async.h"
#include "app/core/file_jobs.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/toolchain/flutter_project_scaffold_helper.h"
#include "app/workspace/cloud_file_routes.h"

namespace orvane {

using ListingOutcome = detail::SharedOutcome<QStringList>;

// root is set when a listing starts, list and revision only when it completes. A running listing
// keeps a raw pointer to its slot, which holds because the slots are function statics.
struct ProjectDiskReadCache::ListingSlot {
    std::optional<QString> root;
    std::optional<QStringList> list;
    // -1 means that no listing has been stored since the start or the last invalidation;
    // listThrough then joins a running listing whatever revision the caller names.
    qint64 revision = -1;
    std::shared_ptr<ListingOutcome> pending;
    // Raised by every invalidation: a listing started before it stores
    // nothing when it completes, so it cannot answer a later call.
    quint64 generation = 0;
    // Paths slot only: what the last invalidation dropped.
    std::optional<QString> fallbackRoot;
    std::optional<QStringList> fallbackList;
};

// Holds finished results only. With no pending outcome here, calls that overlap and miss each do
// their own read.
struct ProjectDiskReadCache::CatalogueSlot {
    std::optional<QString> root;
    std::optional<QString> projectId;
    qint64 revision = -1;
    std::optional<QList<FileModel>> list;
};

namespace {

// Makes both spellings of a Windows path one key: "C:\work\app" becomes "C:/work/app". Nothing
// else is normalised, so "a/b" and "a/b/" stay different roots.
QString rootKey(const QString &root)
{
    return QString(root).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

ProjectDiskReadCache::Listers defaultListers()
{
    ProjectDiskReadCache::Listers l;
    l.cloud = [](QString projectId) { return CloudFileRoutes::current().listFiles(std::move(projectId)); };
    l.local = [](QString root) { return FlutterProjectScaffoldHelper::listDiskPaths(std::move(root)); };
    l.localExplorer = [](QString root) { return FlutterProjectScaffoldHelper::listExplorerDiskPaths(std::move(root)); };
    return l;
}

ProjectDiskReadCache::Listers &installedListers()
{
    static ProjectDiskReadCache::Listers listers = defaultListers();
    return listers;
}

} // namespace

ProjectDiskReadCache::ListingSlot &ProjectDiskReadCache::pathsSlot()
{
    static ListingSlot slot;
    return slot;
}

ProjectDiskReadCache::ListingSlot &ProjectDiskReadCache::explorerSlot()
{
    static ListingSlot slot;
    return slot;
}

ProjectDiskReadCache::CatalogueSlot &ProjectDiskReadCache::textSlot()
{
    static CatalogueSlot slot;
    return slot;
}

ProjectDiskReadCache::CatalogueSlot &ProjectDiskReadCache::dartSlot()
{
    static CatalogueSlot slot;
    return slot;
}

// An empty member installs the default, not the lister in place before: a replacement with only
// local set puts cloud and localExplorer back to their defaults. The returned set can be passed
// back in to restore the earlier state.
ProjectDiskReadCache::Listers ProjectDiskReadCache::setListers(Listers replacement)
{
    Listers previous = installedListers();
    const Listers defaults = defaultListers();
    installedListers().cloud = replacement.cloud ? std::move(replacement.cloud) : defaults.cloud;
    installedListers().local = replacement.local ? std::move(replacement.local) : defaults.local;
    installedListers().localExplorer =
        replacement.localExplorer ? std::move(replacement.localExplorer) : defaults.localExplorer;
    return previous;
}

void ProjectDiskReadCache::reset()
{
    // Has to come first: it moves the held paths into the fallback, which the next two lines then
    // drop. The installed listers stay.
    invalidate();
    pathsSlot().fallbackRoot.reset();
    pathsSlot().fallbackList.reset();
}

QCoro::Task<QStringList> ProjectDiskReadCache::listThrough(ListingSlot &slot, qint64 revision, QString root,
                                                          bool explorer)
{
    const QString key = rootKey(root);
    // Every wait may let other calls change the slot, so the conditions are tested afresh after
    // each one.
    for (;;) {
        // A copy: co_return moves from an lvalue, which would empty the slot.
        if (slot.root == key && slot.revision == revision && slot.list)
            co_return QStringList(*slot.list);
        if (slot.pending && slot.root == key) {
            const auto pending = slot.pending;
            if (slot.revision == revision || slot.revision == -1)
                co_return co_await detail::awaitSharedOutcome(pending);
            // An older revision is being listed: let it finish, then ask again.
            try {
                // The result and any failure belong to the callers that joined that listing; this
                // one only needs it to be over.
                co_await detail::awaitSharedOutcome(pending);
            } catch (...) {
            }
            continue;
        }
        break;
    }

    auto outcome = std::make_shared<ListingOutcome>();
    slot.root = key;
    // Set before the listing is started, because a QCoro task runs at once up to its first wait. A
    // lister that never waits would otherwise clear pending too early, and the finished outcome
    // would then stay in the slot as if still running.
    slot.pending = outcome;
    const quint64 generation = slot.generation;
    // Takes everything as parameters, which are copied into the coroutine's own frame. Captures
    // would live in the lambda object and vanish with the calling frame while the listing may
    // still be running.
    auto run = [](ListingSlot *target, QString listedRoot, qint64 rev, bool forExplorer, quint64 gen,
                  std::shared_ptr<ListingOutcome> shared) -> QCoro::Task<void> {
        try {
            QStringList paths;
            if (CloudWorkspaceHelper::isVirtualRoot(listedRoot)) {
                const QString projectId = CloudWorkspaceHelper::projectIdFromRoot(listedRoot).value_or(QString());
                const QStringList listing = co_await installedListers().cloud(projectId);
                if (forExplorer) {
                    paths = listing;
                } else {
                    // Entries that end in a slash are left out of the plain paths: of "lib/" and
                    // "lib/main.dart" only the second is kept. The explorer listing above keeps
                    // both.
                    for (const QString &entry : listing) {
                        if (!entry.endsWith(QLatin1Char('/')))
                            paths.append(entry);
                    }
                }
            } else {
                // Two statements: g++ 12 ends a task built in a conditional
                // expression before the await finishes.
                if (forExplorer)
                    paths = co_await installedListers().localExplorer(listedRoot);
                else
                    paths = co_await installedListers().local(listedRoot);
            }
            // Started at generation 4 and invalidated once, the listing finds 5 here and leaves
            // the slot alone, yet its waiters still get their paths. The root is compared as well
            // because a call for another root takes over the slot without raising the generation.
            if (target->generation == gen && target->root == listedRoot) {
                target->list = paths;
                target->revision = rev;
            }
            // Moved only now, after the slot has taken its copy.
            shared->value = std::move(paths);
        } catch (...) {
            shared->error = std::current_exception();
        }
        // After an invalidation or a change of root, pending may already belong to a newer
        // listing, which must not be cleared. This comes before finish so that a woken caller in
        // the loop above does not find the finished outcome still pending.
        if (target->pending == shared)
            target->pending.reset();
        shared->finish();
    };
    spawn(run(&slot, key, revision, explorer, generation, outcome), QStringLiteral("ProjectDiskReadCache.listing"));
    co_return co_await detail::awaitSharedOutcome(outcome);
}

QCoro::Task<QStringList> ProjectDiskReadCache::diskPaths(qint64 revision, QString root)
{
    co_return co_await listThrough(pathsSlot(), revision, std::move(root), false);
}

QCoro::Task<QStringList> ProjectDiskReadCache::explorerDiskPaths(qint64 revision, QString root)
{
    co_return co_await listThrough(explorerSlot(), revision, std::move(root), true);
}

QStringList ProjectDiskReadCache::cachedDiskPaths(qint64 revision, const QString &root)
{
    Q_UNUSED(revision);
    const QString key = rootKey(root);
    const ListingSlot &slot = pathsSlot();
    if (slot.root == key && slot.list)
        return *slot.list;
    // The fallback is compared with its own root, since the slot may have moved on to another
    // project since the invalidation.
    if (slot.fallbackRoot == key && slot.fallbackList)
        return *slot.fallbackList;
    return {};
}

bool ProjectDiskReadCache::holdsDiskPaths(qint64 revision, const QString &root)
{
    const ListingSlot &slot = pathsSlot();
    return slot.root == rootKey(root) && slot.list && slot.revision == revision;
}

QCoro::Task<QList<FileModel>> ProjectDiskReadCache::catalogueThrough(CatalogueSlot &slot, qint64 revision,
                                                                    QString projectId, QString root, bool dartOnly)
{
    const QString key = rootKey(root);
    if (slot.root == key && slot.projectId == projectId && slot.revision == revision && slot.list)
        co_return QList<FileModel>(*slot.list);
    // The captures are copies, so the job reads neither the slot nor the variables of this
    // coroutine while it runs on a worker.
    const auto read = [dartOnly, projectId, key] {
        return dartOnly ? ProjectWorkspaceHelper::dartFilesFromDisk(projectId, key)
                        : ProjectWorkspaceHelper::textFilesFromDisk(projectId, key);
    };
    QList<FileModel> list;
    // A cloud root is read from the in-memory mirror, which belongs to this
    // thread; a local one walks and reads the whole project on a worker.
    if (CloudWorkspaceHelper::isVirtualRoot(key)) {
        list = read();
    } else {
        QCoro::Task<QList<FileModel>> reading = FileJobs::run(read);
        list = co_await std::move(reading);
    }
    slot.root = key;
    slot.projectId = projectId;
    slot.revision = revision;
    slot.list = list;
    co_return QList<FileModel>(list);
}

QCoro::Task<QList<FileModel>> ProjectDiskReadCache::textFilesAsync(qint64 revision, QString projectId, QString root)
{
    co_return co_await catalogueThrough(textSlot(), revision, std::move(projectId), std::move(root), false);
}

QCoro::Task<QList<FileModel>> ProjectDiskReadCache::dartFilesAsync(qint64 revision, QString projectId, QString root)
{
    co_return co_await catalogueThrough(dartSlot(), revision, std::move(projectId), std::move(root), true);
}

void ProjectDiskReadCache::invalidate(const std::optional<QString> &root)
{
    const std::optional<QString> key = root ? std::optional<QString>(rootKey(*root)) : std::nullopt;
    // Without a key every slot matches, even one that has no root yet. With a key, only slots on
    // that root do.
    const auto matches = [&key](const std::optional<QString> &held) { return !key || held == key; };

    ListingSlot &paths = pathsSlot();
    if (matches(paths.root)) {
        // Only a real list replaces the fallback. When two invalidations follow each other with no
        // listing completed between them, the second finds no list and the earlier fallback
        // survives.
        if (paths.root && paths.list) {
            paths.fallbackRoot = paths.root;
            paths.fallbackList = paths.list;
        }
        paths.root.reset();
        paths.list.reset();
        // Lets go of the running listing without stopping it: callers already waiting hold their
        // own reference, while the next call starts a new one.
        paths.pending.reset();
        paths.revision = -1;
        ++paths.generation;
    }
    ListingSlot &explorer = explorerSlot();
    if (matches(explorer.root)) {
        explorer.root.reset();
        explorer.list.reset();
        explorer.pending.reset();
        explorer.revision = -1;
        ++explorer.generation;
    }
    for (CatalogueSlot *slot : {&dartSlot(), &textSlot()}) {
        if (matches(slot->root))
            *slot = CatalogueSlot{};
    }
}

} // namespace orvane
