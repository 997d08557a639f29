#pragma once

#include "app/core/slot_table.h"

#include "app/account/delete_account_project_cleanup.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// What the account needs of areas above it; app/shell/feature_hooks.cpp fills
// every slot at start-up, a stand-in that says so once where the feature is
// not there yet, and the wiring test checks that none is left empty.
struct AccountHooks {
    // The AI assistant drops billing ids and run tokens of running turns.
    std::function<void()> onPersonalCursorApiKeyUpdated;
    // The AI assistant recomputes its skill after a change of the cached user.
    std::function<void()> reconcileSkillForAccount;
    // Downloads the IDE settings of the signed-in user.
    std::function<QCoro::Task<void>()> hydrateIdeSettings;
    // Starts the unread-badge watches of support and feedback.
    std::function<void()> startUnreadBadgeWatches;
    // Stops the watches of other areas that follow the signed-in user (the
    // dashboard's search timers, collaboration streams, unread badges).
    std::function<QCoro::Task<void>()> cancelUserStreams;

    // Account deletion. The dashboard's loaded project list (empty without
    // the hook).
    std::function<QList<AccountProjectRef>()> loadedProjects;
    // Deletes those projects one after another, each with its choices; fails
    // with the first project's error. Without the hook a non-empty list
    // cannot be deleted and the deletion fails.
    std::function<QCoro::Task<void>(QMap<QString, DeleteAccountProjectCleanup>)> deleteAllUserProjects;
    // Cancels the dashboard's pending search timers.
    std::function<void()> cancelDashboardSearch;

    ORVANE_SLOTS("AccountHooks", onPersonalCursorApiKeyUpdated, reconcileSkillForAccount, hydrateIdeSettings,
                 startUnreadBadgeWatches, cancelUserStreams, loadedProjects, deleteAllUserProjects,
                 cancelDashboardSearch)

    static AccountHooks &installed();
};

} // namespace orvane
