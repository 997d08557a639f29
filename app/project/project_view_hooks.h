#pragma once

#include "app/project/project_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

class QWidget;

namespace orvane {

// What the project views need of the IDE workbench, which sits above them;
// app/shell/feature_hooks.cpp fills these at start-up.
struct ProjectViewHooks {
    using LongTask = std::function<QCoro::Task<void>()>;
    // Runs `task` under the IDE's long-task progress overlay titled `title`:
    // `successTitle` as its finished state, `failureTitle` of the error as
    // its failed one; the task's failure is passed on. Empty: the task runs
    // without an overlay.
    std::function<QCoro::Task<void>(LongTask task, QString title, QString successTitle,
                                    std::function<QString(std::exception_ptr)> failureTitle)>
        runLongTask;
    // Opens the IDE settings dialog at the project's machine section.
    std::function<QCoro::Task<void>(QWidget *context, ProjectModel project)> openMachineSettings;

    static ProjectViewHooks &installed();

    // Runs through the hook, or plainly when it is empty.
    static QCoro::Task<void> runLong(LongTask task, QString title, QString successTitle,
                                     std::function<QString(std::exception_ptr)> failureTitle);
};

// The floating snack bar of the window that holds `context`; a log line when
// there is none.
void projectShowSnackBar(QWidget *context, const QString &text);

} // namespace orvane
