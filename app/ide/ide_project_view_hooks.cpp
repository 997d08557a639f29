#include "app/ide/ide_project_view_hooks.h"

#include "app/ide/ide_settings_dialog.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/project/project_view_hooks.h"

namespace orvane {

namespace {

QCoro::Task<void> ideRunLongTask(ProjectViewHooks::LongTask task, QString title, QString successTitle,
                                 std::function<QString(std::exception_ptr)> failureTitle)
{
    IdeTaskProgressHelper::Options<void> options;
    if (!successTitle.isEmpty())
        options.onSuccess = [successTitle](const bool &) { return successTitle; };
    options.onError = failureTitle;
    std::function<QCoro::Task<void>()> body = task;
    QCoro::Task<void> running = IdeTaskProgressHelper::run<void>(body, title, options);
    co_await std::move(running);
}

QCoro::Task<void> ideOpenMachineSettings(QWidget *context, ProjectModel project)
{
    QCoro::Task<void> shown = showIdeSettingsDialog(context, project, true, false);
    co_await std::move(shown);
}

} // namespace

void IdeProjectViewHooks::install()
{
    ProjectViewHooks hooks;
    hooks.runLongTask = &ideRunLongTask;
    hooks.openMachineSettings = &ideOpenMachineSettings;
    ProjectViewHooks::installed() = hooks;
    installProjectMachineQuestions();
}

} // namespace orvane
