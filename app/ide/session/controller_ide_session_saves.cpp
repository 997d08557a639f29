/*
 * Carries edits from the editor to disk and keeps the session in step with writes made by others.
 * An edit is stored with its writer, waits for a timer or a flush, and is written by
 * runPendingDiskSave unless the file's disk stamp shows an outside change. Such a path is marked
 * as a conflict and keeps its edit until a reload or an explicit overwrite. Finished writes update
 * stamps, the assistant's copy and the cloud sync notes. Changes to the project's files are
 * gathered into one delayed bump of the disk revision.
 */
#include "app/ide/session/controller_ide_session.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/ide/session/ide_session_disk_watch.h"
#include "app/ide/session/ide_version_history_link.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/project/project_disk_read_cache.h"
#include "app/project/project_workspace_helper.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace orvane {
namespace {

const QString kIdeSavesExternalPrefix = QStringLiteral("@external:");

bool ideSavesIsExternal(const QString &key) { return key.startsWith(kIdeSavesExternalPrefix); }

bool ideSavesIsLocalRoot(const std::optional<QString> &root)
{
    return root && !root->isEmpty() && !CloudWorkspaceHelper::isVirtualRoot(*root);
}

} // namespace

// Gives the form under which the session's containers store a path. With root "/w/app", both
// "/w/app/lib/a.dart" and "lib\a.dart" become "lib/a.dart". External keys keep their prefix and
// skip normalization.
QString ControllerIdeSession::pathKey(const QString &path) const
{
    const QString trimmed = path.trimmed();
    QString slashed = QString(trimmed).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.startsWith(kIdeSavesExternalPrefix))
        return slashed;
    if (m_projectRoot && !m_projectRoot->isEmpty()) {
        QString root = *m_projectRoot;
        while (root.endsWith(QLatin1Char('/')))
            root.chop(1);
        if (slashed.startsWith(root + QLatin1Char('/')))
            slashed = slashed.mid(root.size() + 1);
    }
    return normalizePath(slashed);
}

// Sets the time until which a change seen on this path counts as the session's own write. Each new
// write moves that time forward.
void ControllerIdeSession::muteWatch(const QString &key)
{
    if (!key.isEmpty())
        m_ownWriteUntil.insert(key, Clock::instance().nowMs() + localWriteEchoMs);
}

// Removes the mark alone. Text, writer and timer remain, and callers that finish an edit remove
// those themselves.
void ControllerIdeSession::unmarkPathDirty(const QString &key)
{
    m_dirtyPaths.remove(key);
}

// Size and modification time stand for the file's state. There is no stamp for external keys,
// cloud projects, paths that do not resolve inside the root, or files that do not exist.
std::optional<ControllerIdeSession::DiskStamp> ControllerIdeSession::currentDiskStamp(const QString &key) const
{
    if (!ideSavesIsLocalRoot(m_projectRoot) || ideSavesIsExternal(key))
        return std::nullopt;
    const std::optional<QString> absolute = PathConfinement::resolveRelative(*m_projectRoot, key);
    if (!absolute)
        return std::nullopt;
    QFileInfo info(*absolute);
    // QFileInfo may otherwise answer from cached values, and a change made a moment ago would go
    // unnoticed.
    info.setCaching(false);
    if (!info.isFile())
        return std::nullopt;
    return DiskStamp{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// When no stamp can be taken the old one is removed, which turns off the outside-change test for
// this path in runPendingDiskSave.
void ControllerIdeSession::rememberDiskStamp(const QString &key)
{
    if (const std::optional<DiskStamp> stamp = currentDiskStamp(key))
        m_diskStamps.insert(key, *stamp);
    else
        m_diskStamps.remove(key);
}

// Entry point for each edit that is to be saved. The newest text and writer replace the earlier
// ones, so several quick edits end in one write. Without debounce no timer is started, and the
// edit waits for an explicit flush.
void ControllerIdeSession::scheduleDiskSave(const QString &path, const IdeEditedText &text, bool debounce,
                                            DiskWriter writer)
{
    const QString key = pathKey(path);
    // Files outside the project are shown, never written back; nor is a
    // path from a tab, a chat or the agent that leaves the project.
    if (key.isEmpty() || ideSavesIsExternal(key) || !writer || !admitsProjectPath(key, key))
        return;
    m_editedContent.insert(key, text);
    const bool becameDirty = !m_dirtyPaths.contains(key);
    m_dirtyPaths.insert(key);
    m_pendingDiskWriters.insert(key, std::move(writer));
    // Version history hears of local edits only when a clean path turns dirty, not on each key,
    // and not while it is applying a write of its own. A failure there is logged and does not stop
    // the save.
    if (becameDirty && m_versionHistory && ProjectDiskSyncHelper::shouldIncludeInCloudSync(key)) {
        try {
            if (!m_versionHistory->isApplyingGitWrite())
                m_versionHistory->noteLocalEdits();
        } catch (...) {
            log(QStringLiteral("ControllerIdeSession.scheduleDiskSave: ") + errorText(std::current_exception()));
        }
    }
    // Restarts the pause: the old timer is cancelled so that the write happens after the last
    // edit, not after the first.
    if (auto it = m_diskSaveTimers.find(key); it != m_diskSaveTimers.end()) {
        it->cancel();
        m_diskSaveTimers.erase(it);
    }
    if (debounce)
        startDiskSaveTimer(key);
    if (becameDirty)
        notifyListeners();
}

// Runs a writer and lets others wait for it through m_inFlightDiskWrites. A failure is returned in
// the result instead of thrown, so the caller can update its state before deciding to rethrow.
// Text and writer are taken by value and so live as long as the coroutine.
QCoro::Task<ControllerIdeSession::TrackedDiskWrite> ControllerIdeSession::writeWithWriter(QString text,
                                                                                       DiskWriter writer)
{
    QPointer<ControllerIdeSession> self(this);
    auto outcome = std::make_shared<detail::SharedOutcome<void>>();
    m_inFlightDiskWrites.append(outcome);
    bool written = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> writing = writer(text);
        written = co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Taken off the list before the outcome is finished, so resumed waiters no longer find it
    // there. The outcome is finished even if the session is gone; otherwise the waiters would
    // never continue.
    if (self)
        m_inFlightDiskWrites.removeAll(outcome);
    outcome->error = failure;
    outcome->finish();
    co_return TrackedDiskWrite{written, failure};
}

// Writes the waiting edit of one path. With overwrite false, a conflict leaves edit and writer in
// place. With overwrite true, the write goes ahead and a success clears the conflict.
QCoro::Task<void> ControllerIdeSession::runPendingDiskSave(QString key, bool overwrite)
{
    if (auto timer = m_diskSaveTimers.find(key); timer != m_diskSaveTimers.end()) {
        timer->cancel();
        m_diskSaveTimers.erase(timer);
    }
    const auto textIt = m_editedContent.constFind(key);
    const auto writerIt = m_pendingDiskWriters.constFind(key);
    // A writer without text has nothing to write and is dropped; a text without a writer is left
    // as it is.
    if (textIt == m_editedContent.cend() || writerIt == m_pendingDiskWriters.cend()) {
        m_pendingDiskWriters.remove(key);
        co_return;
    }
    // Copies, because the containers can change while the write is suspended and the iterators
    // would no longer hold.
    const QString text = *textIt;
    DiskWriter writer = *writerIt;
    // Another program (or the agent) changed the file since the session last
    // read or wrote it: an automatic save would silently throw that away.
    // The save waits, the edit stays, and the editor offers the reload.
    if (!overwrite) {
        if (m_agentConflictPaths.contains(key))
            co_return;
        const auto known = m_diskStamps.constFind(key);
        // If the session knew the file at 120 bytes and it now has 140, or the file is gone, the
        // stamps differ and the save stops. Without a known stamp there is nothing to compare and
        // the write proceeds.
        if (known != m_diskStamps.cend() && currentDiskStamp(key) != std::optional<DiskStamp>(*known)) {
            m_agentConflictPaths.insert(key);
            notifyListeners();
            co_return;
        }
    }
    // Removed before the write starts, so that a writer found afterwards must belong to a newer
    // edit.
    m_pendingDiskWriters.remove(key);

    const std::optional<QString> rootAtStart = m_projectRoot;
    QCoro::Task<TrackedDiskWrite> writing = writeWithWriter(text, writer);
    const TrackedDiskWrite result = co_await std::move(writing);
    const bool written = result.written;
    const std::exception_ptr failure = result.failure;
    // The project closed or changed while the write ran: nothing of the
    // old one is left to update.
    if (m_projectRoot != rootAtStart) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }

    if (!written) {
        // A failed or refused write keeps its save for the next flush, unless
        // a newer edit brought its own writer meanwhile.
        if (!m_pendingDiskWriters.contains(key) && m_dirtyPaths.contains(key))
            m_pendingDiskWriters.insert(key, writer);
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (overwrite)
        m_agentConflictPaths.remove(key);
    // Taken after the write, so the next automatic save does not mistake this one for an outside
    // change.
    rememberDiskStamp(key);
    // The path becomes clean only if the text is still the one that was written.
    if (m_editedContent.value(key) == text && m_dirtyPaths.contains(key)) {
        markPathWrittenToDisk(key, text);
        co_return;
    }
    // The user typed on while the write ran: the newer text stays dirty
    // with its own save already scheduled.
    muteWatch(key);
    notifyLocalContentWrite(key);
    notifyCloudSyncLocalPathChanged();
    // The conflict mark may just have been removed, which listeners need to see although the path
    // stays dirty.
    if (overwrite)
        notifyListeners();
}

QCoro::Task<void> ControllerIdeSession::flushPendingDiskSaveForPath(QString path, bool overwrite)
{
    const QString key = pathKey(path);
    QCoro::Task<void> saving = runPendingDiskSave(key, overwrite);
    co_await std::move(saving);
}

// Saves each waiting path, then waits for writes that were started elsewhere. One failing file
// does not hold back the others; the first failure is thrown at the end.
QCoro::Task<void> ControllerIdeSession::flushPendingDiskSaves()
{
    // Keys are collected up front, since each save changes both containers. A path can have a
    // writer without a timer, so both are searched.
    QStringList keys;
    for (auto it = m_diskSaveTimers.cbegin(); it != m_diskSaveTimers.cend(); ++it)
        keys.append(it.key());
    for (auto it = m_pendingDiskWriters.cbegin(); it != m_pendingDiskWriters.cend(); ++it) {
        if (!keys.contains(it.key()))
            keys.append(it.key());
    }
    std::exception_ptr firstFailure;
    for (const QString &key : keys) {
        try {
            QCoro::Task<void> saving = runPendingDiskSave(key, false);
            co_await std::move(saving);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    const QList<std::shared_ptr<detail::SharedOutcome<void>>> running = m_inFlightDiskWrites;
    for (const auto &outcome : running) {
        // Their failures belong to whoever started them.
        detail::SharedOutcomeAwaiter<void> awaiter(outcome);
        co_await awaiter;
    }
    // Runs before the rethrow, so that listeners learn of the successful writes even when another
    // one failed.
    flushPendingDiskRevisionNotify();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

// Turns a path clean after a write. Without the written content the disk stamp and the assistant's
// copy are left alone, as there is no text to match them to. The callback comes last and sees the
// finished state.
void ControllerIdeSession::markPathWrittenToDisk(const QString &path, const std::optional<QString> &writtenContent)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    muteWatch(key);
    unmarkPathDirty(key);
    m_editedContent.remove(key);
    notifyLocalContentWrite(key);
    if (writtenContent) {
        rememberDiskStamp(key);
        syncAssistantCopy(key, *writtenContent);
    }
    noteCloudSyncAfterWrite(key, writtenContent);
    notifyListeners();
    if (m_onPathWrittenToDisk)
        m_onPathWrittenToDisk(key);
}

// For a change of content alone. Unlike notifyLocalDiskWrite it leaves the disk revision
// untouched, so saving a file does not cause a project-wide refresh.
void ControllerIdeSession::notifyLocalContentWrite(const QString &path)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    muteWatch(key);
    m_watchedPaths.insert(key);
    ++m_localWriteCount;
    ++m_localContentWriteRevision;
}

// Reports a write that can change the project's files. Without a path there is no file to mute or
// watch, but the revision is still due to move.
void ControllerIdeSession::notifyLocalDiskWrite(const std::optional<QString> &relativePath)
{
    const QString key = relativePath ? pathKey(*relativePath) : QString();
    if (!key.isEmpty()) {
        m_pathContentStamps[key] += 1;
        muteWatch(key);
        m_watchedPaths.insert(key);
        if (m_diskWatch)
            m_diskWatch->ensureWatchCoversRelativePath(key);
    }
    ++m_localWriteCount;
    m_diskRevisionBumpPending = true;
    scheduleDiskRevisionNotification();
}

// Reports many paths as one change. Three paths raise the write count by three, but the final
// flush raises the disk revision once. If no path is usable, the change is reported without one.
void ControllerIdeSession::notifyProjectTreeChanged(const QStringList &paths)
{
    bool any = false;
    for (const QString &path : paths) {
        const QString key = pathKey(path);
        if (key.isEmpty())
            continue;
        any = true;
        notifyLocalDiskWrite(key);
    }
    if (!any)
        notifyLocalDiskWrite(std::nullopt);
    flushPendingDiskRevisionNotify();
}

void ControllerIdeSession::scheduleDiskRevisionNotification()
{
    m_diskRevisionNotifyPending = true;
    // Each call restarts the delay, so a burst of writes ends in a single notification.
    m_diskRevisionNotify.cancel();
    m_diskRevisionNotify = Clock::instance().singleShot(diskRevisionNotifyDelayMs, this, [this] {
        if (!m_diskRevisionNotifyPending)
            return;
        m_diskRevisionNotifyPending = false;
        applyPendingDiskRevisionBump();
        notifyListeners();
        // Remembered after the bump, so the watch compares later changes with the state just
        // announced.
        if (m_diskWatch)
            m_diskWatch->rememberDiskFingerprint();
    });
}

void ControllerIdeSession::applyPendingDiskRevisionBump()
{
    if (!m_diskRevisionBumpPending)
        return;
    m_diskRevisionBumpPending = false;
    ++m_diskRevision;
    // Cached reads belong to the previous revision and must be gone before listeners ask again.
    ProjectDiskReadCache::invalidate(m_projectRoot);
    // Files the writes renamed or re-cased now have their listed names.
    canonicalizeOpenFilePaths();
}

// Does the delayed work at once and cancels the timer. When neither a bump nor a notification is
// owed, listeners are not disturbed.
void ControllerIdeSession::flushPendingDiskRevisionNotify()
{
    m_diskRevisionNotify.cancel();
    if (!m_diskRevisionBumpPending && !m_diskRevisionNotifyPending)
        return;
    applyPendingDiskRevisionBump();
    m_diskRevisionNotifyPending = false;
    notifyListeners();
}

bool ControllerIdeSession::hasVisibleUnsavedEdits() const
{
    return std::any_of(m_dirtyPaths.cbegin(), m_dirtyPaths.cend(),
                       [](const QString &key) { return ProjectDiskSyncHelper::shouldIncludeInCloudSync(key); });
}

// Without a recorded clean text the answer is false, even for an empty buffer.
bool ControllerIdeSession::matchesSyncedCleanContent(const QString &path, const QString &text) const
{
    const auto clean = m_syncedCleanContent.constFind(pathKey(path));
    return clean != m_syncedCleanContent.cend() && *clean == text;
}

// Reads the file synchronously on each call. A file that cannot be read gives no text and so
// matches nothing, not even an empty buffer.
bool ControllerIdeSession::contentMatchesOnDisk(const QString &text, const QString &key) const
{
    if (!m_projectRoot || m_projectRoot->isEmpty() || key.isEmpty() || ideSavesIsExternal(key))
        return false;
    return ProjectWorkspaceHelper::readFileSync(*m_projectRoot, key) == std::optional<QString>(text);
}

bool ControllerIdeSession::clearEditMatchingDisk(const QString &text, const QString &key)
{
    bool pending = false;
    if (auto timer = m_diskSaveTimers.find(key); timer != m_diskSaveTimers.end()) {
        timer->cancel();
        m_diskSaveTimers.erase(timer);
        pending = true;
    }
    // The removal stands on the left of the or, so it runs even when pending is already true. The
    // next line relies on the same order.
    pending = m_pendingDiskWriters.remove(key) > 0 || pending;
    pending = m_dirtyPaths.remove(key) || pending;
    const bool hadText = m_editedContent.remove(key) > 0;
    m_syncedCleanContent.insert(key, text);
    return pending || hadText;
}

// For a buffer that has returned to the saved text, for instance by undo. The waiting save is
// dropped, and version history is told only if there was something to drop.
void ControllerIdeSession::absorbBufferMatchingDisk(const QString &path, const QString &text)
{
    const QString key = pathKey(path);
    if (!contentMatchesOnDisk(text, key) || !clearEditMatchingDisk(text, key))
        return;
    notifyListeners();
    if (!m_versionHistory)
        return;
    try {
        m_versionHistory->noteRestoredClean();
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.absorbBufferMatchingDisk: ") + errorText(std::current_exception()));
    }
}

void ControllerIdeSession::absorbEditsThatMatchDisk()
{
    if (!m_projectRoot || m_projectRoot->isEmpty())
        return;
    // The keys are gathered first, because clearEditMatchingDisk removes entries from the three
    // containers being searched.
    QStringList keys;
    for (const QString &key : m_dirtyPaths)
        keys.append(key);
    for (auto it = m_editedContent.cbegin(); it != m_editedContent.cend(); ++it)
        if (!keys.contains(it.key()))
            keys.append(it.key());
    for (auto it = m_pendingDiskWriters.cbegin(); it != m_pendingDiskWriters.cend(); ++it)
        if (!keys.contains(it.key()))
            keys.append(it.key());
    bool cleared = false;
    for (const QString &key : keys) {
        const auto text = m_editedContent.constFind(key);
        if (text == m_editedContent.cend())
            continue;
        // Must be a copy: clearEditMatchingDisk erases the entry that the iterator points to.
        const QString matching = *text;
        if (contentMatchesOnDisk(matching, key) && clearEditMatchingDisk(matching, key))
            cleared = true;
    }
    if (cleared)
        notifyListeners();
}

// Makes the disk the truth for the given paths. Waiting saves, unsaved edits, reviews with a
// baseline and conflict marks are dropped before the file is read. The new generation makes cloud
// reads that are still running discard their result.
void ControllerIdeSession::reloadPathsFromDisk(const QStringList &paths)
{
    if (!m_projectRoot)
        return;
    ++m_reloadGeneration;
    for (const QString &path : paths) {
        const QString key = pathKey(path);
        // Agent reports name project files only; anything else is no file.
        if (key.isEmpty() || ideSavesIsExternal(key) || !admitsProjectPath(path, key))
            continue;
        if (auto timer = m_diskSaveTimers.find(key); timer != m_diskSaveTimers.end()) {
            timer->cancel();
            m_diskSaveTimers.erase(timer);
        }
        m_pendingDiskWriters.remove(key);
        unmarkPathDirty(key);
        m_editedContent.remove(key);
        if (m_aiDiffBaselines.contains(key)) {
            m_openDiffReviews.remove(key);
            m_aiDiffReviewDisplays.remove(key);
            m_aiDiffBaselines.remove(key);
        }
        m_agentConflictPaths.remove(key);
        const std::optional<QString> text = ProjectWorkspaceHelper::readFileSync(*m_projectRoot, key);
        if (text) {
            syncAssistantCopy(key, *text);
            m_syncedCleanContent.insert(key, *text);
            rememberDiskStamp(key);
        } else {
            // The file could not be read, so neither the assistant's copy nor the stamp may go on
            // describing it.
            forgetAssistantCopy(key);
            m_diskStamps.remove(key);
        }
        // Only open tabs get a seed, as others read the file when they open. Empty text is not
        // seeded.
        if (text && !text->isEmpty() && m_openFilePaths.contains(key)) {
            m_openFileSeeds.insert(key, *text);
            ++m_seedRevision;
        }
    }
    ++m_seedRevision;
    ProjectDiskReadCache::invalidate(m_projectRoot);
    // The revision is raised directly and the delayed bump is cancelled, or listeners would be
    // told twice of the same change.
    ++m_diskRevision;
    m_diskRevisionBumpPending = false;
    m_diskRevisionNotifyPending = false;
    m_diskRevisionNotify.cancel();
    notifyListeners();
}

// Records files written by an agent. Open ones are marked as conflicts, which stops automatic
// saves from replacing the agent's text; the others only count as disk changes.
void ControllerIdeSession::noteExternalAgentFileWrite(const QStringList &paths)
{
    bool marked = false;
    QStringList written;
    for (const QString &path : paths) {
        const QString key = pathKey(path);
        if (key.isEmpty() || ideSavesIsExternal(key) || !admitsProjectPath(path, key))
            continue;
        written.append(key);
        if ((m_openFilePaths.contains(key) || m_activeFilePath == key) && !m_agentConflictPaths.contains(key)) {
            m_agentConflictPaths.insert(key);
            marked = true;
        }
    }
    for (const QString &key : written)
        notifyLocalDiskWrite(key);
    if (marked)
        notifyListeners();
}

std::optional<QString> ControllerIdeSession::agentConflictPathFor(const QString &path) const
{
    const QString key = pathKey(path);
    return m_agentConflictPaths.contains(key) ? std::optional<QString>(key) : std::nullopt;
}

void ControllerIdeSession::markDiskConflict(const QString &path)
{
    const QString key = pathKey(path);
    if (key.isEmpty() || ideSavesIsExternal(key) || m_agentConflictPaths.contains(key))
        return;
    m_agentConflictPaths.insert(key);
    notifyListeners();
}

void ControllerIdeSession::reloadAgentConflictFromDisk(const QString &path)
{
    const QString key = pathKey(path);
    reloadPathsFromDisk({key});
    // The reload already clears the mark of each path it accepts. This covers a path it skipped,
    // and the whole call when no project is open.
    if (m_agentConflictPaths.remove(key))
        notifyListeners();
}

} // namespace orvane
