#pragma once

#include "app/core/slot_table.h"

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
    // Opens the IDE settings dialog at the project's machine section.
    std::function<QCoro::Task<void>(QWidget *context, ProjectModel project)> openMachineSettings;

    ORVANE_SLOTS("ProjectViewHooks", openMachineSettings)

    static ProjectViewHooks &installed();
};

// The floating snack bar of the window that holds `context`; a log line when
// there is none.
void projectShowSnackBar(QWidget *context, const QString &text);

} // namespace orvane
