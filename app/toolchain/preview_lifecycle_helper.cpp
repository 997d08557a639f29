/*
 * Stops the open project's debug session through the registered ToolchainIdePort, with a time
 * limit on the wait.
 */
#include "app/toolchain/preview_lifecycle_helper.h"

#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/platform/app_exit_state.h"
#include "app/toolchain/toolchain_ide_port.h"

namespace orvane {

QCoro::Task<void> PreviewLifecycleHelper::stopWorkspaceChildProcesses()
{
    QCoro::Task<void> stopping = stopAllPreviewBuilds();
    co_await std::move(stopping);
}

QCoro::Task<void> PreviewLifecycleHelper::stopAllPreviewBuilds()
{
    if (AppExitState::appExiting())
        co_return;
    try {
        // The port lookup sits inside the try as well, so its failure does not reach the caller
        // either.
        QCoro::Task<void> stopping = appContainer().port<ToolchainIdePort>().stopDebug();
        co_await waitAtMost(std::move(stopping), stopWaitLimitMs);
    } catch (...) {
        // The caller goes on whatever happened to the stop.
    }
}

} // namespace orvane
