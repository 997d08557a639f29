#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// What the account needs of areas above it; app/shell/feature_hooks.cpp fills
// these at start-up. An empty hook does nothing.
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

    static AccountHooks &installed();
};

} // namespace orvane
