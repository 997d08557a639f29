#include "app/ide/ide_project_view_hooks.h"

#include "app/ide/ide_settings_dialog.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/project/project_view_hooks.h"

namespace orvane {

namespace {

QCoro::Task<void> ideOpenMachineSettings(QWidget *context, ProjectModel project)
{
    QCoro::Task<void> shown = showIdeSettingsDialog(context, project, true, false);
    co_await std::move(shown);
}

} // namespace

void IdeProjectViewHooks::install()
{
    ProjectViewHooks hooks;
    hooks.openMachineSettings = &ideOpenMachineSettings;
    ProjectViewHooks::installed() = hooks;
    installProjectMachineQuestions();
}

} // namespace orvane
