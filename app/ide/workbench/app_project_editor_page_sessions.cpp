/*
 * Gives the editor page one place to save, pause, resume and tear down what belongs to the open
 * project, by forwarding each call to the controller or static helper that does the work. Some
 * calls return a task that ends with the work; others spawn it and return at once. Tab persistence
 * and the disk watch are optional parts of the session, and calls for them are skipped while they
 * are null.
 */
#include "app/ide/workbench/app_project_editor_page_sessions.h"

#include "app/ai/composer/orvane_skill_content_loader.h"
#include "app/core/spawn.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "app/ide/session/ide_session_disk_watch.h"
#include "app/ide/session/ide_unsaved_edit_stash.h"
#include "app/ide/workbench/ide_concurrent_save_flush.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/toolchain/preview_lifecycle_helper.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "app/workspace/workspace_gateway_client.h"

namespace orvane {

AppProjectEditorPageSessions::AppProjectEditorPageSessions(Controllers controllers) : m_c(controllers) {}

QCoro::Task<void> AppProjectEditorPageSessions::flushPendingDiskSaves()
{
    QCoro::Task<void> flushing = IdeConcurrentSaveFlush::flushAll(m_c.session);
    co_await std::move(flushing);
}

void AppProjectEditorPageSessions::persistOpenEditorFiles()
{
    if (IdeOpenEditorFilesPersistence *tabs = m_c.session.tabPersistence())
        tabs->persistOpenEditorFilesNow();
}

void AppProjectEditorPageSessions::refreshFromDisk()
{
    // Without a watch there is nothing to refresh. The spawned refresh may still be running when
    // this returns.
    if (IdeSessionDiskWatch *watch = m_c.session.diskWatch())
        spawn(watch->refreshFromDisk(), QStringLiteral("IdeSessionDiskWatch.refreshFromDisk"));
}

void AppProjectEditorPageSessions::resetEditorState() { m_c.session.resetEditorState(); }

void AppProjectEditorPageSessions::stashUnsavedEdits()
{
    // The stash is made under the selected project's uid, so this must run before the selection is
    // cleared; with no project nothing is stashed.
    const std::optional<ProjectModel> &project = m_c.project.project();
    if (project)
        IdeUnsavedEditStash::stash(m_c.session, project->uid);
}

// This pauses presence through the lifecycle call that resumePresence() answers;
// stopPresenceSession() is the one that ends the session.
void AppProjectEditorPageSessions::stopPresenceHeartbeat() { m_c.presence.onAppLifecyclePaused(); }

void AppProjectEditorPageSessions::resumePresence()
{
    spawn(m_c.presence.onAppLifecycleResumed(), QStringLiteral("ControllerProjectEditorPresence.onAppLifecycleResumed"));
}

QCoro::Task<void> AppProjectEditorPageSessions::stopEditorLockSession()
{
    // The stop is a plain call, done by the time the caller gets the task.
    m_c.lock.stopSession();
    co_return;
}

QCoro::Task<void> AppProjectEditorPageSessions::stopPresenceSession()
{
    QCoro::Task<void> stopping = m_c.presence.stopSession();
    co_await std::move(stopping);
}

QCoro::Task<void> AppProjectEditorPageSessions::stopWorkspaceChildProcesses()
{
    QCoro::Task<void> stopping = PreviewLifecycleHelper::stopWorkspaceChildProcesses();
    co_await std::move(stopping);
}

void AppProjectEditorPageSessions::resetCursorWorkspace() { m_c.agentWorkspace.reset(); }

void AppProjectEditorPageSessions::clearProjectSkills() { OrvaneSkillProjectLoader::clearForClosedProject(); }

void AppProjectEditorPageSessions::attachCursorWorkspace(std::optional<QString> root)
{
    // A missing root goes on as a null string, so the workspace controller is called in either
    // case.
    m_c.agentWorkspace.attachProject(root.value_or(QString()), false);
}

void AppProjectEditorPageSessions::noteAppForeground(bool foreground) { m_c.gateway.noteAppForeground(foreground); }

} // namespace orvane
