/*
 * Follows the session's change signal, writes the open tabs after a short delay and restores a
 * project's saved tabs once its root and, for a cloud project, its file listing are known. A
 * restore request waits in _pendingRestoreProjectId and is tried again at session changes until it
 * can run. While a snapshot is being applied, a flag holds back writing. Viewports and undo
 * histories live in process-wide helpers, which the reset empties after the last write.
 */
#include "app/ide/session/ide_open_editor_files_persistence.h"

#include "app/core/change_notifier.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_editor_undo_stack_helper.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "app/ide/session/ide_open_editor_files_restore_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/controller_project.h"
#include "app/project/project_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QFileInfo>

#include <utility>

namespace orvane {

IdeOpenEditorFilesPersistence::IdeOpenEditorFilesPersistence(ControllerIdeSession &session,
                                                             ControllerProject &project)
    : m_session(session), m_project(&project)
{
    // Tabs open at construction are the starting point, so they do not count as a change.
    m_seenTabs = session.openFilePaths();
    m_seenSelection = session.activeFilePath();
    connect(&session, &ChangeNotifier::changed, this, [this] { onSessionChanged(); });
}

void IdeOpenEditorFilesPersistence::onSessionChanged()
{
    const bool hasRoot = m_session.projectRoot() && !m_session.projectRoot()->isEmpty();
    // The signal also comes for changes that leave the tabs alone, such as a tree change, so a
    // write is scheduled only when the tabs or the selection differ from those last seen.
    if (m_session.openFilePaths() != m_seenTabs || m_session.activeFilePath() != m_seenSelection) {
        m_seenTabs = m_session.openFilePaths();
        m_seenSelection = m_session.activeFilePath();
        schedulePersistOpenEditorFiles();
    }
    // A restore asked for before the project's folder was known, or before
    // its cloud listing came in (the tree change that follows it).
    if (hasRoot && _pendingRestoreProjectId)
        tryRestoreOpenEditorFiles();
}

void IdeOpenEditorFilesPersistence::schedulePersistOpenEditorFiles()
{
    if (_applyingOpenEditorFilesSnapshot)
        return;
    // Each call restarts the delay: changes at 0, 30 and 60 ms lead to one write at about 110 ms.
    _persistOpenEditorFilesTimer.cancel();
    _persistOpenEditorFilesTimer =
        Clock::instance().singleShot(persistDelayMs, this, [this] { persistOpenEditorFilesNow(); });
}

void IdeOpenEditorFilesPersistence::ensureOpenFilesProjectId()
{
    // An id already set by a restore is kept; the dashboard's project only fills the gap.
    if (!_openFilesProjectId && m_project && m_project->project())
        _openFilesProjectId = m_project->project()->uid;
}

void IdeOpenEditorFilesPersistence::persistOpenEditorFilesNow()
{
    // A direct call takes over the scheduled write, which would otherwise follow it.
    _persistOpenEditorFilesTimer.cancel();
    if (_applyingOpenEditorFilesSnapshot)
        return;
    ensureOpenFilesProjectId();
    if (!_openFilesProjectId || _openFilesProjectId->isEmpty())
        return;
    IdeEditorViewportHelper &viewports = IdeEditorViewportHelper::instance();
    // Must come before snapshotForPaths(), or the snapshot holds the mounted editor's earlier
    // position.
    viewports.captureMounted();
    const QStringList open = m_session.openFilePaths();
    const IdeOpenEditorFilesSnapshot snapshot = IdeOpenEditorFilesRestoreHelper::persistableSnapshot(
        open, m_session.activeFilePath(), viewports.snapshotForPaths(open));
    IdeOpenEditorFilesRestoreHelper::write(*_openFilesProjectId, snapshot);
}

void IdeOpenEditorFilesPersistence::restoreOpenEditorFilesForProject(const QString &projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return;
    // Replaces a request that is still waiting, so the latest project wins.
    _pendingRestoreProjectId = id;
    _openFilesProjectId = id;
    tryRestoreOpenEditorFiles();
}

void IdeOpenEditorFilesPersistence::tryRestoreOpenEditorFiles()
{
    if (!_pendingRestoreProjectId || _pendingRestoreProjectId->isEmpty())
        return;
    const std::optional<QString> root = m_session.projectRoot();
    if (!root || root->isEmpty())
        return;
    // Which tabs still exist is only known once the cloud listing is in:
    // checked against an empty tree, every tab would be dropped.
    if (waitsForCloudListing())
        return;
    // The request is used up before the tabs are looked at: if tabs are open or nothing was saved,
    // it is not tried again. A change signalled by the steps below cannot start a second restore
    // either.
    const QString id = *std::exchange(_pendingRestoreProjectId, std::nullopt);
    // Tabs the user already has open are never replaced.
    if (!m_session.openFilePaths().isEmpty())
        return;
    const QString projectRoot = *root;
    const IdeOpenEditorFilesSnapshot snapshot = IdeOpenEditorFilesRestoreHelper::sanitize(
        [](const QString &absolute) { return QFileInfo(absolute).isFile(); },
        [projectRoot](const QString &relative) {
            return ProjectWorkspaceHelper::projectRelativeFileExists(projectRoot, relative);
        },
        IdeOpenEditorFilesRestoreHelper::read(id));
    if (snapshot.openFilePaths.isEmpty())
        return;
    // Stored before the tabs open, so that an editor created for one can already find its place.
    IdeEditorViewportHelper::instance().restoreAll(snapshot.viewports);
    // Both persist functions return while this is set, so a change signalled by setOpenFiles()
    // does not write a half-applied state.
    _applyingOpenEditorFilesSnapshot = true;
    m_session.setOpenFiles(snapshot.openFilePaths, snapshot.selectedFilePath);
    for (const QString &path : snapshot.openFilePaths)
        m_session.revealPathInExplorer(path);
    // The restored tabs become the last seen ones, so the next change signal does not take them
    // for a user's change.
    m_seenTabs = m_session.openFilePaths();
    m_seenSelection = m_session.activeFilePath();
    _applyingOpenEditorFilesSnapshot = false;
}

bool IdeOpenEditorFilesPersistence::waitsForCloudListing() const
{
    const std::optional<QString> &root = m_session.projectRoot();
    if (!root || !CloudWorkspaceHelper::isVirtualRoot(*root))
        return false;
    // A listing cached for another project does not count. An empty one counts as not yet arrived,
    // so the restore keeps waiting.
    return CloudWorkspaceFileCache::projectId() != CloudWorkspaceHelper::projectIdFromRoot(*root) ||
           CloudWorkspaceFileCache::filePaths().isEmpty();
}

void IdeOpenEditorFilesPersistence::onEditorStateReset()
{
    // Comes first because the write needs the project id and the viewports, which are cleared
    // below.
    persistOpenEditorFilesNow();
    _openFilesProjectId.reset();
    _pendingRestoreProjectId.reset();
    m_seenTabs.clear();
    m_seenSelection.reset();
    IdeEditorUndoStackHelper::instance().discardAll();
    IdeEditorViewportHelper::instance().discardAll();
}

void IdeOpenEditorFilesPersistence::onSessionDisposed()
{
    // Cleared before the write, which would return at once with the flag set. The project id is
    // left in place for it.
    _applyingOpenEditorFilesSnapshot = false;
    _pendingRestoreProjectId.reset();
    persistOpenEditorFilesNow();
}

} // namespace orvane
