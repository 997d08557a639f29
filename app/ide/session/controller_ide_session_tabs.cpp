#include "app/ide/session/controller_ide_session.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/ide/session/ide_editor_undo_stack_helper.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "app/project/project_disk_read_cache.h"
#include "app/project/project_workspace_helper.h"

#include <QPointer>

namespace orvane {
namespace {

const QString kIdeTabsExternalPrefix = QStringLiteral("@external:");

// Moves every entry to its resolved key; where two keys meet, the value
// already under the resolved key stays.
template <typename Map, typename Resolve>
bool ideTabsRekeyMap(Map &map, const Resolve &resolve)
{
    Map next;
    bool changed = false;
    QStringList moved;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString resolved = resolve(it.key());
        if (resolved == it.key())
            next.insert(it.key(), it.value());
        else
            moved.append(it.key());
    }
    for (const QString &key : moved) {
        const QString resolved = resolve(key);
        changed = true;
        if (!resolved.isEmpty() && !next.contains(resolved))
            next.insert(resolved, map.value(key));
    }
    if (changed)
        map = next;
    return changed;
}

} // namespace

QString ControllerIdeSession::canonicalEditorPath(const QString &path) const
{
    const QString normalized = pathKey(path);
    if (normalized.startsWith(kIdeTabsExternalPrefix))
        return normalized;
    // Only a path that stays inside the project is matched against the
    // listing: the matcher would otherwise turn "../lib/a.dart" into a
    // project file the caller never named.
    if (!m_projectRoot || m_projectRoot->isEmpty() || !PathConfinement::isPlainRelative(normalized))
        return normalized;
    const QStringList known = ProjectDiskReadCache::cachedDiskPaths(m_diskRevision, *m_projectRoot);
    if (known.isEmpty())
        return normalized;
    const std::optional<QString> resolved =
        ProjectWorkspaceHelper::resolveProjectRelativePath(normalized, m_projectRoot, known);
    if (!resolved || !PathConfinement::isPlainRelative(*resolved))
        return normalized;
    return *resolved;
}

void ControllerIdeSession::canonicalizeOpenFilePaths(const std::optional<QString> &preferPath)
{
    if (m_openFilePaths.isEmpty() && !preferPath)
        return;
    const auto resolve = [this](const QString &path) { return canonicalEditorPath(path); };

    QStringList tabs;
    for (const QString &path : std::as_const(m_openFilePaths)) {
        const QString resolved = resolve(path);
        if (!resolved.isEmpty() && !tabs.contains(resolved))
            tabs.append(resolved);
    }
    if (preferPath) {
        const QString resolved = resolve(*preferPath);
        if (!resolved.isEmpty() && !tabs.contains(resolved))
            tabs.append(resolved);
    }

    ideTabsRekeyMap(m_editedContent, resolve);
    ideTabsRekeyMap(m_aiDiffBaselines, resolve);
    ideTabsRekeyMap(m_syncedCleanContent, resolve);
    // A re-cased tab keeps where it stood and what it can undo.
    IdeEditorUndoStackHelper::instance().remapPaths(resolve);
    IdeEditorViewportHelper::instance().remapPaths(resolve);
    // The conflict mark and the disk stamp guard the automatic save of the
    // same file: they move with its edit, or a save would skip the check.
    ideTabsRekeyMap(m_diskStamps, resolve);
    QSet<QString> conflicts;
    for (const QString &path : std::as_const(m_agentConflictPaths))
        conflicts.insert(resolve(path));
    conflicts.remove(QString());
    m_agentConflictPaths = conflicts;
    QSet<QString> dirty;
    for (const QString &path : std::as_const(m_dirtyPaths))
        dirty.insert(resolve(path));
    dirty.remove(QString());
    m_dirtyPaths = dirty;

    QStringList movedWriters;
    for (auto it = m_pendingDiskWriters.cbegin(); it != m_pendingDiskWriters.cend(); ++it) {
        if (resolve(it.key()) != it.key())
            movedWriters.append(it.key());
    }
    for (const QString &key : std::as_const(movedWriters)) {
        const QString resolved = resolve(key);
        DiskWriter writer = m_pendingDiskWriters.take(key);
        if (!resolved.isEmpty() && !m_pendingDiskWriters.contains(resolved))
            m_pendingDiskWriters.insert(resolved, std::move(writer));
        auto timer = m_diskSaveTimers.find(key);
        if (timer == m_diskSaveTimers.end())
            continue;
        timer->cancel();
        m_diskSaveTimers.erase(timer);
        if (resolved.isEmpty())
            continue;
        if (auto old = m_diskSaveTimers.find(resolved); old != m_diskSaveTimers.end()) {
            old->cancel();
            m_diskSaveTimers.erase(old);
        }
        startDiskSaveTimer(resolved);
    }

    const std::optional<QString> active =
        m_activeFilePath ? std::optional<QString>(resolve(*m_activeFilePath)) : std::nullopt;
    if (active != m_activeFilePath || tabs != m_openFilePaths) {
        m_openFilePaths = tabs;
        m_activeFilePath = active && !active->isEmpty() ? active : std::nullopt;
    }
}

void ControllerIdeSession::startDiskSaveTimer(const QString &key)
{
    m_diskSaveTimers.insert(key, Clock::instance().singleShot(diskSaveDebounceMs, this, [this, key] {
        spawn(runPendingDiskSave(key, false), QStringLiteral("ControllerIdeSession.diskSave"));
    }));
}

void ControllerIdeSession::removeOpenTab(const QString &key)
{
    const qsizetype index = m_openFilePaths.indexOf(key);
    if (index >= 0)
        m_openFilePaths.removeAt(index);
    if (m_tabPersistence)
        m_tabPersistence->schedulePersistOpenEditorFiles();
    forgetChatMermaidSource(key);
    IdeEditorUndoStackHelper::instance().discardPath(key);
    IdeEditorViewportHelper::instance().discardPath(key);
    if (m_activeFilePath == key)
        m_activeFilePath = m_openFilePaths.isEmpty() ? std::nullopt : std::optional<QString>(m_openFilePaths.last());
}

void ControllerIdeSession::closeFile(const QString &path)
{
    const QString key = pathKey(resolveEditorRelativePath(path));
    if (key.isEmpty())
        return;
    auto timer = m_diskSaveTimers.find(key);
    // A file that changed on disk under its edit is never written over
    // unasked: the edit stays dirty for the user's explicit save.
    if (timer != m_diskSaveTimers.end() && !m_agentConflictPaths.contains(key)) {
        timer->cancel();
        m_diskSaveTimers.erase(timer);
        const std::optional<QString> text =
            m_editedContent.contains(key) ? std::optional<QString>(m_editedContent.take(key)) : std::nullopt;
        DiskWriter writer = m_pendingDiskWriters.take(key);
        unmarkPathDirty(key);
        if (text && writer)
            spawn(writeClosedTab(key, *text, std::move(writer)), QStringLiteral("ControllerIdeSession.closeFile"));
    }
    removeOpenTab(key);
    notifyListeners();
}

QCoro::Task<void> ControllerIdeSession::writeClosedTab(QString key, QString text, DiskWriter writer)
{
    QPointer<ControllerIdeSession> self(this);
    const std::optional<QString> rootAtStart = m_projectRoot;
    QCoro::Task<TrackedDiskWrite> writing = writeWithWriter(text, writer);
    const TrackedDiskWrite result = co_await std::move(writing);
    if (!self)
        co_return;
    const bool written = result.written;
    const std::exception_ptr failure = result.failure;
    if (failure)
        log(QStringLiteral("ControllerIdeSession.closeFile flush: ") + errorWithStack(errorText(failure)));
    if (m_projectRoot != rootAtStart)
        co_return;
    // The file was reopened and edited while the write ran: that edit is
    // the newer one, whatever became of this write.
    const bool newerEdit = m_editedContent.contains(key) && m_editedContent.value(key) != text;
    if (written) {
        // The file now holds this write, newer edit or not. Without its stamp
        // the next automatic save would take the session's own write for
        // another program's and hold the newer edit back as a conflict.
        rememberDiskStamp(key);
        if (!newerEdit) {
            markPathWrittenToDisk(key, text);
            co_return;
        }
        muteWatch(key);
        notifyLocalContentWrite(key);
        notifyCloudSyncLocalPathChanged();
        co_return;
    }
    // A write that did not happen, refused or failing, must not lose the
    // typed text: it goes back, dirty, for the next flush.
    if (m_editedContent.contains(key))
        co_return;
    m_editedContent.insert(key, text);
    m_pendingDiskWriters.insert(key, std::move(writer));
    m_dirtyPaths.insert(key);
    notifyListeners();
}

void ControllerIdeSession::closeDeletedPath(const QString &path)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    m_editedContent.remove(key);
    // Nothing of the file is left to compare with: a later write of the
    // same path is a new file, not a change to the text it once had.
    m_syncedCleanContent.remove(key);
    m_openFileSeeds.remove(key);
    unmarkPathDirty(key);
    removeOpenTab(key);
    notifyListeners();
}

void ControllerIdeSession::reorderOpenFileTabs(int oldIndex, int newIndex)
{
    const int count = int(m_openFilePaths.size());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count || oldIndex == newIndex)
        return;
    m_openFilePaths.move(oldIndex, newIndex);
    if (m_tabPersistence)
        m_tabPersistence->schedulePersistOpenEditorFiles();
    notifyListeners();
}

void ControllerIdeSession::cancelDebouncedDiskSaves()
{
    for (auto it = m_diskSaveTimers.begin(); it != m_diskSaveTimers.end(); ++it)
        it->cancel();
    m_diskSaveTimers.clear();
}

void ControllerIdeSession::resumeDebouncedDiskSaves()
{
    QStringList waiting;
    for (auto it = m_pendingDiskWriters.cbegin(); it != m_pendingDiskWriters.cend(); ++it) {
        if (!m_diskSaveTimers.contains(it.key()))
            waiting.append(it.key());
    }
    for (const QString &key : std::as_const(waiting))
        startDiskSaveTimer(key);
}

} // namespace orvane
