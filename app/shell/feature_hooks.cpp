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
#include "app/ai/composer/ai_project_coordinator.h"
#include "app/ai/composer/ai_custom_skill_helper.h"
#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"
#include "app/ai/markup/ai_confidential_asset_catalog.h"
#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/ai/markup/ai_conversation_summary_helper.h"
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
#include "app/project/controller_project.h"
#include "app/project/controller_project_collaboration.h"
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
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/cursor_meta_generate_service.h"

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
    ProjectEmbeddedFunctions::install();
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
}

} // namespace orvane
