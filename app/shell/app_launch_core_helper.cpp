/*
 * Runs the start-up steps behind one state that lives as long as the process. setSteps() fills the
 * steps, ensureReady() starts a run or joins the one in _pending, and _run() works through the
 * steps in order and marks the state ready at the end. An empty step is skipped; one that throws
 * ends the run.
 */
#include "app/shell/app_launch_core_helper.h"

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"

namespace orvane {
namespace {

struct LaunchCoreState {
    bool _ready = false;
    SharedOperation<void> _pending;
    AppLaunchCoreHelper::Steps steps;
};

LaunchCoreState &launchCoreState()
{
    static LaunchCoreState state;
    return state;
}

} // namespace

void AppLaunchCoreHelper::setSteps(Steps steps) { launchCoreState().steps = std::move(steps); }

const AppLaunchCoreHelper::Steps &AppLaunchCoreHelper::steps() { return launchCoreState().steps; }

bool AppLaunchCoreHelper::isReady() { return launchCoreState()._ready; }

bool AppLaunchCoreHelper::isPending() { return launchCoreState()._pending.isRunning(); }

void AppLaunchCoreHelper::resetForTest()
{
    auto &state = launchCoreState();
    state._ready = false;
    state.steps = Steps{};
}

QCoro::Task<void> AppLaunchCoreHelper::ensureReady()
{
    auto &state = launchCoreState();
    if (state._ready)
        co_return;
    co_await state._pending.run([] { return _run(); });
}

QCoro::Task<void> AppLaunchCoreHelper::_run()
{
    // Copied: a test may install new steps while an old run is still going.
    const Steps steps = launchCoreState().steps;
    try {
        // Without a backendAppExists step the backend counts as absent and initializeBackend runs.
        // An answer of true skips it, as on a retry after a later step failed.
        if (!steps.backendAppExists || !steps.backendAppExists()) {
            if (steps.initializeBackend)
                co_await steps.initializeBackend();
        }
        if (steps.installCrashReporting)
            steps.installCrashReporting();
        if (steps.ensureGoogleSignIn)
            co_await steps.ensureGoogleSignIn();
        if (steps.initLocalStorage)
            co_await steps.initLocalStorage();
        if (steps.startAnalytics)
            steps.startAnalytics();
        if (steps.preloadFonts)
            steps.preloadFonts();
        // Reached only when no step threw; until then a new ensureReady() starts again from the
        // first step.
        launchCoreState()._ready = true;
    } catch (...) {
        log(QStringLiteral("AppLaunchCoreHelper: ") + errorWithStack(errorText(std::current_exception())));
        throw;
    }
}

} // namespace orvane
