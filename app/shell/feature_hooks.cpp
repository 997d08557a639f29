#include "app/shell/feature_hooks.h"

#include "app/account/account_hooks.h"
#include "app/account/account_profile_setup_helper.h"
#include "app/account/controller_account.h"
#include "app/ai/activity/ai_cursor_context_estimator.h"
#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/activity/ai_turn_rule_hooks.h"
#include "app/ai/composer/ai_composer_mention_pills.h"
#include "app/ai/composer/ai_composer_other_project_paths_helper.h"
#include "app/ai/composer/ai_composer_project_hooks.h"
#include "app/ai/composer/orvane_skill_content_loader.h"
#include "app/ai/composer/ai_project_coordinator.h"
#include "app/ai/composer/ai_custom_skill_helper.h"
#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"
#include "app/ai/markup/ai_confidential_asset_catalog.h"
#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/ai/markup/ai_conversation_summary_helper.h"
#include "app/ai/markup/ai_file_diff_workspace_hooks.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/runner/ai_assistant_agent_branch.h"
#include "app/ai/runner/ai_suggestion_confirm_helper.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/controller_debug.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/ide_cloud_auto_save_helper.h"
#include "app/ide/ide_project_view_hooks.h"
#include "app/platform/app_process_exit_helper.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/skill_path_rules.h"
#include "app/project/controller_dashboard.h"
#include "app/project/dashboard/dashboard_controller_hooks.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/project/machine/project_machine_presence_views.h"
#include "app/project/team/project_invitations_dialog.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/project/project_export_helper.h"
#include "app/platform/background_isolate_helper.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_collaboration.h"
#include "app/project/export/web_project_scaffold.h"
#include "app/project/project_composer_hooks.h"
#include "app/project/project_embedded_functions.h"
#include "app/project/project_hooks.h"
#include "app/project/project_workspace_helper.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/controller_network.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/shell/controller_app_update.h"
#include "app/support/controller_support.h"
#include "app/support/support_access_mode_dialog.h"
#include "app/toolchain/preview_lifecycle_helper.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ide/diff/code_diff_view_widget.h"
#include "app/ide/diff/media_preview_widget.h"
#include "app/project/version/cloud_sync_view_hooks.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/cursor_meta_generate_service.h"
#include "app/workspace/workspace_gateway_client.h"

namespace orvane {

namespace {

const std::optional<UserModel> &hookedSignedInUser() { return appContainer().read<ControllerAccount>().user(); }

ControllerNavigator::Hooks featureNavigatorHooks()
{
    ControllerNavigator::Hooks hooks;
    hooks.isUserBanned = [] {
        const std::optional<UserModel> &user = hookedSignedInUser();
        return user && user->isBanned;
    };
    hooks.needsProfileSetup = [] { return AccountProfileSetupHelper::needsProfileSetup(hookedSignedInUser()); };
    hooks.mayChooseSupportAccessMode = [] {
        const std::optional<UserModel> &user = hookedSignedInUser();
        const UserRole role = user ? user->userRole : UserRole::member;
        return role == UserRole::dev || role == UserRole::admin || role == UserRole::superAdmin;
    };
    hooks.setSupportAccessMode = [](SupportAccessMode mode) {
        appContainer().read<ControllerSupport>().setAccessMode(mode);
    };
    hooks.accessModePicker = [](QWidget *context) { return showSupportAccessModeDialog(context); };
    hooks.showDesignWorkbench = [] {
        appContainer().read<ControllerIdeSettings>().setWorkbenchSurface(WorkbenchSurface::design);
    };
    hooks.openProjectTypeId = []() -> std::optional<QString> {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        if (!project || project->typeId.trimmed().isEmpty())
            return std::nullopt;
        return project->typeId;
    };
    return hooks;
}

// Running cloud turns stay alive on the project machine; queued prompts are
// handed over.
QCoro::Task<void> handOverToProjectMachine()
{
    // Local and quick, and lost for good if the process ends first: the
    // debounced transcripts and the key-value boxes go to disk before the
    // hand-over, inside the same 2 s budget.
    co_await AiChatLocalTranscriptStore::instance().flushPending();
    (void)co_await GetStorageHelper::instance().flush();
    auto &assistant = appContainer().read<ControllerAiAssistant>();
    assistant.keepCloudTurnOnLocalStreamDrop();
    co_await assistant.publishPromptQueueHandoffForExit();
}

// The turn service reads the open project and tells the assistant about
// queue waits and opened agent branches.
CursorAgentHost featureCursorAgentHost()
{
    CursorAgentHost host;
    host.selectedProject = []() -> std::optional<CursorAgentHost::SelectedProject> {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        if (!project || project->uid.trimmed().isEmpty())
            return std::nullopt;
        return CursorAgentHost::SelectedProject{project->uid, project->typeId};
    };
    host.noteRunnerQueueState = [](const QString &reason) {
        appContainer().read<ControllerAiAssistant>().noteRunnerQueueState(reason);
    };
    host.clearRunnerWait = [] { appContainer().read<ControllerAiAssistant>().clearRunnerWait(); };
    host.isTurnCancelledForCloudStart = [] {
        return appContainer().read<ControllerAiAssistant>().isTurnCancelledForCloudStart();
    };
    host.orvaneSkillEnabled = [] { return appContainer().read<ControllerAiAssistant>().orvaneSkillEnabled; };
    host.noteAgentBranchOpened = &AiAssistantAgentBranch::noteAgentBranchOpened;
    return host;
}

AccountHooks featureAccountHooks()
{
    AccountHooks hooks;
    hooks.onPersonalCursorApiKeyUpdated = [] {
        appContainer().read<ControllerAiAssistant>().onPersonalCursorApiKeyUpdated();
    };
    hooks.reconcileSkillForAccount = [] { appContainer().read<ControllerAiAssistant>().reconcileSkillForAccount(); };
    hooks.hydrateIdeSettings = [] { return appContainer().read<ControllerIdeSettings>().hydrateFromServer(); };
    hooks.startUnreadBadgeWatches = [] {
        appContainer().read<ControllerSupport>().watchSupportUnreadBadge();
        appContainer().read<ControllerRoadmap>().watchFeedbackUnreadBadge();
    };
    hooks.cancelUserStreams = []() -> QCoro::Task<void> {
        appContainer().read<ControllerSupport>().cancelSupportUnreadBadgeWatch();
        appContainer().read<ControllerRoadmap>().cancelFeedbackUnreadBadgeWatch();
        appContainer().read<ControllerProjectCollaboration>().cancelStreams();
        co_return;
    };
    // The account deletion lists (and deletes) the dashboard's loaded projects.
    hooks.loadedProjects = [] {
        QList<AccountProjectRef> projects;
        for (const ProjectModel &project : appContainer().read<ControllerDashboard>().projects())
            projects.append({project.uid, project.name, project.localDiskPath});
        return projects;
    };
    hooks.deleteAllUserProjects = [](QMap<QString, DeleteAccountProjectCleanup> cleanups) {
        QHash<QString, DeleteAccountProjectCleanup> options;
        for (auto it = cleanups.cbegin(); it != cleanups.cend(); ++it)
            options.insert(it.key(), it.value());
        return appContainer().read<ControllerDashboard>().deleteAllUserProjects(options);
    };
    hooks.cancelDashboardSearch = [] { appContainer().read<ControllerDashboard>().cancelStream(); };
    return hooks;
}

// The conversation summary's model call through the workspace gateway; the
// credentials go no further than the call.
QCoro::Task<AiConversationSummaryMetaAnswer> summaryMetaGenerate(AiConversationSummaryMetaCall call)
{
    QCoro::Task<CursorMetaGenerateResult> generating = CursorMetaGenerateService::instance().generate(
        call.mode, call.modelId, call.projectRoot, call.instructions, call.modelParams, call.userMessage,
        call.credentials.apiKey, std::nullopt, call.credentials.runToken, call.timeLimitMs);
    const CursorMetaGenerateResult result = co_await std::move(generating);
    co_return AiConversationSummaryMetaAnswer{result.text, result.usage};
}

QCoro::Task<void> dashboardRunTaskProgress(std::function<QCoro::Task<void>()> task, QString title,
                                           std::function<QString()> successText, QString failureText)
{
    IdeTaskProgressHelper::Options<void> options;
    options.onSuccess = [successText](const bool &) { return successText ? successText() : QString(); };
    options.onError = [failureText](std::exception_ptr) { return failureText; };
    QCoro::Task<void> running = IdeTaskProgressHelper::run<void>(std::move(task), std::move(title), options);
    co_await std::move(running);
}

// The machine dialog answers with its plan; the opening flow goes on with the
// plan's id.
QCoro::Task<std::optional<ProjectMachineOpenResult>>
dashboardMachineOpenDialog(QWidget *context, ProjectModel project, bool canChangePlan,
                           std::function<QCoro::Task<std::optional<ProjectModel>>()> waitUntilReady)
{
    QCoro::Task<std::optional<ProjectMachineDialogChoice>> showing =
        showProjectMachineOpenDialog(canChangePlan, context, std::move(project), std::move(waitUntilReady));
    const std::optional<ProjectMachineDialogChoice> choice = co_await std::move(showing);
    if (!choice)
        co_return std::nullopt;
    co_return ProjectMachineOpenResult{choice->plan.id, choice->project, choice->replaceConfirmed};
}

// What the dashboard needs of the areas above it when a project goes away.
DashboardControllerHooks featureDashboardControllerHooks()
{
    DashboardControllerHooks hooks;
    hooks.resetEditorState = [] {
        if (const auto &reset = ProjectHooks::installed().resetEditorState)
            reset();
    };
    hooks.stopEditorPresenceSession = [] { return appContainer().read<ControllerProjectEditorPresence>().stopSession(); };
    hooks.runTaskProgress = &dashboardRunTaskProgress;
    hooks.updateTaskProgress = [](QString detail, double fraction, QString title) {
        IdeTaskProgressHelper::updateProgress(detail, fraction, title);
    };
    hooks.showProjectMachineOpenDialog = &dashboardMachineOpenDialog;
    hooks.clearSkillsForClosedProject = &OrvaneSkillProjectLoader::clearForClosedProject;
    hooks.stopWorkspaceChildProcesses = &PreviewLifecycleHelper::stopWorkspaceChildProcesses;
    return hooks;
}

std::optional<QString> dashboardAppIconOnWorker(const QStringList &folderAndType)
{
    return ProjectExportHelper::resolveAppIconPathInRoot(folderAndType.value(0), folderAndType.value(1));
}

// The app icon lookup walks a folder, so it runs on a worker.
QCoro::Task<std::optional<QString>> dashboardAppIconInRoot(QString root, QString typeId)
{
    const QStringList input{root, typeId};
    BackgroundRunOptions options;
    options.force = true;
    QCoro::Task<std::optional<QString>> looking =
        BackgroundIsolateHelper::instance().run(&dashboardAppIconOnWorker, input, options);
    const std::optional<QString> found = co_await std::move(looking);
    co_return found;
}

// What the dashboard screen shows of collaboration, support and feedback.
DashboardHooks featureDashboardHooks()
{
    DashboardHooks hooks;
    hooks.watchPendingInvitationBadge = [] {
        appContainer().read<ControllerProjectCollaboration>().watchPendingInvitationBadge();
    };
    hooks.hasPendingInvitation = [] {
        return appContainer().read<ControllerProjectCollaboration>().hasPendingInvitations();
    };
    hooks.cancelCollaborationStreams = [] { appContainer().read<ControllerProjectCollaboration>().cancelStreams(); };
    hooks.supportHasUnread = [] { return appContainer().read<ControllerSupport>().hasSupportUnread(); };
    hooks.feedbackHasUnread = [] { return appContainer().read<ControllerRoadmap>().hasFeedbackUnread(); };
    hooks.liveNotifiers = [] {
        return QList<ChangeNotifier *>{&appContainer().read<ControllerProjectCollaboration>(),
                                       &appContainer().read<ControllerSupport>(),
                                       &appContainer().read<ControllerRoadmap>()};
    };
    hooks.openInvitationsInbox = &showProjectInvitationsDialog;
    hooks.showIdeSettingsDialog = [](QWidget *context, std::optional<ProjectModel> project, bool openTeamAccess) {
        return showIdeSettingsDialog(context, std::move(project), false, openTeamAccess);
    };
    hooks.createMachinePresenceDot = [](const ProjectModel &project) -> QWidget * {
        return new ProjectMachinePresenceDot(project);
    };
    hooks.resolveAppIconPathInRoot = &dashboardAppIconInRoot;
    hooks.resolveAppIconPathForProject = &ProjectExportHelper::resolveAppIconPathForProject;
    return hooks;
}

// What the project area asks of the assistant and the editor surface.
ProjectHooks featureProjectHooks()
{
    ProjectHooks hooks;
    hooks.armOpenDefaultChatOnFirstEntry = [](const QString &projectId) {
        appContainer().read<ControllerAiAssistant>().armOpenDefaultChatOnFirstEntry(projectId);
    };
    hooks.orvaneSkillEnabled = [] { return appContainer().read<ControllerAiAssistant>().orvaneSkillEnabled; };
    hooks.isDebugRunning = [] { return appContainer().read<ControllerDebug>().isRunning(); };
    hooks.watchSelectedProjectMembership = [](const QString &projectId) {
        appContainer().read<ControllerProjectCollaboration>().watchSelectedProjectMembership(projectId);
    };
    hooks.stopProjectMembershipWatch = [] {
        appContainer().read<ControllerProjectCollaboration>()._stopProjectMembershipWatch();
    };
    return hooks;
}

} // namespace

void FeatureHooks::install()
{
    AccountHooks::installed() = featureAccountHooks();
    ControllerNavigator::setHooks(featureNavigatorHooks());
    ControllerNetwork::setSelfUpdateBusyCheck([] {
        const AppUpdatePhase phase = appContainer().read<ControllerAppUpdate>().phase();
        return phase != AppUpdatePhase::idle && phase != AppUpdatePhase::failed;
    });
    AppProcessExitHelper::setHandOver(&handOverToProjectMachine);
    AiStreamHandler::installAgentStopRules({&AiCursorDeliveryHelper::isAgentProcessDeath,
                                            &AiCursorDeliveryHelper::userMessageFor});
    CursorAgentService::instance().host() = featureCursorAgentHost();
    AiComposerProjectHooks::install(projectComposerHooks());
    AiTurnRuleHooks::install({&AiSuggestionConfirmHelper::isBareConfirmation,
                              &AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion});
    AiConversationSummaryHelper::setMetaGenerate(&summaryMetaGenerate);
    // The context estimate counts with the calibrated estimator of the model
    // the chat is bound to, like the context window does.
    AiCursorContextEstimator::setTokenCounter(
        [](const QString &text) { return ConversationContextHelper::instance().estimateTokens(text); });
    ProjectHooks::installed() = featureProjectHooks();
    DashboardControllerHooks::installed() = featureDashboardControllerHooks();
    DashboardHooks::installed() = featureDashboardHooks();
    ProjectEmbeddedFunctions::install();
    WebProjectScaffold::installEmbeddedSeed();
    CloudSyncViewHooks::installed().createDiffView = [](const QString &path,
                                                        const CloudPushFileDiffResult &result) -> QWidget * {
        return new CodeDiffViewWidget(path, result.diff.lines);
    };
    CloudSyncViewHooks::installed().createMediaPreview = [](const QString &path,
                                                            const std::optional<QString> &root) -> QWidget * {
        return new MediaPreviewWidget(path, root, CodeDiffPalette().background);
    };
    IdeProjectViewHooks::install();
    SkillPathRules::install({&OrvaneCursorSkillSyncHelper::isOrvaneLeakPath,
                             &AiConfidentialAssetCatalog::isConfidentialPath,
                             &OrvaneCursorSkillSyncHelper::_isOrvaneLeakText});
    AiCustomSkillHelper::setCloudWorkspace(
        {&CloudWorkspaceFileCache::filePaths,
         [](const QString &root, const QString &path) { return ProjectWorkspaceHelper::readFileSync(root, path); },
         [](QString root, QString path) { return ProjectWorkspaceHelper::deletePath(std::move(root), std::move(path)); }});
    OrvaneDashboardSubviewToolbar::setOpenProjectSource(
        {[]() -> std::optional<QString> {
             const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
             return project ? std::optional<QString>(project->name) : std::nullopt;
         },
         []() -> ChangeNotifier * { return &appContainer().read<ControllerProject>(); }});
    AiProjectCoordinator::install({&IdeCloudAutoSaveHelper::isEnabled, {}});
    AiComposerOtherProjectPathsHelper::setCloudCache({&CloudWorkspaceFileCache::filePaths, &CloudWorkspaceFileCache::projectId});
    AiComposerMentionPills::setViewerOpener([](QWidget *context, const ChatAttachmentPreviewSource &source) {
        spawn(ChatAttachmentImageViewerWidget::show(context, source), QStringLiteral("ChatAttachmentImageViewerWidget.show"));
    });
    AiFileDiffWorkspaceHooks::install(
        {[](const QString &root, const QString &path) { return ProjectWorkspaceHelper::readFileSync(root, path); },
         [](const QString &root, const QString &path) {
             return ProjectWorkspaceHelper::projectRelativeFileExists(root, path);
         },
         [](const QString &path, const std::optional<QString> &root) {
             return ProjectWorkspaceHelper::resolveProjectRelativePath(path, root);
         }});
    GitDiffBaselineHelper::instance().setHeadReader([](QString projectId, QString path) {
        return WorkspaceGatewayClient::instance().gitShow(std::move(projectId), QStringLiteral("HEAD"), std::move(path));
    });
}

} // namespace orvane
