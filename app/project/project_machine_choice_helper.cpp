/*
 * Takes a plan choice from the machine's current state to an applied plan: commit refreshes the
 * runtime, has ProjectMachinePresenceHelper::choose classify the case, asks the question that case
 * needs, stops local work if told to and ends in applyChoice. The dialogs come from one shared
 * Questions object that views may overwrite. The steps are coroutines that can stay suspended
 * while a dialog is open, so the calling view is held weakly and tested again after each wait that
 * comes before applying. Cancelling returns ok false, while keeping the running machine returns ok
 * true with nothing applied.
 */
#include "app/project/project_machine_choice_helper.h"

#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_machine.h"
#include "app/project/project_assistant.h"
#include "app/project/project_debug_session.h"
#include "app/ui/orvane_dialogs.h"
#include "app/workspace/project_machine_plan.h"

namespace orvane {

namespace {

// The strings are taken by value because the coroutine frame must own them for as long as the
// dialog is open.
QCoro::Task<bool> choiceDefaultConfirm(QWidget *context, QString title, QString message, QString confirmLabel,
                                       QString cancelLabel)
{
    ConfirmDialogOptions options;
    options.cancelLabel = cancelLabel;
    co_return co_await showOrvaneConfirmDialog(context, title, message, confirmLabel, options);
}

QCoro::Task<std::optional<ProjectMachineBusyChoice>> choiceNoStillOnDialog(QWidget *, ProjectMachineStillOnCopy)
{
    // Without the still-on dialog nothing is stopped on the user's behalf.
    co_return std::nullopt;
}

// Empty when no project is open, so a comparison with a real project uid then simply fails.
QString choiceOpenProjectId()
{
    const std::optional<ProjectModel> &open = appContainer().read<ControllerProject>().project();
    return open ? open->uid : QString();
}

// Carries no message, which is how a caller tells a cancelled choice from a failed apply.
ProjectMachineCommit cancelledCommit() { return ProjectMachineCommit{false, false, false, std::nullopt}; }

// Tells a view that was destroyed from a caller that never had one. The QPointer is null in both
// cases, so hadView must be recorded before the first wait; without a view, mounted() stays true
// and the choice runs to its end.
struct ChoiceContext {
    QPointer<QWidget> view;
    bool hadView = false;
    bool mounted() const { return !hadView || !view.isNull(); }
};

QCoro::Task<std::optional<ProjectMachineBusyChoice>> confirmStillOn(QString busyKind, ChoiceContext context,
                                                                    QString targetLabel, ProjectModel project,
                                                                    ProjectMachineRuntime runtime)
{
    const bool busy = runtime.busy || !busyKind.isEmpty();
    const QString runningLabel = ProjectMachinePlanHelper::byId(runtime.plan).label;
    // describe returns nothing for an offline machine, and commit would take that for a dismissed
    // dialog, so offline is worded as online here.
    const MachinePresence presence =
        runtime.presence == MachinePresence::offline ? MachinePresence::online : runtime.presence;
    const std::optional<ProjectMachineStillOnCopy> copy =
        ProjectMachineStillOnCopy::describe(busy, busyKind, runningLabel, targetLabel, presence, project.name);
    auto &ask = ProjectMachineChoiceHelper::questions().askStillOn;
    // A missing copy or an uninstalled question counts as no answer, which commit turns into a
    // cancelled choice.
    if (!copy || !ask)
        co_return std::nullopt;
    co_return co_await ask(context.view.data(), *copy);
}

QCoro::Task<void> stopLocalWork(ProjectModel project)
{
    QCoro::Task<void> stoppingTurns = appContainer().port<ProjectAssistant>().stopTurnsForMachineChange(project.uid);
    co_await std::move(stoppingTurns);
    // Checked after the turns have stopped, because another project may have been opened during
    // that wait. stopDebug takes no project, so calling it then would end the debug session of the
    // wrong one.
    if (choiceOpenProjectId() == project.uid) {
        QCoro::Task<void> stoppingDebug = appContainer().port<ProjectDebugSession>().stopDebug();
        co_await std::move(stoppingDebug);
    }
}

// The last step of every path that changes something. The controller is held by reference and has
// to outlive the task.
QCoro::Task<ProjectMachineCommit> applyChoice(ControllerProjectMachine &machine, QString planId, QString runningPlan,
                                              ProjectModel project, bool switchRunning, bool forOpen, bool stop)
{
    // Armed before applying on both paths below, while the plan being left is still known from the
    // refreshed runtime.
    if (switchRunning)
        machine.armSwitch(runningPlan, project.uid, planId);
    if (forOpen) {
        // An opening project does not wait for the result: the commit reports applied at once, and
        // a later failure cannot show up in its message.
        machine.scheduleApplyForOpen(planId, project, switchRunning, stop);
        co_return ProjectMachineCommit{true, true, switchRunning, std::nullopt};
    }
    const std::optional<QString> failure = co_await machine.apply(planId, project, switchRunning, stop);
    if (failure)
        co_return ProjectMachineCommit{false, false, false, failure};
    co_return ProjectMachineCommit{true, true, switchRunning, std::nullopt};
}

} // namespace

// One function-local static serves the whole program, so a view that assigns a member changes the
// dialog for later commits too. Until askStillOn is replaced, a choice that needs it ends as
// cancelled.
ProjectMachineChoiceHelper::Questions &ProjectMachineChoiceHelper::questions()
{
    static Questions installed{&choiceNoStillOnDialog, &choiceDefaultConfirm};
    return installed;
}

// Adds what this app is doing itself to what the gateway reported. With "ai" reported and a debug
// session running for the open project, the result is "both".
QString ProjectMachineChoiceHelper::observedBusyKind(const QString &projectId, const QString &reportedBusyKind)
{
    const bool localAi = appContainer().port<ProjectAssistant>().hasPendingChatTurnWorkForProject(projectId);
    // The debug session is not tied to a project id here, so it counts only when the project asked
    // about is the open one.
    const bool localBuild =
        appContainer().port<ProjectDebugSession>().isDebugRunning() && choiceOpenProjectId() == projectId;
    return ProjectMachinePresenceHelper::mergeBusyKind(reportedBusyKind, localAi, localBuild);
}

QString ProjectMachineChoiceHelper::_confirmMessage(const QString &chosenPlanId, const QString &currentPlanId,
                                                    const ProjectModel &project)
{
    const ProjectMachinePlan &chosen = ProjectMachinePlanHelper::byId(chosenPlanId);
    const ProjectMachinePlan &current = ProjectMachinePlanHelper::byId(currentPlanId);
    QString message = chosen.isPaid()
                          ? chosen.label + QStringLiteral(" adds ") + chosen.priceLabel() +
                                QStringLiteral(" on this project's tokens. No monthly fee. Switching takes a few minutes.")
                          : chosen.label + QStringLiteral(" is free. No extra on tokens. Switching takes a few minutes.");
    // The warning about lost time needs both a paid current plan and an expiry still ahead; an
    // expired or missing date adds nothing.
    if (project.machinePlanExpiresAt && *project.machinePlanExpiresAt > Clock::instance().now() && current.isPaid())
        message += QStringLiteral(" The time already paid on ") + current.label + QStringLiteral(" ends with this change.");
    return message;
}

QCoro::Task<ProjectMachineCommit> ProjectMachineChoiceHelper::commit(QString planId, bool confirm,
                                                                     QPointer<QWidget> context, ProjectModel project,
                                                                     bool forOpen, bool replaceConfirmed,
                                                                     ControllerProjectMachine *machinePtr)
{
    ControllerProjectMachine &machine = machinePtr ? *machinePtr : appContainer().read<ControllerProjectMachine>();
    // Built before the first wait, since a view closed during the refresh would otherwise look
    // like a caller without one.
    const ChoiceContext view{context, !context.isNull()};
    const ProjectMachineRuntime runtime = co_await machine.refreshRuntime(project.uid, true, project);
    if (!view.mounted())
        co_return cancelledCommit();
    const QString savedPlan = projectEffectivePlanId(project);
    const QString busyKind = observedBusyKind(project.uid, runtime.busyKind);
    const bool busy = runtime.busy || !busyKind.isEmpty();
    const QString runningPlan = runtime.plan;
    const QString targetLabel = ProjectMachinePlanHelper::byId(planId).label;
    const ProjectMachineChoiceKind kind =
        ProjectMachinePresenceHelper::choose(busy, planId, runtime.presence, runningPlan, savedPlan);

    switch (kind) {
    // The chosen plan is already in place, so the caller goes on and nothing is written.
    case ProjectMachineChoiceKind::reuse:
        co_return ProjectMachineCommit{true, false, false, std::nullopt};
    // The right machine is running and only the saved plan differs, so the plan is applied without
    // a question, a switch or a stop.
    case ProjectMachineChoiceKind::align:
        co_return co_await applyChoice(machine, planId, runningPlan, project, false, forOpen, false);
    case ProjectMachineChoiceKind::ask: {
        if (!replaceConfirmed) {
            const std::optional<ProjectMachineBusyChoice> choice =
                co_await confirmStillOn(busyKind, view, targetLabel, project, runtime);
            if (!view.mounted() || !choice)
                co_return cancelledCommit();
            // Keeping the machine is a successful answer: the caller proceeds, but the saved plan
            // stays as it was.
            if (*choice == ProjectMachineBusyChoice::keep)
                co_return ProjectMachineCommit{true, false, false, std::nullopt};
        }
        // A failure to stop local work is logged and does not block the switch the user has agreed
        // to.
        try {
            co_await stopLocalWork(project);
        } catch (...) {
            log(QStringLiteral("ProjectMachineChoiceHelper.stop: ") + errorText(std::current_exception()));
        }
        if (!view.mounted())
            co_return cancelledCommit();
        // The one path that passes stop as true, because only here was the running machine found
        // busy.
        co_return co_await applyChoice(machine, planId, runningPlan, project, true, forOpen, true);
    }
    case ProjectMachineChoiceKind::replace:
    case ProjectMachineChoiceKind::savePlan:
        break;
    }
    const bool replacing = kind == ProjectMachineChoiceKind::replace;
    // An idle running machine gets the still-on question unless the caller confirmed earlier or
    // wants the yes/no confirmation, so at most one of the two dialogs appears.
    if (replacing && !replaceConfirmed && !confirm) {
        const std::optional<ProjectMachineBusyChoice> choice =
            co_await confirmStillOn(busyKind, view, targetLabel, project, runtime);
        if (!view.mounted() || !choice)
            co_return cancelledCommit();
        if (*choice == ProjectMachineBusyChoice::keep)
            co_return ProjectMachineCommit{true, false, false, std::nullopt};
    } else if (confirm && planId != savedPlan) {
        const QString title = QStringLiteral("Use ") + targetLabel + QStringLiteral("?");
        const QString message = _confirmMessage(planId, savedPlan, project);
        const QString confirmLabel = QStringLiteral("Switch machine");
        const QString cancelLabel = QStringLiteral("Cancel");
        const bool agreed = co_await questions().confirm(view.view.data(), title, message, confirmLabel, cancelLabel);
        if (!view.mounted() || !agreed)
            co_return cancelledCommit();
    }
    // replacing is false for savePlan, so with no machine running no switch is armed and just the
    // plan is applied.
    co_return co_await applyChoice(machine, planId, runningPlan, project, replacing, forOpen, false);
}

} // namespace orvane
