/*
 * Gives the explorer services callbacks that forward folder changes to the session and the edit
 * check to the lock. The lambdas capture both objects by reference, so these must outlive the
 * services that hold them. Calling fill directly wires a services object other than the installed
 * one.
 */
#include "app/ide/explorer/project_explorer_session_services.h"

#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/project/files/project_explorer_services.h"

namespace orvane {

void ProjectExplorerSessionServices::install(ControllerIdeSession &session, ControllerProjectEditorLock &lock)
{
    fill(ProjectExplorerServices::installed(), session, lock);
}

void ProjectExplorerSessionServices::fill(ProjectExplorerServices &services, ControllerIdeSession &session,
                                          ControllerProjectEditorLock &lock)
{
    services.collapseAllFolders = [&session] { session.collapseAllFolders(); };
    services.setFolderExpanded = [&session](const QString &path) { session.setFolderExpanded(path); };
    services.canEditProject = [&lock] { return lock.canEditProject(); };
}

} // namespace orvane
