#pragma once

#include "app/project/project_machine_still_on_copy.h"
#include "app/project/project_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

class ControllerProjectMachine;

// The outcome of choosing a machine plan.
struct ProjectMachineCommit {
    // The caller may go on (open the project, close the dialog).
    bool ok = false;
    bool applied = false;
    bool switching = false;
    std::optional<QString> message;
};

// Decides what choosing a plan means for the machine that may be running and
// carries it out, asking the user where a running machine would stop.
class ProjectMachineChoiceHelper {
public:
    // The questions commit asks; views install the dialogs.
    struct Questions {
        // The still-on dialog: keep, stop, or none when dismissed.
        std::function<QCoro::Task<std::optional<ProjectMachineBusyChoice>>(QWidget *context,
                                                                           ProjectMachineStillOnCopy copy)>
            askStillOn;
        // A yes/no confirmation: true only for yes.
        std::function<QCoro::Task<bool>(QWidget *context, QString title, QString message, QString confirmLabel,
                                        QString cancelLabel)>
            confirm;
    };
    static Questions &questions();

    static QCoro::Task<ProjectMachineCommit> commit(QString planId, bool confirm, QPointer<QWidget> context,
                                                    ProjectModel project, bool forOpen, bool replaceConfirmed = false,
                                                    ControllerProjectMachine *machine = nullptr);
    static QString observedBusyKind(const QString &projectId, const QString &reportedBusyKind);
    static QString _confirmMessage(const QString &chosenPlanId, const QString &currentPlanId,
                                   const ProjectModel &project);
};

} // namespace orvane
