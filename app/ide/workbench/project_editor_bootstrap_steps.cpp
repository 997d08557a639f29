/*
 * Builds the set of callables that the start of an opened project's page runs, each tied to the
 * program's live controllers. Every callable looks its controller up in the app container when it
 * runs, not when the set is built. Work that can wait on something is handed back as a task for
 * the caller to await, or spawned so that the step returns at once. The lock and presence steps
 * first check that the requested project is still selected, and presence reads the edit right from
 * the lock controller, so the lock step has to come before it.
 */
#include "app/ide/workbench/project_editor_bootstrap.h"

#include "app/account/controller_account.h"
#include "app/ai/composer/orvane_skill_content_loader.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/ide/workbench/ide_workbench_command_bootstrap.h"
#include "app/ide/workbench/orvane_extension_host.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/project/controller_project_git.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/workspace/controller_cursor_workspace.h"

#include <QPointer>
#include <QWidget>

namespace orvane {
namespace {

ControllerAiAssistant &bootstrapStepsAssistant() { return appContainer().read<ControllerAiAssistant>(); }

// The project the request names, when it is still the selected one.
std::optional<ProjectModel> bootstrapStepsProject(const QString &projectId)
{
    // A copy is returned, so a coroutine can keep the project across an await even if the
    // selection changes meanwhile. Asked for "a" while "b" is selected, or while nothing is, the
    // answer is none.
    const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
    if (!project || project->uid != projectId)
        return std::nullopt;
    return project;
}

// The request comes by value and lives in the coroutine's frame, so the caller's own copy may go
// while the task exists. A project that is no longer selected ends the step quietly, without an
// error.
QCoro::Task<void> bootstrapStepsStartLock(ProjectEditorBootstrap::Request request)
{
    const std::optional<ProjectModel> project = bootstrapStepsProject(request.projectId);
    if (!project)
        co_return;
    ControllerProjectEditorLock &lock = appContainer().read<ControllerProjectEditorLock>();
    // Part of the session's identity: the same project and member opened as support after a normal
    // opening does not match below, and the session starts anew.
    const bool asSupport = appContainer().read<ControllerProject>().isOpenedAsSupport();
    // The account feed may have started this very session already; starting
    // it again would only drop the role it holds for a moment.
    if (lock.projectId() == project->uid && lock.memberId() == request.userId && lock.openedAsSupport() == asSupport)
        co_return;
    // Without a signed-in user the session starts with the plain member role.
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    lock.startSession(request.userId, *project, asSupport, user ? user->userRole : UserRole::member);
}

QCoro::Task<void> bootstrapStepsStartPresence(QString displayName, ProjectEditorBootstrap::Request request)
{
    const std::optional<ProjectModel> project = bootstrapStepsProject(request.projectId);
    if (!project)
        co_return;
    // Read at this moment and passed on as a plain bool. Run before the lock session has started,
    // this would announce whatever edit right the lock controller held until then.
    const bool editing = appContainer().read<ControllerProjectEditorLock>().canEditProject();
    const bool asSupport = appContainer().read<ControllerProject>().isOpenedAsSupport();
    // A request without a user id reaches the presence controller as an empty string, while the
    // lock step passes the optional on unchanged.
    QCoro::Task<void> starting = appContainer().read<ControllerProjectEditorPresence>().startSession(
        displayName, editing, asSupport, request.userId.value_or(QString()), *project);
    co_await std::move(starting);
}

// Unlike the lock and presence steps this one does not stop when the project is no longer
// selected: the loader then gets the project id with an empty type id. An exception from the
// loader passes through the await to whoever awaits this step.
QCoro::Task<void> bootstrapStepsPreload(QString projectId)
{
    const std::optional<ProjectModel> project = bootstrapStepsProject(projectId);
    const QString typeId = project ? project->typeId : QString();
    const bool skills = bootstrapStepsAssistant().orvaneSkillEnabled();
    QCoro::Task<void> preloading = OrvaneSkillProjectLoader::preloadForOpenProject(skills, projectId, typeId);
    co_await std::move(preloading);
}

} // namespace

ProjectEditorBootstrap::Steps ProjectEditorBootstrap::appSteps(QWidget *page)
{
    // Weak on purpose: the callables may be kept longer than the page, and this pointer turns null
    // when the page is destroyed.
    const QPointer<QWidget> context(page);
    Steps steps;
    steps.ensureChatSession = [] { bootstrapStepsAssistant().ensureSessionForOpenProject(); };
    steps.providerDisplayName = []() -> std::optional<QString> {
        const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
        // Signed out, no provider record and a blank name all give the same answer, none. Trimming
        // serves the test alone: " Ann " is returned with its spaces, and "  " counts as no name.
        if (!user || !user->userProvider || user->userProvider->displayName.trimmed().isEmpty())
            return std::nullopt;
        return user->userProvider->displayName;
    };
    steps.startEditorLockSession = [](Request request) { return bootstrapStepsStartLock(std::move(request)); };
    steps.startPresenceSession = [](QString name, Request request) {
        return bootstrapStepsStartPresence(std::move(name), std::move(request));
    };
    steps.enableCloudWorkspaceSource = [](QString projectId) {
        appContainer().read<ControllerIdeSession>().enableCloudWorkspaceSource(
            CloudWorkspaceHelper::virtualRoot(projectId));
    };
    steps.reloadDiskFileModels = [] {
        // Spawned, so the caller goes on before the models are reloaded; it cannot tell from this
        // step when the reload is done. The text is the label the spawned task carries.
        spawn(bootstrapStepsAssistant().reloadDiskFileModels(), QStringLiteral("ControllerAiAssistant.reloadDiskFileModels"));
    };
    steps.attachVersionHistory = [](QString projectId) {
        // The root is read when the step runs, so the session must have its root by then;
        // otherwise none is passed on. The task goes back to the caller, who decides whether to
        // wait for it.
        const std::optional<QString> root = appContainer().read<ControllerIdeSession>().projectRoot();
        return appContainer().read<ControllerProjectGit>().attachProject(projectId, root, true);
    };
    steps.attachAgentWorkspace = [] {
        const std::optional<QString> root = appContainer().read<ControllerIdeSession>().projectRoot();
        ControllerCursorWorkspace &workspace = appContainer().read<ControllerCursorWorkspace>();
        // The attach comes before the status refresh, so that the refresh asks about this project
        // and not the one attached before. A session without a root attaches an empty path.
        workspace.attachProject(root.value_or(QString()), false);
        spawn(workspace.refreshStatus(true), QStringLiteral("ControllerCursorWorkspace.refreshStatus"));
    };
    steps.preloadProjectSkills = [](QString projectId) { return bootstrapStepsPreload(std::move(projectId)); };
    steps.showSnackBar = [context](QString message, qint64 durationMs) {
        // A message can arrive after the page has closed, for example at the end of a long await;
        // it is then dropped. The same happens when no messenger is found for the page.
        if (!context)
            return;
        if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(context.data())) {
            SnackBarRequest request;
            request.content = std::move(message);
            request.durationMs = durationMs;
            messenger->showSnackBar(request);
        }
    };
    steps.ensureStackInfrastructure = [] {
        spawn(bootstrapStepsAssistant().turnRunner().ensureOrvaneStackInfrastructureForOpenProject(),
              QStringLiteral("ensureOrvaneStackInfrastructureForOpenProject"));
    };
    steps.registerWorkbenchCommands = [] { IdeWorkbenchCommandBootstrap::ensureRegistered(); };
    steps.reloadExtensions = [] {
        // As with the version history, the root may be none here, and the task is returned for the
        // caller to await.
        const std::optional<QString> root = appContainer().read<ControllerIdeSession>().projectRoot();
        return OrvaneExtensionHost::instance().reload(root);
    };
    return steps;
}

} // namespace orvane
