#pragma once

#include "app/core/slot_table.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// The one-time initialisation the rest of the system relies on. One run at a
// time, shared by every caller; a failed run can be retried; success is final.
class AppLaunchCoreHelper {
public:
    // The steps of a run, in order. The entry installs the real ones; tests
    // install their own.
    struct Steps {
        std::function<bool()> backendAppExists;
        std::function<QCoro::Task<void>()> initializeBackend;
        std::function<void()> installCrashReporting;
        std::function<QCoro::Task<void>()> ensureGoogleSignIn;
        std::function<QCoro::Task<void>()> initLocalStorage;
        // Started without waiting.
        std::function<void()> startAnalytics;
        std::function<void()> preloadFonts;

        ORVANE_SLOTS("AppLaunchCoreHelper.Steps", backendAppExists, initializeBackend, installCrashReporting,
                     ensureGoogleSignIn, initLocalStorage, startAnalytics, preloadFonts)
    };

    static void setSteps(Steps steps);
    static const Steps &steps();
    static QCoro::Task<void> ensureReady();
    static bool isReady();
    static bool isPending();
    static void resetForTest();

private:
    static QCoro::Task<void> _run();
};

} // namespace orvane
