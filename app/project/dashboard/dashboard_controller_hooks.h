#pragma once

#include "app/core/slot_table.h"

#include "app/project/project_machine_open_result.h"
#include "app/project/project_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// What the dashboard's controller needs of areas above the project folder
// (the assistant, chat sessions, the editor lock); app/shell/feature_hooks.cpp
// fills every slot at start-up and the wiring test checks that none is left
// empty.
struct DashboardControllerHooks {
    // ---- Closing down a project that is being removed, in this order ------
    // Aborts the project's running agent turns; the caller waits at most 5 s.
    std::function<QCoro::Task<void>(QString projectId)> abortActiveTurnForWorkspaceLeave;
    std::function<void(QString projectId)> discardParkedProject;
    // Started and not waited for.
    std::function<QCoro::Task<void>()> stopEditorLockSession;
    std::function<QCoro::Task<void>()> detachForegroundKeepBackgroundTurns;

    ORVANE_SLOTS("DashboardControllerHooks", abortActiveTurnForWorkspaceLeave, discardParkedProject,
                 stopEditorLockSession, detachForegroundKeepBackgroundTurns)

    static DashboardControllerHooks &installed();
};

} // namespace orvane
