/*
 * Runs the machine choice that precedes opening a project and supplies the default steps for it.
 * chooseProjectMachineForOpen shows the dialog and, for an owner, hands it a callback that commits
 * the answer while the dialog is up. The commit's outcome or exception comes back through shared
 * pointers, and the returned bool tells the caller whether to go on. The helpers ahead of it adapt
 * the dialog and commit types to those of ProjectOpenSteps.
 */
#include "app/project/project_open_steps.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/project/project_editor_open_helper.h"
#include "app/project/project_machine_choice_helper.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <exception>
#include <memory>

namespace orvane {

namespace {

ProjectMachineOpenResult openStepsResultOf(const ProjectMachineDialogChoice &choice)
{
    return ProjectMachineOpenResult{choice.plan.id, choice.project, choice.replaceConfirmed};
}

QCoro::Task<std::optional<ProjectMachineOpenResult>> openStepsMachineDialog(
    QWidget *context, ProjectModel project, bool canChangePlan, ProjectOpenSteps::WaitUntilReady waitUntilReady,
    ProjectOpenSteps::SettleChoice settle)
{
    // The dialog answers with its plan; the opening flow goes on with the
    // plan's id.
    ProjectMachineChoiceSettle settleChoice;
    // Without a settle step the wrapper must stay empty too. Wrapping an empty std::function would
    // look callable to the dialog and throw std::bad_function_call when invoked.
    if (settle) {
        settleChoice = [settle](ProjectMachineDialogChoice choice) { return settle(openStepsResultOf(choice)); };
    }
    QCoro::Task<std::optional<ProjectMachineDialogChoice>> showing = showProjectMachineOpenDialog(
        canChangePlan, context, std::move(project), std::move(waitUntilReady), std::move(settleChoice));
    const std::optional<ProjectMachineDialogChoice> choice = co_await std::move(showing);
    if (!choice)
        co_return std::nullopt;
    co_return openStepsResultOf(*choice);
}

QCoro::Task<std::pair<bool, std::optional<QString>>> openStepsCommit(QWidget *context, QString planId,
                                                                     ProjectModel project, bool replaceConfirmed)
{
    // The QPointer turns null if the widget is destroyed, which a raw pointer would not show.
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
    // The account is looked up at each call, not when defaults() runs, so a later sign-in or
    // sign-out is noticed. No user, no provider and an empty uid all give nullopt.
    steps.currentUserId = []() -> std::optional<QString> {
        const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
        if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
            return std::nullopt;
        return user->userProvider->uid;
    };
    steps.canLoadExistingProject = [] { return appContainer().read<ControllerAccount>().canLoadExistingProject(); };
    steps.showSnackBar = [](QWidget *context, QString message) {
        // Without a messenger for this widget the message is dropped silently.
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

// The parameters are taken by value so that the coroutine owns them across its suspensions;
// references could dangle once the caller's expression ends.
QCoro::Task<bool> chooseProjectMachineForOpen(ProjectOpenSteps steps, QPointer<QWidget> context,
                                              ProjectModel project, ProjectOpenSteps::WaitUntilReady waitUntilReady)
{
    const std::optional<QString> userId = steps.currentUserId ? steps.currentUserId() : std::nullopt;
    const bool isOwner = userId && !userId->isEmpty() && project.isOwner(*userId);
    // Tells a widget destroyed during a wait from one that was never given: a call that starts
    // with a null context is not cancelled for it.
    const bool hadContext = !context.isNull();
    if (!steps.showMachineDialog)
        co_return false;
    // Only the owner may change what the project runs on. The commit runs
    // while the dialog is still up: its machine read can take seconds, and
    // the dialog shows meanwhile that the choice is being carried out.
    using CommitOutcome = std::pair<bool, std::optional<QString>>;
    // Shared pointers let the copy of the callback held by the dialog and this function see the
    // same result. An empty outcome means that no commit has finished.
    auto committed = std::make_shared<std::optional<CommitOutcome>>();
    auto failure = std::make_shared<std::exception_ptr>();
    ProjectOpenSteps::SettleChoice settle;
    if (isOwner && steps.commitMachineChoice) {
        // The captures live in the lambda object, not in the coroutine it starts, so that object
        // must outlive the returned task.
        settle = [commit = steps.commitMachineChoice, context, committed,
                  failure](ProjectMachineOpenResult answer) -> QCoro::Task<void> {
            // An exception is parked in failure instead of passing through the dialog's code, and
            // is rethrown here once the dialog has ended.
            try {
                QCoro::Task<CommitOutcome> committing =
                    commit(context.data(), answer.planId, answer.project, answer.replaceConfirmed);
                *committed = co_await std::move(committing);
            } catch (...) {
                *failure = std::current_exception();
            }
        };
    }
    QCoro::Task<std::optional<ProjectMachineOpenResult>> showing =
        steps.showMachineDialog(context.data(), project, isOwner, std::move(waitUntilReady), settle);
    const std::optional<ProjectMachineOpenResult> answer = co_await std::move(showing);
    // Checked before the answer, so a failed commit still surfaces when the dialog was cancelled
    // or its widget has gone.
    if (*failure)
        std::rethrow_exception(*failure);
    if (!answer || (hadContext && context.isNull()))
        co_return false;
    // For anyone but the owner there is nothing to commit, and answering the dialog is enough to
    // go on.
    if (!settle)
        co_return true;
    if (!*committed) {
        // A dialog that answered without carrying the choice out.
        QCoro::Task<void> settling = settle(*answer);
        co_await std::move(settling);
        // The callback catches its exceptions on this path too, so failure has to be checked
        // again.
        if (*failure)
            std::rethrow_exception(*failure);
    }
    // Repeated because the settling above may have suspended, and the widget can vanish in that
    // time.
    if (hadContext && context.isNull())
        co_return false;
    const CommitOutcome commit = committed->value_or(CommitOutcome(false, std::nullopt));
    // The message does not depend on success: an outcome of true with a text shows the text and
    // still goes on.
    if (commit.second && steps.showSnackBar)
        steps.showSnackBar(context.data(), *commit.second);
    co_return commit.first;
}

} // namespace orvane
