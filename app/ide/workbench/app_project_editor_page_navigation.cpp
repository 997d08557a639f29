/*
 * Takes the page's moves and exit chores to the navigator, the project controller and the static
 * exit helpers. The two moves need a living page and do nothing without one; reading or clearing
 * the selection works either way.
 */
#include "app/ide/workbench/app_project_editor_page_navigation.h"

#include "app/ide/ide_task_progress_helper.h"
#include "app/ide/workbench/ide_exit_steps.h"
#include "app/platform/controller_navigator.h"
#include "app/project/controller_project.h"

namespace orvane {

AppProjectEditorPageNavigation::AppProjectEditorPageNavigation(QWidget *page, ControllerNavigator &navigator,
                                                               ControllerProject &project)
    : m_page(page), m_navigator(navigator), m_project(project)
{
}

std::optional<QString> AppProjectEditorPageNavigation::selectedProjectId()
{
    const std::optional<ProjectModel> &project = m_project.project();
    // The uid is copied out, so the result does not change when the selection later does.
    return project ? std::optional<QString>(project->uid) : std::nullopt;
}

void AppProjectEditorPageNavigation::popView()
{
    // QPointer turns null when the page is destroyed, so a late call never hands the navigator a
    // dangling pointer.
    if (m_page)
        m_navigator.popView(m_page.data());
}

void AppProjectEditorPageNavigation::goToDashboardView()
{
    if (m_page)
        m_navigator.goToDashboardView(m_page.data());
}

void AppProjectEditorPageNavigation::clearProject() { m_project.clearProject(); }

void AppProjectEditorPageNavigation::dismissTaskProgress() { IdeTaskProgressHelper::dismissSafely(); }

QCoro::Task<void> AppProjectEditorPageNavigation::nextFrame()
{
    QCoro::Task<void> frame = IdeExitSteps::nextFrame();
    co_await std::move(frame);
}

} // namespace orvane
