/*
 * Takes a project from a dashboard card to the editor as a chain of coroutines. openProject()
 * hands the access check to the machine choice as a step, then either presents the failure or goes
 * on to the permission test and the hand-over. liveProjectOrHandleRevoked() runs the same check
 * without the choice or the opening mark. The screen can be destroyed during any wait, so what is
 * needed afterwards is held in locals and QPointers.
 */
#include "app/project/dashboard/dashboard_project_opener.h"

#include "app/project/controller_dashboard.h"

#include <memory>

namespace orvane {

DashboardProjectOpener::DashboardProjectOpener(ControllerDashboard &dashboard, QWidget *screen)
    : DashboardProjectOpener(dashboard, screen, ProjectOpenSteps::defaults())
{
}

DashboardProjectOpener::DashboardProjectOpener(ControllerDashboard &dashboard, QWidget *screen, Deps deps)
    : QObject(screen), m_dashboard(dashboard), m_screen(screen), m_deps(std::move(deps))
{
}

DashboardProjectOpener::~DashboardProjectOpener() = default;

void DashboardProjectOpener::setOpening(bool opening)
{
    if (m_opening == opening)
        return;
    // Stored before the signal, so a slot that reads isOpening() sees the new value.
    m_opening = opening;
    Q_EMIT openingChanged(opening);
}

// Static, with the dashboard passed in, so a check under way touches nothing of the opener if that
// is destroyed meanwhile.
QCoro::Task<DashboardProjectOpener::AccessOutcome> DashboardProjectOpener::checkAccess(ControllerDashboard &dashboard,
                                                                                      ProjectModel project)
{
    QCoro::Task<ProjectOpenAccessResult> checking = dashboard.checkAccessForOpen(project);
    const ProjectOpenAccessResult result = co_await std::move(checking);
    AccessOutcome outcome;
    if (result.status == ProjectOpenAccessStatus::allowed) {
        // An allowed result may come without a record; the caller's copy then serves as the live
        // one.
        outcome.live = result.project.value_or(project);
        co_return outcome;
    }
    // Exactly one of live and failure is set when this returns, and callers branch on failure.
    outcome.failure = result.status;
    // A project the user lost is dropped from this computer before anyone
    // is told.
    if (result.status == ProjectOpenAccessStatus::revoked) {
        QCoro::Task<std::optional<QString>> dropping = dashboard.dropRevokedProject(project);
        outcome.localWarning = co_await std::move(dropping);
    }
    co_return outcome;
}

QCoro::Task<void> DashboardProjectOpener::openProject(ProjectModel project)
{
    if (m_opening)
        co_return;
    // Set before the first wait, so a second call finds the mark and returns at the test above.
    setOpening(true);
    // The opener is a child of the screen: once the screen is gone, so is
    // this object, and nothing of it may be touched.
    QPointer<DashboardProjectOpener> self(this);
    QPointer<QWidget> screen = m_screen;
    ControllerDashboard *dashboard = &m_dashboard;

    // Shared with the step below, because the choice itself reports only a bool; the reason for a
    // refusal is read from here afterwards.
    auto outcome = std::make_shared<AccessOutcome>();
    ProjectOpenSteps::WaitUntilReady accessStep = [dashboard, project, outcome]()
        -> QCoro::Task<std::optional<ProjectModel>> {
        QCoro::Task<AccessOutcome> checking = checkAccess(*dashboard, project);
        *outcome = co_await std::move(checking);
        const std::optional<ProjectModel> live = outcome->live;
        co_return live;
    };

    std::exception_ptr failure;
    try {
        QCoro::Task<bool> choosing = _chooseMachineForOpen(project, accessStep);
        const bool chosen = co_await std::move(choosing);
        if (self && screen) {
            // Tested before chosen, so a refused access is presented whatever the choice returned.
            if (outcome->failure) {
                QCoro::Task<void> presenting =
                    _presentOpenAccessFailure(project, *outcome->failure, outcome->localWarning);
                co_await std::move(presenting);
            } else if (chosen) {
                // The record from the check wins over the card's; the card's is used if no live
                // one was stored.
                const ProjectModel resolved = outcome->live.value_or(project);
                QCoro::Task<void> opening = _openResolvedProject(resolved);
                co_await std::move(opening);
            }
        }
    } catch (...) {
        // Held back until the opening mark is cleared, then rethrown to the caller; otherwise an
        // error would leave the dashboard marked as opening.
        failure = std::current_exception();
    }
    if (self)
        self->setOpening(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> DashboardProjectOpener::_chooseMachineForOpen(ProjectModel project,
                                                                ProjectOpenSteps::WaitUntilReady waitUntilReady)
{
    QCoro::Task<bool> choosing = chooseProjectMachineForOpen(m_deps, m_screen, project, std::move(waitUntilReady));
    co_return co_await std::move(choosing);
}

QCoro::Task<void> DashboardProjectOpener::_presentOpenAccessFailure(ProjectModel project,
                                                                    ProjectOpenAccessStatus status,
                                                                    std::optional<QString> warning)
{
    QPointer<QWidget> screen = m_screen;
    if (!screen || status == ProjectOpenAccessStatus::allowed)
        co_return;
    // No verdict was reached, so the user gets a short message only. Any status left after this
    // branch takes the revoked text.
    if (status == ProjectOpenAccessStatus::unavailable) {
        if (m_deps.showSnackBar)
            m_deps.showSnackBar(screen.data(), ProjectOpenTexts::unavailable);
        co_return;
    }
    // The notice says the local copy is gone only when it is; otherwise the
    // deletion's warning follows.
    const ProjectOpenSteps steps = m_deps;
    const QString message = ProjectOpenTexts::revoked(project.name, warning);
    if (steps.showNotice) {
        QCoro::Task<void> showing = steps.showNotice(screen.data(), message);
        co_await std::move(showing);
    }
}

QCoro::Task<void> DashboardProjectOpener::_openResolvedProject(ProjectModel project)
{
    const ProjectOpenSteps steps = m_deps;
    QPointer<QWidget> screen = m_screen;
    // Without the callables the user counts as unknown and unable to load projects; the role test
    // still decides.
    const std::optional<QString> userId = steps.currentUserId ? steps.currentUserId() : std::nullopt;
    const bool canLoad = steps.canLoadExistingProject && steps.canLoadExistingProject();
    if (!projectRoleCanOpenProjectEditor(canLoad, userId, project, false)) {
        if (steps.showSnackBar && screen)
            steps.showSnackBar(screen.data(), ProjectOpenTexts::noPermission);
        co_return;
    }
    if (!screen)
        co_return;
    // The open is announced before the navigation, so it has begun by the time the editor view is
    // requested.
    if (steps.beginCloudEditorOpen)
        steps.beginCloudEditorOpen(project, false);
    if (steps.goToProjectEditorView)
        steps.goToProjectEditorView(screen.data());
}

QCoro::Task<std::optional<ProjectModel>> DashboardProjectOpener::liveProjectOrHandleRevoked(ProjectModel project)
{
    QPointer<DashboardProjectOpener> self(this);
    QCoro::Task<AccessOutcome> checking = checkAccess(m_dashboard, project);
    const AccessOutcome outcome = co_await std::move(checking);
    // If the opener is gone no failure is presented, but the caller still gets the empty result.
    if (outcome.failure && self) {
        QCoro::Task<void> presenting = _presentOpenAccessFailure(project, *outcome.failure, outcome.localWarning);
        co_await std::move(presenting);
    }
    const std::optional<ProjectModel> live = outcome.live;
    co_return live;
}

} // namespace orvane
