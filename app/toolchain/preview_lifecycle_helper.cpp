#include "app/toolchain/preview_lifecycle_helper.h"

#include "app/core/async.h"
#include "app/platform/app_process_exit_helper.h"

namespace orvane {

QCoro::Task<void> PreviewLifecycleHelper::stopWorkspaceChildProcesses()
{
    // Nothing in this build starts preview builds or debug sessions yet, so
    // there is never anything to stop.
    co_return;
}

namespace {

PreviewLifecycleHelper::StopSession &installedStop()
{
    static PreviewLifecycleHelper::StopSession stop;
    return stop;
}

} // namespace

PreviewLifecycleHelper::StopSession PreviewLifecycleHelper::setStopSession(StopSession stop)
{
    StopSession previous = installedStop();
    installedStop() = std::move(stop);
    return previous;
}

bool PreviewLifecycleHelper::hasStopSession() { return bool(installedStop()); }

QCoro::Task<void> PreviewLifecycleHelper::stopAllPreviewBuilds()
{
    if (AppProcessExitHelper::exitUnderWay() || !installedStop())
        co_return;
    try {
        co_await waitAtMost(installedStop()(), stopWaitLimitMs);
    } catch (...) {
        // A session that fails to stop is left to the retries of the caller.
    }
}

} // namespace orvane
