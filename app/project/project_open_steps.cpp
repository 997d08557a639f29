#include "app/project/project_open_steps.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/project/project_editor_open_helper.h"
#include "app/project/project_machine_choice_helper.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_scaffold_messenger.h"

namespace orvane {

namespace {

QCoro::Task<std::optional<ProjectMachineOpenResult>> openStepsMachineDialog(
    QWidget *context, ProjectModel project, bool canChangePlan, ProjectOpenSteps::WaitUntilReady waitUntilReady)
{
    // The dialog answers with its plan; the opening flow goes on with the
    // plan's id.
    QCoro::Task<std::optional<ProjectMachineDialogChoice>> showing =
        showProjectMachineOpenDialog(canChangePlan, context, std::move(project), std::move(waitUntilReady));
    const std::optional<ProjectMachineDialogChoice> choice = co_await std::move(showing);
    if (!choice)
        co_return std::nullopt;
    co_return ProjectMachineOpenResult{choice->plan.id, choice->project, choice->replaceConfirmed};
}

QCoro::Task<std::pair<bool, std::optional<QString>>> openStepsCommit(QWidget *context, QString planId,
                                                                     ProjectModel project, bool replaceConfirmed)
{
    QPointer<QWidget> view(context);
    QCoro::Task<ProjectMachineCommit> committing =
        ProjectMachineChoiceHelper::commit(planId, false, view, project, true, replaceConfirmed);
    const ProjectMachineCommit commit = co_await std::move(committing);
    co_return std::pair<bool, std::optional<QString>>(commit.ok, commit.message);
}

} // namespace

ProjectOpenSteps ProjectOpenSteps::defaults()
{
    ProjectOpenSteps steps;
    steps.currentUserId = []() -> std::optional<QString> {
        const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
        if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
            return std::nullopt;
        return user->userProvider->uid;
    };
    steps.canLoadExistingProject = [] { return appContainer().read<ControllerAccount>().canLoadExistingProject(); };
    steps.showSnackBar = [](QWidget *context, QString message) {
        if (OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(context)) {
            SnackBarRequest request;
            request.content = message;
            host->showSnackBar(request);
        }
    };
    steps.showNotice = [](QWidget *context, QString message) { return showOrvaneNoticeDialog(context, message); };
    steps.showMachineDialog = &openStepsMachineDialog;
    steps.commitMachineChoice = &openStepsCommit;
    steps.beginCloudEditorOpen = [](ProjectModel project, bool openedAsSupport) {
        ProjectEditorOpenHelper::beginCloudEditorOpen(project, openedAsSupport);
    };
    steps.goToProjectEditorView = [](QWidget *context) {
        appContainer().read<ControllerNavigator>().goToProjectEditorView(context);
    };
    return steps;
}

QCoro::Task<bool> chooseProjectMachineForOpen(ProjectOpenSteps steps, QPointer<QWidget> context,
                                              ProjectModel project, ProjectOpenSteps::WaitUntilReady waitUntilReady)
{
    const std::optional<QString> userId = steps.currentUserId ? steps.currentUserId() : std::nullopt;
    const bool isOwner = userId && !userId->isEmpty() && project.isOwner(*userId);
    const bool hadContext = !context.isNull();
    if (!steps.showMachineDialog)
        co_return false;
    QCoro::Task<std::optional<ProjectMachineOpenResult>> showing =
        steps.showMachineDialog(context.data(), project, isOwner, std::move(waitUntilReady));
    const std::optional<ProjectMachineOpenResult> answer = co_await std::move(showing);
    if (!answer || (hadContext && context.isNull()))
        co_return false;
    // Only the owner may change what the project runs on.
    if (!isOwner)
        co_return true;
    if (!steps.commitMachineChoice)
        co_return true;
    QCoro::Task<std::pair<bool, std::optional<QString>>> committing =
        steps.commitMachineChoice(context.data(), answer->planId, answer->project, answer->replaceConfirmed);
    const std::pair<bool, std::optional<QString>> commit = co_await std::move(committing);
    if (hadContext && context.isNull())
        co_return false;
    if (commit.second && steps.showSnackBar)
        steps.showSnackBar(context.data(), *commit.second);
    co_return commit.first;
}

} // namespace orvane
