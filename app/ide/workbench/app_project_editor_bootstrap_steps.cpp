/*
 * Carries out the steps of opening a project in the editor by passing each to the controller or
 * service that does the work. Steps given a project id look the project up again, because the
 * selection may have changed since the opening began. Presence, skills and extensions are awaited
 * and finish with their step; disk model loading, the agent workspace status and the stack
 * infrastructure are spawned and may still be running when the step returns. The controllers are
 * held by the object and shared by all steps.
 */
#include "app/ide/workbench/app_project_editor_bootstrap_steps.h"

#include "app/account/controller_account.h"
#include "app/ai/composer/orvane_skill_content_loader.h"
#include "app/ai/controller/ai_open_project_infrastructure.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/ide/workbench/ide_workbench_command_bootstrap.h"
#include "app/ide/workbench/orvane_extension_host.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/toolchain/dependency_assist_helper.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/workspace/controller_cursor_workspace.h"

namespace orvane {

AppProjectEditorBootstrapSteps::AppProjectEditorBootstrapSteps(QWidget *page, Controllers controllers)
    : m_page(page), m_c(controllers)
{
}

std::shared_ptr<ProjectEditorBootstrapSteps> AppProjectEditorBootstrapSteps::fromContainer(QWidget *page)
{
    AppContainer &c = appContainer();
    return std::make_shared<AppProjectEditorBootstrapSteps>(
        page, Controllers{c.read<ControllerAccount>(), c.read<ControllerProject>(), c.read<ControllerProjectEditorLock>(),
                          c.read<ControllerProjectEditorPresence>(), c.read<ControllerAiAssistant>(),
                          c.read<ControllerIdeSession>(), c.read<ControllerCursorWorkspace>()});
}

std::optional<ProjectModel> AppProjectEditorBootstrapSteps::requestedProject(const QString &projectId) const
{
    // Answers a copy, and only while the selected project is still the requested one. Callers can
    // keep it across a wait even if the controller moves on to another project.
    const std::optional<ProjectModel> &project = m_c.project.project();
    if (!project || project->uid != projectId)
        return std::nullopt;
    return project;
}

std::optional<QString> AppProjectEditorBootstrapSteps::providerDisplayName()
{
    const std::optional<UserModel> &user = m_c.account.user();
    // A missing user, a missing provider and a blank name all give no name. Trimming serves the
    // test only; the name is returned as it was stored.
    if (!user || !user->userProvider || user->userProvider->displayName.trimmed().isEmpty())
        return std::nullopt;
    return user->userProvider->displayName;
}

QCoro::Task<void> AppProjectEditorBootstrapSteps::startEditorLockSession(Request request)
{
    const std::optional<ProjectModel> project = requestedProject(request.projectId);
    if (!project)
        co_return;
    ControllerProjectEditorLock &lock = m_c.lock;
    // Support mode is part of what identifies a session: the same project and member opened with a
    // different support flag starts a new one.
    const bool asSupport = m_c.project.isOpenedAsSupport();
    // The account feed may have started this very session already; starting
    // it again would only drop the role it holds for a moment.
    if (lock.projectId() == project->uid && lock.memberId() == request.userId && lock.openedAsSupport() == asSupport)
        co_return;
    const std::optional<UserModel> &user = m_c.account.user();
    // Without a loaded account the session starts with the plain member role.
    lock.startSession(request.userId, *project, asSupport, user ? user->userRole : UserRole::member);
}

QCoro::Task<void> AppProjectEditorBootstrapSteps::startPresenceSession(QString displayName, Request request)
{
    const std::optional<ProjectModel> project = requestedProject(request.projectId);
    if (!project)
        co_return;
    // The editing flag is read once, from the lock's state at this moment. The lock session
    // therefore needs to be started before this step; a role decided later is not passed on by
    // this call.
    const bool editing = m_c.lock.canEditProject();
    const bool asSupport = m_c.project.isOpenedAsSupport();
    QCoro::Task<void> starting =
        m_c.presence.startSession(displayName, editing, asSupport, request.userId.value_or(QString()), *project);
    co_await std::move(starting);
}

// The desktop has no platform back action to claim.
QCoro::Task<void> AppProjectEditorBootstrapSteps::claimBackAction() { co_return; }

void AppProjectEditorBootstrapSteps::reloadDiskFileModels()
{
    spawn(m_c.assistant.reloadDiskFileModels(), QStringLiteral("ControllerAiAssistant.reloadDiskFileModels"));
}

void AppProjectEditorBootstrapSteps::attachAgentWorkspace()
{
    const std::optional<QString> root = m_c.session.projectRoot();
    // Attached before the status refresh is spawned, so the refresh runs against this project's
    // root. Without a root, an empty path is attached.
    m_c.agentWorkspace.attachProject(root.value_or(QString()), false);
    spawn(m_c.agentWorkspace.refreshStatus(true), QStringLiteral("ControllerCursorWorkspace.refreshStatus"));
}

QCoro::Task<void> AppProjectEditorBootstrapSteps::preloadProjectSkills(QString projectId)
{
    const std::optional<ProjectModel> project = requestedProject(projectId);
    // If another project has been selected meanwhile, the preload still runs for the given id,
    // with an empty type id.
    const QString typeId = project ? project->typeId : QString();
    const bool skills = m_c.assistant.orvaneSkillEnabled();
    QCoro::Task<void> preloading = OrvaneSkillProjectLoader::preloadForOpenProject(skills, projectId, typeId);
    co_await std::move(preloading);
}

void AppProjectEditorBootstrapSteps::showSnackBar(QString message, qint64 durationMs)
{
    // The message is dropped silently when the page is gone or has no messenger.
    if (!m_page)
        return;
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(m_page.data())) {
        SnackBarRequest request;
        request.content = std::move(message);
        request.durationMs = durationMs;
        messenger->showSnackBar(request);
    }
}

void AppProjectEditorBootstrapSteps::ensureStackInfrastructure()
{
    spawn(m_c.assistant.turnRunner().units().openProject.ensureOrvaneStackInfrastructureForOpenProject(),
          QStringLiteral("ensureOrvaneStackInfrastructureForOpenProject"));
}

void AppProjectEditorBootstrapSteps::registerWorkbenchCommands()
{
    IdeWorkbenchCommandBootstrap::ensureRegistered();
    DependencyAssistHelper::ensureWired();
}

QCoro::Task<void> AppProjectEditorBootstrapSteps::reloadExtensions()
{
    // The root is read when the step runs and may be absent; the host is then asked to reload
    // without one.
    const std::optional<QString> root = m_c.session.projectRoot();
    QCoro::Task<void> reloading = OrvaneExtensionHost::instance().reload(root);
    co_await std::move(reloading);
}

} // namespace orvane
