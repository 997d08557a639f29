/*
 * Turns raw file system events into per-file changes for the IDE session, and finds changes by
 * fingerprint when the session asks for a refresh. Events pass from a subscription through a
 * filter into a pending list, which a debounce timer flushes to the target one path at a time. A
 * refresh hashes the project in the background and, on a difference, raises one revision for the
 * whole project. Two generation counters void late work: one for watch callbacks, one for
 * refreshes. Pending paths are relative to the watch root, so the root must be set before events
 * are handled.
 */
#include "app/ide/session/ide_session_disk_watch.h"

#include "app/core/after_frame.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/ide/session/ide_disk_change_target.h"
#include "app/ide/session/ide_disk_fingerprint.h"
#include "app/platform/background_isolate_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/file_system_watch_source.h"
#include "app/platform/project_disk_sync_helper.h"

#include <QFileInfo>
#include <QPointer>

namespace orvane {
namespace {

bool ideWatchIsCloud(const QString &path)
{
    const QString slashed = ProjectDiskSyncHelper::normalizePath(path);
    return CloudWorkspaceHelper::isVirtualRoot(slashed) || slashed.startsWith(QLatin1String("cloud:/"));
}

// Root prefix and one "/" removed; empty for a path outside the root.
QString ideWatchRelative(const QString &root, const QString &absolute)
{
    QString base = ProjectDiskSyncHelper::normalizePath(root);
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = ProjectDiskSyncHelper::normalizePath(absolute);
    // The added slash keeps sibling folders out: with root "/w/app", "/w/app/lib/a.dart" gives
    // "lib/a.dart", while "/w/app2/a.dart" gives an empty result.
    if (!path.startsWith(base + QLatin1Char('/')))
        return {};
    return path.mid(base.size() + 1);
}

QString ideFingerprintWorker(const IdeDiskFingerprint::Args &args) { return IdeDiskFingerprint::compute(args); }

} // namespace

const QStringList &IdeSessionDiskWatch::watchedSourceFolders()
{
    static const QStringList folders{"lib",        "assets", "test",   "src",     "public",  "app",
                                     "components", "pages",  "hooks",  "styles",  "content", "scripts"};
    return folders;
}

const QStringList &IdeSessionDiskWatch::watchedRootMarkerFiles()
{
    static const QStringList files{"pubspec.yaml",  "analysis_options.yaml", "index.html",     "package.json",
                                   "tsconfig.json", "next.config.ts",        "next.config.js", "next.config.mjs"};
    return files;
}

IdeSessionDiskWatch::IdeSessionDiskWatch(IdeDiskChangeTarget &target, FileSystemWatchSource &source)
    : m_target(target), m_source(source)
{
}

IdeSessionDiskWatch::~IdeSessionDiskWatch() { stopDiskWatch(); }

void IdeSessionDiskWatch::onDiskSourceOfTruthEnabled(const QString &root)
{
    startDiskWatch(root);
    afterFrame(this, [this] { rememberDiskFingerprint(); });
}

void IdeSessionDiskWatch::startDiskWatch(const QString &root)
{
    const QString slashed = ProjectDiskSyncHelper::normalizePath(root);
    if (slashed.isEmpty() || ideWatchIsCloud(slashed))
        return;
    // Starting again on the same root is a no-op while subscriptions are held. If none could be
    // made, the call goes on and tries them all again.
    if (_diskWatchRoot == slashed && !_diskWatchSubscriptions.empty())
        return;
    // Stopping clears the root, so it has to come before the new root is set; watchRootFile and
    // the event handlers read that root.
    stopDiskWatch();
    _diskWatchRoot = slashed;
    for (const QString &folder : watchedSourceFolders())
        watchDirectory(slashed + QLatin1Char('/') + folder);
    for (const QString &file : watchedRootMarkerFiles())
        watchRootFile(file);
}

void IdeSessionDiskWatch::stopDiskWatch()
{
    // The timer and the noted paths go together: changes not yet flushed are dropped, not applied
    // to whatever is watched next.
    _diskWatchDebounceTimer.cancel();
    _pendingWatchEventPaths.clear();
    // Raised before the handles are released, so a callback that still arrives during or after the
    // release carries an old number and is ignored.
    ++m_watchGeneration;
    _diskWatchSubscriptions.clear(); // each handle cancels as it goes
    _watchedDiskPaths.clear();
    _diskWatchRoot.reset();
}

void IdeSessionDiskWatch::resetForEditorState()
{
    // A refresh waiting on its worker sees the new number when it resumes and ends without
    // touching the fingerprint or the target.
    ++_refreshGeneration;
    _diskFingerprint.reset();
    stopDiskWatch();
}

void IdeSessionDiskWatch::watchDirectory(const QString &absolutePath)
{
    const QString path = ProjectDiskSyncHelper::normalizePath(absolutePath);
    if (_watchedDiskPaths.contains(path) || ideWatchIsCloud(path))
        return;
    // A folder that does not exist yet is passed over without an error;
    // ensureWatchCoversRelativePath can add it once the session has written into it.
    if (!QFileInfo(path).isDir())
        return;
    subscribe(path, true, path, QStringLiteral("_watchDirectory"));
}

void IdeSessionDiskWatch::watchRootFile(const QString &name)
{
    if (!_diskWatchRoot)
        return;
    const QString path = *_diskWatchRoot + QLatin1Char('/') + name;
    if (_watchedDiskPaths.contains(path) || ideWatchIsCloud(path))
        return;
    if (!QFileInfo(path).isFile())
        return;
    subscribe(path, false, name, QStringLiteral("_watchRootFile"));
}

void IdeSessionDiskWatch::subscribe(const QString &absolutePath, bool recursive, const QString &logName,
                                    const QString &logTag)
{
    // The callbacks hold a guarded pointer and the current generation instead of a bare this, so
    // they do nothing once the watch is destroyed, stopped or restarted.
    const int generation = m_watchGeneration;
    QPointer<IdeSessionDiskWatch> self(this);
    try {
        auto handle = std::make_unique<Subscription>(m_source.watch(
            absolutePath, recursive,
            [self, generation](const FileSystemWatchEvent &event) {
                if (self && self->m_watchGeneration == generation)
                    self->onDiskWatchEvent(event);
            },
            [self, generation, absolutePath, logTag, logName](const QString &error) {
                if (self && self->m_watchGeneration == generation)
                    self->retireFailedWatchPath(absolutePath, logTag, logName, error);
            }));
        _diskWatchSubscriptions.push_back(std::move(handle));
        // Recorded only after the source accepted the watch. If it throws, the path stays out of
        // the set and a later call may try again; the other paths are unaffected.
        _watchedDiskPaths.insert(absolutePath);
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.") + logTag + QLatin1Char('(') + logName + QStringLiteral("): ") +
            errorText(std::current_exception()));
    }
}

void IdeSessionDiskWatch::retireFailedWatchPath(const QString &absolutePath, const QString &logTag,
                                                const QString &logName, const QString &error)
{
    // The failed subscription stays in the list until the watch stops;
    // the source delivers nothing more after an error.
    log(QStringLiteral("ControllerIdeSession.") + logTag + QLatin1Char('(') + logName + QStringLiteral("): ") +
        error);
    // With the path out of the set, the next session write below that folder can subscribe to it
    // anew.
    _watchedDiskPaths.remove(absolutePath);
}

void IdeSessionDiskWatch::ensureWatchCoversRelativePath(const QString &path)
{
    if (!_diskWatchRoot)
        return;
    const QString normalized = ProjectDiskSyncHelper::normalizePath(path);
    if (normalized.isEmpty())
        return;
    // Only the first segment matters because folders are watched recursively: "lib/ui/a.dart"
    // leads to "lib". A root file such as "package.json" matches no source folder and changes
    // nothing.
    const QString first = normalized.section(QLatin1Char('/'), 0, 0);
    if (watchedSourceFolders().contains(first))
        watchDirectory(*_diskWatchRoot + QLatin1Char('/') + first);
}

void IdeSessionDiskWatch::dropPendingPath(const QString &path)
{
    _pendingWatchEventPaths.removeAll(ProjectDiskSyncHelper::normalizePath(path));
}

void IdeSessionDiskWatch::onDiskWatchEvent(const FileSystemWatchEvent &event)
{
    if (!_diskWatchRoot)
        return;
    noteWatchEventPath(event.path);
    // An event with a destination touches two paths, and both are noted, the original one first.
    if (event.destination)
        noteWatchEventPath(*event.destination);
}

void IdeSessionDiskWatch::noteWatchEventPath(const QString &absolutePath)
{
    const QString relative = ideWatchRelative(*_diskWatchRoot, absolutePath);
    // Muting is checked when the event arrives, not when it is flushed. A path muted after it was
    // noted must therefore be removed through dropPendingPath.
    if (relative.isEmpty() || !ProjectDiskSyncHelper::shouldIncludeInCloudSync(relative) ||
        m_target.isDiskWatchMuted(relative))
        return;
    if (!_pendingWatchEventPaths.contains(relative))
        _pendingWatchEventPaths.append(relative);
    // Each accepted event restarts the wait, so the flush comes after 500 ms of quiet: events at
    // 0, 300 and 700 ms are applied together at about 1200 ms.
    _diskWatchDebounceTimer.cancel();
    _diskWatchDebounceTimer = Clock::instance().singleShot(coalesceMs, this, [this] { flushPendingWatchEvents(); });
}

void IdeSessionDiskWatch::flushPendingWatchEvents()
{
    // The list is emptied before any path is applied, so paths noted meanwhile go into a fresh
    // list for the next flush and cannot disturb this loop.
    const QStringList paths = std::exchange(_pendingWatchEventPaths, {});
    for (const QString &path : paths)
        applyExternalDiskChange(path);
}

void IdeSessionDiskWatch::applyExternalDiskChange(const QString &path)
{
    if (m_target.isPathDirty(path)) {
        // The unsaved text wins, but a later save must not silently
        // overwrite what the other program wrote.
        m_target.markDiskConflict(path);
        return;
    }
    // An open file without unsaved text gives up its pending save first, so that older text is not
    // written over the new content on disk.
    if (m_target.openFilePaths().contains(path))
        m_target.dropEditedText(path);
    m_target.applyLocalDiskChange(path);
}

void IdeSessionDiskWatch::rememberDiskFingerprint()
{
    const std::optional<QString> root = m_target.projectRoot();
    if (!root || root->isEmpty() || ideWatchIsCloud(*root)) {
        _diskFingerprint.reset();
        return;
    }
    spawn(rememberDiskFingerprintAsync(*root), QStringLiteral("ControllerIdeSession._rememberDiskFingerprintAsync"));
}

QCoro::Task<void> IdeSessionDiskWatch::rememberDiskFingerprintAsync(QString root)
{
    QPointer<IdeSessionDiskWatch> self(this);
    try {
        QCoro::Task<QString> pending = fingerprintDiskContentAsync(root);
        QString fingerprint = co_await std::move(pending);
        // The project may have been switched or closed while the worker ran; its result is kept
        // only if the same root is still open. The pointer is tested first because m_target
        // belongs to this object.
        if (self && m_target.projectRoot() == root)
            _diskFingerprint = fingerprint;
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession._rememberDiskFingerprintAsync: ") +
            errorText(std::current_exception()));
    }
}

QCoro::Task<QString> IdeSessionDiskWatch::fingerprintDiskContentAsync(QString root)
{
    if (ideWatchIsCloud(root))
        co_return QString();
    QPointer<IdeSessionDiskWatch> self(this);
    // Copied before the wait, so that the fallback below still has a value if this object is gone
    // by then.
    const std::optional<QString> stored = _diskFingerprint;
    IdeDiskFingerprint::Args args{root, watchedRootMarkerFiles(), watchedSourceFolders()};
    BackgroundRunOptions options;
    options.force = true;
    std::optional<QString> result;
    try {
        QCoro::Task<QString> work = BackgroundIsolateHelper::instance().run(&ideFingerprintWorker, args, options);
        result = co_await std::move(work);
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession._fingerprintDiskContentAsync: ") +
            errorText(std::current_exception()));
    }
    if (result) {
        QString out = std::move(*result);
        co_return out;
    }
    // A failed run answers with the fingerprint already known, the newest one if the object still
    // lives. refreshFromDisk then finds no difference, so a failure is not taken for a change.
    QString fallback = self && self->_diskFingerprint ? *self->_diskFingerprint : stored.value_or(QString());
    co_return fallback;
}

QCoro::Task<void> IdeSessionDiskWatch::refreshFromDisk()
{
    const std::optional<QString> root = m_target.projectRoot();
    if (!m_target.diskSourceOfTruth() || !root || root->isEmpty() || ideWatchIsCloud(*root))
        co_return;
    QPointer<IdeSessionDiskWatch> self(this);
    // Each call supersedes the one before: if call 2 starts while call 1 waits, call 1 resumes
    // with 1 against a counter of 2 and stops.
    const int generation = ++_refreshGeneration;
    QCoro::Task<void> yield = Clock::delay(0);
    co_await std::move(yield);
    // Has to be asked after every wait, since the object, the project or the disk's role may have
    // changed meanwhile. The self test comes first because the others read members.
    auto stillCurrent = [&] {
        return self && self->_refreshGeneration == generation && m_target.projectRoot() == root &&
               m_target.diskSourceOfTruth();
    };
    if (!stillCurrent())
        co_return;
    QCoro::Task<QString> pending = fingerprintDiskContentAsync(*root);
    const QString fingerprint = co_await std::move(pending);
    if (!stillCurrent())
        co_return;
    // With nothing to compare against, this result becomes the baseline and no change is reported.
    if (!_diskFingerprint) {
        _diskFingerprint = fingerprint;
        co_return;
    }
    if (*_diskFingerprint == fingerprint)
        co_return;
    const QStringList open = m_target.openFilePaths();
    for (const QString &path : open) {
        // Files with unsaved text are left as they are; the fingerprint covers the project as a
        // whole and cannot tell which file changed.
        if (!m_target.isPathDirty(path))
            m_target.dropEditedText(path);
    }
    // Stored before the target is told, so a refresh started from that notification compares
    // against the new state.
    _diskFingerprint = fingerprint;
    m_target.raiseDiskRevisionFromRefresh();
}

} // namespace orvane
