/*
 * Connects the program's areas to one another at start-up. FeatureHooks::install() registers ports
 * in the app container and fills hook bundles with callbacks, through which an area reaches
 * controllers that live elsewhere. Those callbacks look their controller up when they are called,
 * so they follow the current state. wiredSlots() lists what should be filled; install() logs the
 * gaps and slotStates() hands out the same list. A new port therefore needs an entry in install(),
 * in wiredSlots() and in clearPortsForTest(). On exit, the hand-over callback flushes transcripts
 * and passes queued prompts on.
 */
#include "app/shell/feature_hooks.h"

#include "app/account/account_hooks.h"
#include "app/account/account_profile_setup_helper.h"
#include "app/account/controller_account.h"
#include "app/ai/composer/composer_skill_assets.h"
#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/activity/ai_turn_rule_hooks.h"
#include "app/ai/composer/ai_composer_mention_pills.h"
#include "app/ai/composer/ai_project_coordinator.h"
#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"
#include "app/ai/markup/ai_confidential_asset_catalog.h"
#include "app/ai/composer_bar/ai_chat_video_keyframe_extractor.h"
#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/ai/markup/ai_conversation_summary_helper.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/controller/ai_agent_branches.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/runner/ai_suggestion_confirm_helper.h"
#include "app/billing/ai_turn_ledger_functions.h"
#include "app/core/app_container.h"
#include "app/design/ai_design_craft_helper.h"
#include "app/design/figma_oauth_helper.h"
#include "app/project/files/project_explorer_services.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/firebase/connect/firebase_project_setup_progress_gate.h"
#include "app/firebase/integrations/integration_vault_embedded_functions.h"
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
#include "app/project/machine/project_machine_presence_views.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/ide/ide_task_progress.h"
#include "app/project/project_export_helper.h"
#include "app/platform/background_isolate_helper.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/controller_project_collaboration.h"
#include "app/project/export/web_project_scaffold.h"
#include "app/project/project_view_hooks.h"
#include "app/sales/user_admin_embedded_functions.h"
#include "app/project/project_workspace_files.h"
#include "app/project/project_embedded_functions.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/controller_network.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/shell/controller_app_update.h"
#include "app/shell/feature_ide_session_feed.h"
#include "app/shell/feature_project_ports.h"
#include "app/shell/feature_toolchain_ports.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/support/controller_support.h"
#include "app/support/support_access_mode_dialog.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ai/blocks/code_diff_view_widget.h"
#include "app/ai/blocks/media_preview_widget.h"
#include "app/project/version/cloud_sync_view_hooks.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/embedded_workspace_git.h"
#include "app/workspace/cursor_meta_generate_service.h"
#include "app/workspace/workspace_gateway_client.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/buy_storage_bundles_dialog_widget.h"

namespace orvane {

namespace {

// Empty while nobody is signed in, so callers test it before use. They read the reference within
// their own call and do not store it.
const std::optional<UserModel> &hookedSignedInUser() { return appContainer().read<ControllerAccount>().user(); }

// None of these lambdas captures anything. Each asks the container anew, so the answers follow
// sign-in, sign-out and a change of project without another install.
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
        // Without a signed-in user the role counts as member, which gives false. The choice is
        // open to dev, admin and superAdmin.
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
        // A type of nothing but spaces counts as none. Trimming serves the test alone: the type is
        // returned exactly as the project holds it.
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
    auto &assistant = appContainer().read<ControllerAiAssistant>();
    // Set before the first co_await, so the assistant already knows it when local streams drop
    // during the steps below.
    assistant.keepCloudTurnOnLocalStreamDrop();
    // The replies first: the hand-off and the transcript flush below write
    // what they leave.
    QCoro::Task<void> checkpoints = FeatureHooks::flushAssistantTranscriptsForExit();
    // The flush has its own time limit and logs its failures instead of throwing them, so a stuck
    // or failing transcript does not keep the later steps from running.
    co_await std::move(checkpoints);
    // The hand-off waits on the network while the debounced transcripts and
    // the key-value boxes go to disk (local, and lost for good if the process
    // ends first): both share the same 2 s budget instead of one after the
    // other.
    QCoro::Task<void> handingOff = assistant.publishPromptQueueHandoffForExit();
    // A QCoro task starts running when it is created, so the hand-off is already under way while
    // this line and the next wait for the disk. Awaiting handingOff before them would put the two
    // waits one after the other.
    co_await AiChatLocalTranscriptStore::instance().flushPending();
    (void)co_await GetStorageHelper::instance().flush();
    co_await std::move(handingOff);
}

// The turn service reads the open project and tells the assistant about
// queue waits and opened agent branches.
CursorAgentHost featureCursorAgentHost()
{
    CursorAgentHost host;
    host.selectedProject = []() -> std::optional<CursorAgentHost::SelectedProject> {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        // A project without a usable uid is reported as no selection, so the turn service never
        // receives a blank project id from here.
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
    host.orvaneSkillEnabled = [] { return appContainer().read<ControllerAiAssistant>().orvaneSkillEnabled(); };
    host.noteAgentBranchOpened = [](const QString &chatId, const QString &projectId) {
        AiAgentBranches &branches = appContainer().read<ControllerAiAssistant>().turnRunner().units().agentBranches;
        branches.noteAgentBranchOpened(chatId, projectId);
    };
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
    // Starts two watches that cancelUserStreams below ends. A watch added here needs its cancel
    // there, or it would outlive the user it was started for.
    hooks.startUnreadBadgeWatches = [] {
        appContainer().read<ControllerSupport>().watchSupportUnreadBadge();
        appContainer().read<ControllerRoadmap>().watchFeedbackUnreadBadge();
    };
    // The return type has to be written out: co_return makes this lambda a coroutine, and a
    // coroutine cannot have its return type deduced. The cancels themselves are synchronous, so
    // the task is finished by the time the caller receives it.
    hooks.cancelUserStreams = []() -> QCoro::Task<void> {
        appContainer().read<ControllerSupport>().cancelSupportUnreadBadgeWatch();
        appContainer().read<ControllerRoadmap>().cancelFeedbackUnreadBadgeWatch();
        appContainer().read<ControllerProjectCollaboration>().cancelStreams();
        co_return;
    };
    // The account deletion lists (and deletes) the dashboard's loaded projects.
    hooks.loadedProjects = [] {
        // Reduces each loaded project to its uid, name and local path. Projects the dashboard has
        // not loaded do not appear, and with none loaded the list is empty.
        QList<AccountProjectRef> projects;
        for (const ProjectModel &project : appContainer().read<ControllerDashboard>().projects())
            projects.append({project.uid, project.name, project.localDiskPath});
        return projects;
    };
    hooks.deleteAllUserProjects = [](QMap<QString, DeleteAccountProjectCleanup> cleanups) {
        // The account side passes a QMap and the dashboard takes a QHash, so the entries are
        // copied over under the same keys. A QMap holds a key once, so no insert replaces another;
        // only the sorted order is lost.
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
    // Nothing is caught here: an exception from the model call passes through this co_await to
    // whoever awaits the summary. On success the text and the usage are handed on.
    const CursorMetaGenerateResult result = co_await std::move(generating);
    co_return AiConversationSummaryMetaAnswer{result.text, result.usage};
}

// What the dashboard needs of the areas above it when a project goes away.
DashboardControllerHooks featureDashboardControllerHooks()
{
    DashboardControllerHooks hooks;
    // The abort hands back the assistant's own task, so the caller can wait until the turn has
    // really ended. The two other task hooks below wrap synchronous calls and are finished as soon
    // as they return.
    hooks.abortActiveTurnForWorkspaceLeave = [](QString projectId) -> QCoro::Task<void> {
        return appContainer().read<ControllerAiAssistant>().abortActiveTurnForWorkspaceLeave(std::move(projectId));
    };
    hooks.discardParkedProject = [](QString projectId) {
        appContainer().read<ControllerAiAssistant>().discardParkedProject(projectId);
    };
    hooks.stopEditorLockSession = []() -> QCoro::Task<void> {
        appContainer().read<ControllerProjectEditorLock>().stopSession();
        co_return;
    };
    hooks.detachForegroundKeepBackgroundTurns = []() -> QCoro::Task<void> {
        appContainer().read<ControllerAiAssistant>().detachForegroundKeepBackgroundTurns();
        co_return;
    };
    return hooks;
}

// Takes its whole input as one list, folder first and type id second, the order in which
// dashboardAppIconInRoot() packs it. value() yields an empty string for a missing entry instead of
// reading past the end. It runs on a worker, so it works from its argument alone and leaves the
// controllers untouched.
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
    // The walk happens elsewhere and this coroutine is suspended meanwhile, so the calling thread
    // stays free. An empty result means that no icon was found.
    const std::optional<QString> found = co_await std::move(looking);
    co_return found;
}

// What the dashboard screen shows of support, feedback and the IDE.
DashboardHooks featureDashboardHooks()
{
    DashboardHooks hooks;
    hooks.busyAgentCountForProject = [](const QString &projectId) {
        return appContainer().read<ControllerAiAssistant>().busyAgentCountForProject(projectId);
    };
    hooks.supportHasUnread = [] { return appContainer().read<ControllerSupport>().hasSupportUnread(); };
    hooks.feedbackHasUnread = [] { return appContainer().read<ControllerRoadmap>().hasFeedbackUnread(); };
    // Holds the controllers behind the busy count and the unread marks above, plus the
    // collaboration controller. A hook that reads another controller needs it in this list too if
    // its changes are to be followed. The pointers are for listening: the receiver does not own
    // them.
    hooks.liveNotifiers = [] {
        return QList<ChangeNotifier *>{&appContainer().read<ControllerAiAssistant>(),
                                       &appContainer().read<ControllerProjectCollaboration>(),
                                       &appContainer().read<ControllerSupport>(),
                                       &appContainer().read<ControllerRoadmap>()};
    };
    hooks.showIdeSettingsDialog = [](QWidget *context, std::optional<ProjectModel> project, bool openTeamAccess) {
        return showIdeSettingsDialog(context, std::move(project), false, openTeamAccess);
    };
    hooks.createMachinePresenceDot = [](const ProjectModel &project) -> QWidget * {
        // Created without a parent, so the caller has to give it one or delete it.
        return new ProjectMachinePresenceDot(project);
    };
    hooks.resolveAppIconPathInRoot = &dashboardAppIconInRoot;
    hooks.resolveAppIconPathForProject = &ProjectExportHelper::resolveAppIconPathForProject;
    return hooks;
}

// What the version views ask of the editor session, the editor surface,
// Firebase setup, hosting and billing: only the diff views are there yet.
// The assistant's file list follows what the explorer creates, moves and
// deletes.
void installExplorerAssistantHooks()
{
    // Writes into the installed bundle in place instead of replacing it, so slots not named here
    // keep what they hold.
    ProjectExplorerServices &explorer = ProjectExplorerServices::installed();
    explorer.registerNewFileLocal = [](const QString &text, const QString &path) {
        appContainer().read<ControllerAiAssistant>().projectFiles().registerNewFileLocal(text, path);
    };
    // The new path comes first, in the hook and in the call alike. Both are strings, so swapping
    // them would still compile and rename the wrong way round.
    explorer.renameFileLocal = [](const QString &newPath, const QString &oldPath) {
        appContainer().read<ControllerAiAssistant>().projectFiles().renameFileLocal(newPath, oldPath);
    };
    explorer.deleteFileLocal = [](const QString &path) {
        appContainer().read<ControllerAiAssistant>().projectFiles().deleteFileLocal(path);
    };
    explorer.addExplorerTargetToPrompt = [](ProjectExplorerTargetKind kind, const QString &path) {
        appContainer().read<ControllerAiAssistant>().addExplorerTargetToPrompt(kind, path);
    };
}

// Fills the version views' hooks and connects two controllers to their notifications. Each
// connection is paired with a static baseline, the last announced write count or byte count, which
// turns a general "something changed" signal into a specific one. The session and hosting
// controllers are read right here, so both must be available when this runs.
void installCloudSyncViewHooks()
{
    CloudSyncViewHooks &hooks = CloudSyncViewHooks::installed();
    hooks.unsavedPaths = [] {
        QStringList paths = appContainer().read<ControllerIdeSession>().dirtyPaths().values();
        // Sorted so that the same unsaved paths give the same list each time.
        paths.sort();
        return paths;
    };
    hooks.localWriteCounter = [] { return appContainer().read<ControllerIdeSession>().localWriteCount(); };
    hooks.editedContentForPath = [](const QString &path) {
        return appContainer().read<ControllerIdeSession>().editedContentForPath(path);
    };
    hooks.resolveEditorRelativePath = [](const QString &path) {
        return appContainer().read<ControllerIdeSession>().resolveEditorRelativePath(path);
    };
    // The version views show the unsaved edits: they read again when the
    // session changes. Installed again, the older connection goes first.
    static QMetaObject::Connection sessionChanges;
    // On the first install the connection is still empty and this does nothing. On a later one it
    // keeps a single connection alive; otherwise each change would be announced twice.
    QObject::disconnect(sessionChanges);
    // The chip asks for a status after local writes; the session announces
    // them with its (debounced) change, so the count is compared there.
    static qint64 announcedLocalWrites = -1;
    // A separate assignment, because a static's initialiser runs once while this has to run on
    // each install. Writes made before the install count as already announced.
    announcedLocalWrites = appContainer().read<ControllerIdeSession>().localWriteCount();
    // The lambda captures nothing, since it can use the static baseline directly. That also keeps
    // it valid after this function has returned.
    sessionChanges = QObject::connect(&appContainer().read<ControllerIdeSession>(), &ChangeNotifier::changed, [] {
        CloudSyncViewHooks::notifyChanged();
        const qint64 writes = appContainer().read<ControllerIdeSession>().localWriteCount();
        // With a baseline of 3, a change that still counts 3 refreshes the views only. A change
        // that counts 5 also announces a local write, once for both writes. Testing for inequality
        // also catches a count that went down.
        if (writes != announcedLocalWrites) {
            announcedLocalWrites = writes;
            CloudSyncViewHooks::notifyLocalWrite();
        }
    });
    hooks.firebaseSetupActive = [](const QString &projectId) { return FirebaseProjectSetupProgressGate::isActive(projectId); };
    // The save dialog's meter shows the account's version storage as the
    // hosting status last reported it (0 until a status was read).
    hooks.usedGitBytes = [] { return appContainer().read<ControllerHosting>().accountStorage().usedGitBytes; };
    static QMetaObject::Connection hostingChanges;
    QObject::disconnect(hostingChanges);
    static qint64 announcedGitBytes = 0;
    // Reads through the hook filled just above, so this has to stay after that assignment.
    announcedGitBytes = hooks.usedGitBytes();
    hostingChanges = QObject::connect(&appContainer().read<ControllerHosting>(), &ChangeNotifier::changed, [] {
        const qint64 used = appContainer().read<ControllerHosting>().accountStorage().usedGitBytes;
        // The hosting controller may notify for other reasons, so an unchanged byte count ends
        // here. Going from 500 to 700 bytes notifies once, and the next signal with 700 is silent.
        if (used == announcedGitBytes)
            return;
        announcedGitBytes = used;
        CloudSyncViewHooks::notifyChanged();
    });
    hooks.openBuyStorage = [](QWidget *context, const ProjectModel &project, qint64 usedBytes) {
        // The dialog runs as a spawned task that can outlast the widget it was opened from. The
        // QPointer turns null when that widget is destroyed, where a plain pointer would dangle.
        spawn(showBuyStorageBundlesDialog(QPointer<QWidget>(context), StorageBundleKind::versionControl, project,
                                          usedBytes),
              "CloudSync.openBuyStorage");
    };
    // This view and the media preview below are created without a parent; the caller takes them
    // over.
    hooks.createDiffView = [](const QString &path, const CloudPushFileDiffResult &result) -> QWidget * {
        return new CodeDiffViewWidget(path, result.diff.lines);
    };
    hooks.createMediaPreview = [](const QString &path, const std::optional<QString> &root) -> QWidget * {
        return new MediaPreviewWidget(path, root, CodeDiffPalette().background);
    };
}

// Every port the start-up registers, every slot of the bundles it fills
// (named by each bundle's own declaration) and the single hooks it sets,
// with whether each holds something now.
QList<SlotState> wiredSlots()
{
    // The names are the ones install() logs, and the filled flags are read at the time of the
    // call. A registration that is not listed here can be forgotten without any message.
    const AppContainer &container = appContainer();
    QList<SlotState> wired{
        {QString::fromLatin1(TaskProgress::portName), container.hasPort<TaskProgress>()},
        {QString::fromLatin1(ProjectFiles::portName), container.hasPort<ProjectFiles>()},
        {QString::fromLatin1(ProjectAssistant::portName), container.hasPort<ProjectAssistant>()},
        {QString::fromLatin1(ProjectEditorSession::portName), container.hasPort<ProjectEditorSession>()},
        {QString::fromLatin1(ProjectDebugSession::portName), container.hasPort<ProjectDebugSession>()},
        {QString::fromLatin1(AiTurnRunnerFactory::portName), container.hasPort<AiTurnRunnerFactory>()},
        {QString::fromLatin1(ChatFilePicker::portName), container.hasPort<ChatFilePicker>()},
        {QString::fromLatin1(AiIdePort::portName), container.hasPort<AiIdePort>()},
        // The toolchain's and the integrations' ports.
        {QString::fromLatin1(ToolchainIdePort::portName), container.hasPort<ToolchainIdePort>()},
        {QString::fromLatin1(SkillAssets::portName), container.hasPort<SkillAssets>()},
        {QString::fromLatin1(DesignCritic::portName), container.hasPort<DesignCritic>()},
        {QString::fromLatin1(FigmaSignIn::portName), container.hasPort<FigmaSignIn>()},
    };
    // Bundles report their own slots, so a slot added to one of them turns up here as soon as the
    // bundle's declaration names it.
    wired += AccountHooks::installed().slotStates();
    wired += ControllerNavigator::hooks().slotStates();
    wired += CursorAgentService::instance().host().slotStates();
    wired += AiStreamHandler::installedAgentStopRules().slotStates();
    wired += AiTurnRuleHooks::current().slotStates();
    wired += DashboardControllerHooks::installed().slotStates();
    wired += DashboardHooks::installed().slotStates();
    wired += ProjectViewHooks::installed().slotStates();
    wired += CloudSyncViewHooks::installed().slotStates();
    wired += ProjectExplorerServices::installed().slotStates();
    wired += SkillPathRules::installedRules().slotStates();
    wired += OrvaneDashboardSubviewToolbar::openProjectSource().slotStates();
    wired += AiProjectCoordinator::installedHooks().slotStates();
    // These hooks are set one by one and have no bundle to report them, so each is asked directly
    // and named by hand.
    wired += QList<SlotState>{
        {QStringLiteral("AiChatVideoKeyframeHelper"), AiChatVideoKeyframeHelper::isInstalled()},
        {QStringLiteral("ControllerNetwork.selfUpdateBusyCheck"), ControllerNetwork::hasSelfUpdateBusyCheck()},
        {QStringLiteral("AppProcessExitHelper.handOver"), AppProcessExitHelper::hasHandOver()},
        {QStringLiteral("AiConversationSummaryHelper.metaGenerate"), AiConversationSummaryHelper::hasMetaGenerate()},
        {QStringLiteral("AiComposerMentionPills.viewerOpener"), AiComposerMentionPills::hasViewerOpener()},
        {QStringLiteral("GitDiffBaselineHelper.headReader"), GitDiffBaselineHelper::instance().hasHeadReader()},
        {QStringLiteral("EmbeddedWorkspaceGit.seedWriter"), EmbeddedWorkspaceGit::hasSeedWriter()},
    };
    return wired;
}

// The assistant's agent turns run on the process-wide turn service.
class FeatureTurnRunnerFactory final : public AiTurnRunnerFactory {
public:
    // Each call makes a new stream that the caller owns, tied to the given controller. The turn
    // service behind the streams is shared, so turns of different streams meet in one place.
    std::unique_ptr<AiTurnRunner> create(ControllerAiAssistant &controller) override
    {
        return std::make_unique<AiAssistantCursorStream>(controller, CursorAgentService::instance());
    }
};

} // namespace

// Gives the assistant a limited time to write the replies still in flight. A timeout or a failure
// ends the wait but is not passed on, so an exit path can await this without a handler of its own.
QCoro::Task<void> FeatureHooks::flushAssistantTranscriptsForExit()
{
    // Without an assistant in the container there are no replies to write, and the exit is not
    // held up.
    if (!appContainer().contains<ControllerAiAssistant>())
        co_return;
    try {
        QCoro::Task<void> flushing = appContainer().read<ControllerAiAssistant>().turnRunner()
                                         .flushInFlightTranscriptsForExit();
        // Late writes are dropped: the quit goes on.
        (void)co_await waitAtMost(std::move(flushing), AiTurnRunner::kExitTranscriptFlushLimitMs);
    } catch (...) {
        log(QStringLiteral("FeatureHooks.flushAssistantTranscriptsForExit: ") + errorText(std::current_exception()));
    }
}

// Registers the ports first, then fills the hook bundles and single hooks, and checks the result
// last. Bundles assigned as a whole lose whatever they held before, while the explorer and
// version-view hooks are written slot by slot.
void FeatureHooks::install()
{
    AppContainer &container = appContainer();
    container.registerPort<TaskProgress>(std::make_shared<IdeTaskProgress>());
    container.registerPort<ProjectFiles>(std::make_shared<ProjectWorkspaceFiles>());
    container.registerPort<ProjectAssistant>(std::make_shared<FeatureProjectAssistant>());
    container.registerPort<ProjectEditorSession>(std::make_shared<FeatureProjectEditorSession>());
    container.registerPort<ProjectDebugSession>(std::make_shared<FeatureProjectDebugSession>());
    container.registerPort<AiTurnRunnerFactory>(std::make_shared<FeatureTurnRunnerFactory>());
    container.registerPort<ChatFilePicker>(std::make_shared<FeatureChatFilePicker>());
    container.registerPort<AiIdePort>(std::make_shared<FeatureAiIdePort>());
    // The toolchain's and the integrations' ports.
    container.registerPort<ToolchainIdePort>(std::make_shared<FeatureToolchainIdePort>());
    container.registerPort<SkillAssets>(std::make_shared<ComposerSkillAssets>());
    container.registerPort<DesignCritic>(std::make_shared<AiDesignCraftHelper>());
    container.registerPort<FigmaSignIn>(std::make_shared<FigmaOauthSignIn>());
    FeatureIdeSessionFeed::install();
    AccountHooks::installed() = featureAccountHooks();
    ControllerNavigator::setHooks(featureNavigatorHooks());
    ControllerNetwork::setSelfUpdateBusyCheck([] {
        // updateRequired already counts as busy, although nothing is being downloaded yet. After a
        // failure the check answers false again.
        const AppUpdatePhase phase = appContainer().read<ControllerAppUpdate>().phase();
        return phase != AppUpdatePhase::idle && phase != AppUpdatePhase::failed;
    });
    AppProcessExitHelper::setHandOver(&handOverToProjectMachine);
    // The two functions are matched to their slots by position: the test for a dead agent process
    // first, then the message for the user.
    AiStreamHandler::installAgentStopRules({&AiCursorDeliveryHelper::isAgentProcessDeath,
                                            &AiCursorDeliveryHelper::userMessageFor});
    CursorAgentService::instance().host() = featureCursorAgentHost();
    AiTurnRuleHooks::install({&AiSuggestionConfirmHelper::isBareConfirmation,
                              &AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion});
    AiConversationSummaryHelper::setMetaGenerate(&summaryMetaGenerate);
    DashboardControllerHooks::installed() = featureDashboardControllerHooks();
    DashboardHooks::installed() = featureDashboardHooks();
    ProjectEmbeddedFunctions::install();
    IntegrationVaultEmbeddedFunctions::install();
    AiTurnLedgerFunctions::install();
    UserAdminEmbeddedFunctions::install();
    WebProjectScaffold::installEmbeddedSeed();
    // Reads its controllers during the call to take the starting counts, unlike the hooks that
    // look them up later.
    installCloudSyncViewHooks();
    AiChatVideoKeyframeHelper::install(std::make_shared<AiChatVideoKeyframeExtractor>());
    installExplorerAssistantHooks();
    IdeProjectViewHooks::install();
    // Positional as well: the two path rules come before the text rule, in the order in which the
    // rules declare their slots.
    SkillPathRules::install({&OrvaneCursorSkillSyncHelper::isOrvaneLeakPath,
                             &AiConfidentialAssetCatalog::isConfidentialPath,
                             &OrvaneCursorSkillSyncHelper::_isOrvaneLeakText});
    // Supplies the open project's name together with the controller whose changes announce a new
    // one. With no project open the name is absent rather than an empty string.
    OrvaneDashboardSubviewToolbar::setOpenProjectSource(
        {[]() -> std::optional<QString> {
             const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
             return project ? std::optional<QString>(project->name) : std::nullopt;
         },
         []() -> ChangeNotifier * { return &appContainer().read<ControllerProject>(); }});
    // The first slot answers whether automatic saving is on, the second shares the project after
    // an assistant turn and returns what the git controller's call returns.
    AiProjectCoordinator::Hooks coordinator{&IdeCloudAutoSaveHelper::isEnabled, [] {
        return appContainer().read<ControllerProjectGit>().shareAfterAiTurn();
    }};
    AiProjectCoordinator::install(std::move(coordinator));
    AiComposerMentionPills::setViewerOpener([](QWidget *context, const ChatAttachmentPreviewSource &source) {
        // The hook returns at once while the viewer runs as a spawned task, so a click handler is
        // not blocked until the viewer closes.
        spawn(ChatAttachmentImageViewerWidget::show(context, source), QStringLiteral("ChatAttachmentImageViewerWidget.show"));
    });
    // Fetches the file as it stands in the last commit, to serve as the baseline of a diff. The
    // parameters are taken by value and moved on, so the request does not depend on strings of the
    // caller.
    GitDiffBaselineHelper::instance().setHeadReader([](QString projectId, QString path) {
        return WorkspaceGatewayClient::instance().gitShow(std::move(projectId), QStringLiteral("HEAD"), std::move(path));
    });
    // The wiring test keeps this quiet; a build that forgot a registration
    // says which one at start-up rather than at the first call.
    for (const SlotState &slot : wiredSlots()) {
        // An empty slot is logged and start-up goes on. The loop has to stay behind all
        // registrations, or it would report slots that are filled further down.
        if (!slot.filled)
            log(QStringLiteral("FeatureHooks.install: ") + slot.name + QStringLiteral(" is left empty"));
    }
}

// The same list that install() checks, read afresh, so a caller sees the state after later changes
// too.
QList<SlotState> FeatureHooks::slotStates() { return wiredSlots(); }

// Takes back the ports registered by install(). Hook bundles, single hooks and the two signal
// connections stay as they are until the next install replaces them.
void FeatureHooks::clearPortsForTest()
{
    AppContainer &container = appContainer();
    container.unregisterPort<TaskProgress>();
    container.unregisterPort<ProjectFiles>();
    container.unregisterPort<ProjectAssistant>();
    container.unregisterPort<ProjectEditorSession>();
    container.unregisterPort<ProjectDebugSession>();
    container.unregisterPort<AiTurnRunnerFactory>();
    container.unregisterPort<ChatFilePicker>();
    container.unregisterPort<AiIdePort>();
    // The toolchain's and the integrations' ports.
    container.unregisterPort<ToolchainIdePort>();
    container.unregisterPort<SkillAssets>();
    container.unregisterPort<DesignCritic>();
    container.unregisterPort<FigmaSignIn>();
}


} // namespace orvane
