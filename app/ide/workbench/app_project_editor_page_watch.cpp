/*
 * Answers the page's questions about the selected project, the user and the workbench mode, and
 * carries out the few moves that follow from them. Nothing is cached: each answer is read from its
 * controller at the time of the call, so it can differ from one call to the next.
 */
#include "app/ide/workbench/app_project_editor_page_watch.h"

#include "app/account/account_banned_view.h"
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/platform/controller_navigator.h"
#include "app/project/controller_project.h"

namespace orvane {

AppProjectEditorPageWatch::AppProjectEditorPageWatch(Controllers controllers) : m_c(controllers) {}

std::shared_ptr<ProjectEditorPageWatch> AppProjectEditorPageWatch::fromContainer()
{
    AppContainer &c = appContainer();
    // The braces fill Controllers by position, so this list must keep the order of the struct's
    // fields.
    return std::make_shared<AppProjectEditorPageWatch>(
        Controllers{c.read<ControllerProject>(), c.read<ControllerAccount>(), c.read<ControllerIdeSettings>(),
                    c.read<ControllerFindInFiles>(), c.read<ControllerFindInFile>(), c.read<ControllerNavigator>()});
}

std::optional<ProjectEditorBootstrapRequest> AppProjectEditorPageWatch::selectedProject()
{
    const std::optional<ProjectModel> &project = m_c.project.project();
    if (!project)
        return std::nullopt;
    const std::optional<UserModel> &user = m_c.account.user();
    std::optional<QString> userId;
    // The user id is optional: with a project open but no user, or a user without a provider
    // record, the request still goes out with an empty userId.
    if (user && user->userProvider)
        userId = user->userProvider->uid;
    return ProjectEditorBootstrapRequest{project->uid, userId};
}

bool AppProjectEditorPageWatch::userBanned()
{
    const std::optional<UserModel> &user = m_c.account.user();
    // No user counts as not banned.
    return user && user->isBanned;
}

// The view has no parent yet, so the caller must take it over.
QWidget *AppProjectEditorPageWatch::createBannedView() { return new AccountBannedView(); }

void AppProjectEditorPageWatch::goToDashboard(QWidget *page) { m_c.navigator.goToDashboardView(page); }

bool AppProjectEditorPageWatch::isDesignWorkbench() { return m_c.settings.isDesignWorkbench(); }

void AppProjectEditorPageWatch::revealFindInFiles() { m_c.findInFiles.reveal(); }

void AppProjectEditorPageWatch::revealFindInFile() { m_c.findInFile.reveal(); }

} // namespace orvane
