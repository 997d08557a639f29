/*
 * Keeps the explorer's expanded folders and the panel layout, and provides the steps for throwing
 * unsaved work away. Expanded folders are one set of normalized paths in which the project root
 * has an id of its own. A discard first stops the waiting saves, then drops the edits and reloads
 * the open tabs, so that no late write can bring the old text back.
 */
#include "app/ide/session/controller_ide_session.h"

#include "app/ide/session/ide_editor_undo_stack_helper.h"

namespace orvane {

const QString ControllerIdeSession::projectRootFolderId = QStringLiteral("__project_root__");

void ControllerIdeSession::toggleFolder(const QString &folder)
{
    const QString key = normalizePath(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!m_expandedExplorerFolders.contains(key)) {
        m_expandedExplorerFolders.insert(key);
        return;
    }
    // Collapsing the root forgets each expanded folder, so reopening it shows the top level alone.
    if (key == projectRootFolderId) {
        m_expandedExplorerFolders.clear();
        return;
    }
    m_expandedExplorerFolders.remove(key);
    // The trailing slash limits this to real descendants: collapsing "lib" also removes "lib/src"
    // but leaves "library" expanded.
    const QString below = key + QLatin1Char('/');
    m_expandedExplorerFolders.removeIf([&below](const QString &member) { return member.startsWith(below); });
}

void ControllerIdeSession::setFolderExpanded(const QString &folder)
{
    m_expandedExplorerFolders.insert(normalizePath(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    notifyListeners();
}

void ControllerIdeSession::collapseAllFolders()
{
    // The root's own id stays in the set, so the top level remains visible.
    m_expandedExplorerFolders = QSet<QString>{projectRootFolderId};
    notifyListeners();
}

void ControllerIdeSession::expandAllFolders(const QStringList &folders)
{
    QSet<QString> expanded{projectRootFolderId};
    for (const QString &folder : folders)
        expanded.insert(normalizePath(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    m_expandedExplorerFolders = expanded;
    notifyListeners();
}

void ControllerIdeSession::toggleExplorerPanelCollapsed()
{
    m_explorerCollapsed = !m_explorerCollapsed;
    notifyListeners();
}

void ControllerIdeSession::toggleAiPanelCollapsed()
{
    m_aiPanelCollapsed = !m_aiPanelCollapsed;
    notifyListeners();
}

void ControllerIdeSession::storePreCollapseExplorerWidth(double width)
{
    // A width of zero or less comes from a panel with no size, and keeping it would leave nothing
    // to restore to.
    if (width > 0)
        m_explorerRestoreWidth = width;
}

void ControllerIdeSession::storePreCollapseAiPanelWidth(double width)
{
    if (width > 0)
        m_aiPanelRestoreWidth = width;
}

void ControllerIdeSession::clearAllDiffReviews()
{
    if (m_openDiffReviews.isEmpty())
        return;
    m_openDiffReviews.clear();
    notifyListeners();
}

// Timers go first so that none fires for an edit already dropped. Listeners are not notified; the
// caller does that once its own changes are done.
void ControllerIdeSession::dropPendingEditorWrites()
{
    cancelDebouncedDiskSaves();
    m_pendingDiskWriters.clear();
    m_dirtyPaths.clear();
    m_editedContent.clear();
}

void ControllerIdeSession::discardUnsavedEditsAndRefreshFromDisk()
{
    dropPendingEditorWrites();
    IdeEditorUndoStackHelper::instance().discardAll();
    // reloadPathsFromDisk closes a review only where a baseline is stored, so the remaining ones
    // are cleared here. The reload then notifies.
    m_openDiffReviews.clear();
    reloadPathsFromDisk(m_openFilePaths);
}

QCoro::Task<void> ControllerIdeSession::cancelPendingDiskSavesForDiscard(std::optional<QStringList> paths)
{
    // Makes a prefetchCloudFile read that is still running drop its result.
    ++m_reloadGeneration;
    if (!paths) {
        cancelDebouncedDiskSaves();
    } else {
        for (const QString &path : std::as_const(*paths)) {
            const QString key = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (auto timer = m_diskSaveTimers.find(key); timer != m_diskSaveTimers.end()) {
                timer->cancel();
                m_diskSaveTimers.erase(timer);
            }
        }
    }
    // A copy is needed, since writeWithWriter removes entries from the member list while this loop
    // is suspended.
    const QList<std::shared_ptr<detail::SharedOutcome<void>>> running = m_inFlightDiskWrites;
    for (const auto &outcome : running) {
        // The discard that follows replaces whatever these wrote.
        try {
            detail::SharedOutcomeAwaiter<void> awaiter(outcome);
            co_await awaiter;
        } catch (...) {
        }
    }
}

} // namespace orvane
