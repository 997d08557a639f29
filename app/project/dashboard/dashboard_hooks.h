#pragma once

#include "app/core/slot_table.h"

#include "app/project/project_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

class ChangeNotifier;

// What the dashboard screen needs of areas above the project folder (the
// IDE's settings dialog, the assistant, support, feedback) and of
// the machine views and the icon lookup; app/shell/feature_hooks.cpp fills
// every slot at start-up, a stand-in that says so once where the feature is
// not there yet, and the wiring test checks that none is left empty.
struct DashboardHooks {
    // ---- IDE ----------------------------------------------------------------
    // The settings dialog; with a project and openTeamAccess it opens on the
    // project's team and access section.
    std::function<QCoro::Task<void>(QWidget *context, std::optional<ProjectModel> project, bool openTeamAccess)>
        showIdeSettingsDialog;

    // ---- Assistant, support, feedback, billing ------------------------------
    std::function<int(const QString &projectId)> busyAgentCountForProject;
    std::function<bool()> supportHasUnread;
    std::function<bool()> feedbackHasUnread;
    // Notifiers whose changes re-read the values above (assistant, support,
    // feedback, collaboration); each may be null.
    std::function<QList<ChangeNotifier *>()> liveNotifiers;

    // The project machine's presence dot for a card's top-left corner (the
    // machine views own it); none leaves the corner to the busy badge.
    std::function<QWidget *(const ProjectModel &project)> createMachinePresenceDot;

    // ---- Icons ----------------------------------------------------------------
    // The app icon among a local folder's files, for a project type.
    std::function<QCoro::Task<std::optional<QString>>(QString root, QString typeId)> resolveAppIconPathInRoot;
    // The app icon in the project's managed local copy.
    std::function<QCoro::Task<std::optional<QString>>(QString projectId, QString typeId)>
        resolveAppIconPathForProject;

    ORVANE_SLOTS("DashboardHooks", showIdeSettingsDialog, busyAgentCountForProject, supportHasUnread,
                 feedbackHasUnread, liveNotifiers, createMachinePresenceDot,
                 resolveAppIconPathInRoot, resolveAppIconPathForProject)

    static DashboardHooks &installed();
};

} // namespace orvane
