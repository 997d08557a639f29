#include "app/ide/workbench/project_editor_page_lifecycle.h"

#include "app/ai/composer/orvane_skill_content_loader.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "app/ide/session/ide_session_disk_watch.h"
#include "app/ide/session/ide_unsaved_edit_stash.h"
#include "app/ide/workbench/ide_concurrent_save_flush.h"
#include "app/ide/workbench/ide_exit_steps.h"
#include "app/platform/controller_navigator.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/toolchain/preview_lifecycle_helper.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QPointer>
#include <QWidget>

namespace orvane {
namespace {

ControllerAiAssistant &pageStepsAssistant() { return appContainer().read<ControllerAiAssistant>(); }

QCoro::Task<void> pageStepsStopLock()
{
    appContainer().read<ControllerProjectEditorLock>().stopSession();
    co_return;
}

} // namespace

ProjectEditorPageLifecycle::Steps ProjectEditorPageLifecycle::appSteps(QWidget *page)
{
    const QPointer<QWidget> context(page);
    Steps steps;
    steps.selectedProjectId = []() -> std::optional<QString> {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        return project ? std::optional<QString>(project->uid) : std::nullopt;
    };
    steps.popView = [context] {
        if (context)
            appContainer().read<ControllerNavigator>().popView(context.data());
    };
    steps.goToDashboardView = [context] {
        if (context)
            appContainer().read<ControllerNavigator>().goToDashboardView(context.data());
    };
    steps.clearProject = [] { appContainer().read<ControllerProject>().clearProject(); };
    steps.flushPendingDiskSaves = [] { return IdeConcurrentSaveFlush::flushAll(appContainer().read<ControllerIdeSession>()); };
    steps.persistOpenEditorFiles = [] {
        if (IdeOpenEditorFilesPersistence *tabs = appContainer().read<ControllerIdeSession>().tabPersistence())
            tabs->persistOpenEditorFilesNow();
    };
    steps.refreshFromDisk = [] {
        if (IdeSessionDiskWatch *watch = appContainer().read<ControllerIdeSession>().diskWatch())
            spawn(watch->refreshFromDisk(), QStringLiteral("IdeSessionDiskWatch.refreshFromDisk"));
    };
    steps.resetEditorState = [] { appContainer().read<ControllerIdeSession>().resetEditorState(); };
    steps.stashUnsavedEdits = [] {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        if (project)
            IdeUnsavedEditStash::stash(appContainer().read<ControllerIdeSession>(), project->uid);
    };
    steps.keepCloudTurnOnLocalStreamDrop = [] { pageStepsAssistant().keepCloudTurnOnLocalStreamDrop(); };
    steps.noteAppNotInFront = [] { pageStepsAssistant().noteAppNotInFront(); };
    steps.onAppLifecyclePaused = [] { pageStepsAssistant().onAppLifecyclePaused(); };
    steps.onAppLifecycleResumed = [] { pageStepsAssistant().onAppLifecycleResumed(); };
    steps.publishPromptQueueHandoffForExit = [] { return pageStepsAssistant().publishPromptQueueHandoffForExit(); };
    steps.flushInFlightTranscriptsForExit = [] {
        return pageStepsAssistant().turnRunner().flushInFlightTranscriptsForExit();
    };
    steps.detachForegroundKeepBackgroundTurns = [] { pageStepsAssistant().detachForegroundKeepBackgroundTurns(); };
    steps.noteAppForeground = [](bool foreground) { WorkspaceGatewayClient::instance().noteAppForeground(foreground); };
    steps.onWindowFocusGained = [] { pageStepsAssistant().onWindowFocusGained(); };
    steps.stopPresenceHeartbeat = [] { appContainer().read<ControllerProjectEditorPresence>().onAppLifecyclePaused(); };
    steps.resumePresence = [] {
        spawn(appContainer().read<ControllerProjectEditorPresence>().onAppLifecycleResumed(),
              QStringLiteral("ControllerProjectEditorPresence.onAppLifecycleResumed"));
    };
    steps.stopEditorLockSession = [] { return pageStepsStopLock(); };
    steps.stopPresenceSession = [] { return appContainer().read<ControllerProjectEditorPresence>().stopSession(); };
    steps.stopWorkspaceChildProcesses = [] { return PreviewLifecycleHelper::stopWorkspaceChildProcesses(); };
    steps.resetCursorWorkspace = [] { appContainer().read<ControllerCursorWorkspace>().reset(); };
    steps.clearProjectSkills = [] { OrvaneSkillProjectLoader::clearForClosedProject(); };
    steps.dismissTaskProgress = [] { IdeTaskProgressHelper::dismissSafely(); };
    steps.nextFrame = [] { return IdeExitSteps::nextFrame(); };
    steps.attachCursorWorkspace = [](std::optional<QString> root) {
        appContainer().read<ControllerCursorWorkspace>().attachProject(root.value_or(QString()), false);
    };
    steps.assistantBusyWithTurn = [] {
        ControllerAiAssistant &assistant = pageStepsAssistant();
        return assistant.hasPendingVisibleProjectTurnWork() || assistant.isStreaming();
    };
    steps.reloadDiskFileModels = [] {
        spawn(pageStepsAssistant().reloadDiskFileModels(), QStringLiteral("ControllerAiAssistant.reloadDiskFileModels"));
    };
    return steps;
}

} // namespace orvane
