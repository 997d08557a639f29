#pragma once

#include "app/project/project_machine_open_result.h"
#include "app/project/project_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// What the dashboard's controller and opening flow need of areas above the
// project folder (the assistant, chat sessions, the IDE, previews, the
// linked cloud project, the machine dialog); app/shell/feature_hooks.cpp
// fills these at start-up. An empty hook does nothing (or answers none).
struct DashboardControllerHooks {
    // ---- The IDE's shared task-progress dialog ----------------------------
    // Runs the task under the dialog with its title; the closing text is
    // successText() after success and failureText after a failure, which
    // passes on. Without the hook the task simply runs.
    std::function<QCoro::Task<void>(std::function<QCoro::Task<void>()> task, QString title,
                                    std::function<QString()> successText, QString failureText)>
        runTaskProgress;
    // Moves the shown dialog (if any) to the fraction with the detail.
    std::function<void(QString detail, double fraction, QString title)> updateTaskProgress;

    // ---- Closing down a project that is being removed, in this order ------
    // Aborts the project's running agent turns; the caller waits at most 5 s.
    std::function<QCoro::Task<void>(QString projectId)> abortActiveTurnForWorkspaceLeave;
    std::function<void(QString projectId)> discardParkedProject;
    // Both started and not waited for.
    std::function<QCoro::Task<void>()> stopEditorLockSession;
    std::function<QCoro::Task<void>()> stopEditorPresenceSession;
    std::function<void()> resetEditorState;
    std::function<void()> clearSkillsForClosedProject;
    std::function<QCoro::Task<void>()> stopWorkspaceChildProcesses;
    std::function<QCoro::Task<void>()> detachForegroundKeepBackgroundTurns;

    // ---- The linked cloud project -----------------------------------------
    // The linked cloud project id, or none. The dashboard always passes
    // readProjectFiles false: the project's files are written by the agent
    // and must not choose what gets deleted.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> localDiskPath, QString projectId,
                                                      bool readProjectFiles)>
        resolveLinkedFirebaseProject;
    // Deletes that cloud project; a FirebaseProjectSetupException carries a
    // message for the user.
    std::function<QCoro::Task<void>(QString firebaseProjectId)> deleteLinkedFirebaseProject;

    // ---- Opening ------------------------------------------------------------
    // The machine choice dialog; only an owner may change the plan. It runs
    // waitUntilReady as soon as it opens (when given): none closes it without
    // an answer, a record lets it go on with that record.
    std::function<QCoro::Task<std::optional<ProjectMachineOpenResult>>(
        QWidget *context, ProjectModel project, bool canChangePlan,
        std::function<QCoro::Task<std::optional<ProjectModel>>()> waitUntilReady)>
        showProjectMachineOpenDialog;

    static DashboardControllerHooks &installed();
};

} // namespace orvane
