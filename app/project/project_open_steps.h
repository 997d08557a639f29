#pragma once

#include "app/project/project_machine_open_result.h"
#include "app/project/project_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace orvane {

// What both roads to the editor (the dashboard's cards and the support desk)
// do on screen and beyond. defaults() uses the account, the snack-bar host,
// the notice dialog, the machine dialog hook, the machine choice commit, the
// editor open helper and the navigator; tests replace single steps.
struct ProjectOpenSteps {
    using WaitUntilReady = std::function<QCoro::Task<std::optional<ProjectModel>>()>;
    // Carries out the owner's answer while the machine dialog stays up.
    using SettleChoice = std::function<QCoro::Task<void>(ProjectMachineOpenResult answer)>;

    std::function<std::optional<QString>()> currentUserId;
    // The account role is dev, admin or superadmin (also what makes an open
    // from the support desk a support session).
    std::function<bool()> canLoadExistingProject;
    std::function<void(QWidget *context, QString message)> showSnackBar;
    std::function<QCoro::Task<void>(QWidget *context, QString message)> showNotice;
    std::function<QCoro::Task<std::optional<ProjectMachineOpenResult>>(QWidget *context, ProjectModel project,
                                                                       bool canChangePlan,
                                                                       WaitUntilReady waitUntilReady,
                                                                       SettleChoice settle)>
        showMachineDialog;
    // The owner's choice committed: go on, and an optional message.
    std::function<QCoro::Task<std::pair<bool, std::optional<QString>>>(QWidget *context, QString planId,
                                                                       ProjectModel project, bool replaceConfirmed)>
        commitMachineChoice;
    std::function<void(ProjectModel project, bool openedAsSupport)> beginCloudEditorOpen;
    std::function<void(QWidget *context)> goToProjectEditorView;

    static ProjectOpenSteps defaults();
};

// The machine choice both roads share: the dialog (only an owner may change
// the plan) and, for the owner, the commit, which runs before the dialog
// closes. False when cancelled, when the context went away, or when the
// commit says not to go on.
QCoro::Task<bool> chooseProjectMachineForOpen(ProjectOpenSteps steps, QPointer<QWidget> context,
                                              ProjectModel project, ProjectOpenSteps::WaitUntilReady waitUntilReady);

} // namespace orvane
