#include "app/ide/session/controller_ide_session.h"

#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/ide/session/ide_editor_undo_stack_helper.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "app/project/project_disk_read_cache.h"
#include "app/project/project_workspace_helper.h"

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
        m_diskSaveTimers.insert(resolved, Clock::instance().singleShot(diskSaveDebounceMs, this, [this, resolved] {
            spawn(runPendingDiskSave(resolved, false), QStringLiteral("ControllerIdeSession.canonicalize save"));
        }));
    }

    const std::optional<QString> active =
        m_activeFilePath ? std::optional<QString>(resolve(*m_activeFilePath)) : std::nullopt;
    if (active != m_activeFilePath || tabs != m_openFilePaths) {
        m_openFilePaths = tabs;
        m_activeFilePath = active && !active->isEmpty() ? active : std::nullopt;
    }
}

} // namespace orvane
