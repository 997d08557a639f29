/*
 * Undoes a project creation in three stages: the local files, then the remote project, then the
 * traces held in memory by the open-project and dashboard controllers. A status text goes to the
 * caller before each stage. A failed deletion is logged and swallowed, so the stages after it
 * still run.
 */
#include "app/project/create_project_flow_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/project_deletion_helper.h"
#include "app/project/project_export_helper.h"

namespace orvane {

QCoro::Task<void> CreateProjectFlowHelper::abortProvisioning(ProjectModel project,
                                                             std::function<void(const QString &)> onProgress)
{
    const auto report = [&onProgress](const QString &status) {
        if (onProgress)
            onProgress(status);
    };
    report(QStringLiteral("Removing local project files…"));
    try {
        co_await ProjectExportHelper::deleteManagedLocalProject(project.localDiskPath, project.uid);
    } catch (...) {
        log(QStringLiteral("CreateProjectFlowHelper.abortProvisioning: local cleanup failed — ") +
            errorWithStack(errorText(std::current_exception())));
    }
    report(QStringLiteral("Removing cloud project data…"));
    try {
        co_await ProjectDeletionHelper::deleteRemoteProject(project.uid);
    } catch (...) {
        log(QStringLiteral("CreateProjectFlowHelper.abortProvisioning: remote cleanup failed — ") +
            errorWithStack(errorText(std::current_exception())));
    }
    report(QStringLiteral("Finishing cleanup…"));
    ControllerProject &open = appContainer().read<ControllerProject>();
    // Both deletions above are awaited, so another project may be open by now. Comparing uids
    // closes only the one being removed, while the dashboard entry is dropped either way.
    if (open.project() && open.project()->uid == project.uid)
        open.clearProject();
    appContainer().read<ControllerDashboard>().removeProjectLocally(project.uid);
}

} // namespace orvane
