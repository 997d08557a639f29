#include "app/toolchain/preview_lifecycle_helper.h"

namespace orvane {

QCoro::Task<void> PreviewLifecycleHelper::stopWorkspaceChildProcesses()
{
    // Nothing in this build starts preview builds or debug sessions yet, so
    // there is never anything to stop.
    co_return;
}

} // namespace orvane
