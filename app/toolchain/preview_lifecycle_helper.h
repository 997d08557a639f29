#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// Ends the preview build of the open workspace when it is left, when its
// project is deleted or exported, or before the application updates itself.
class PreviewLifecycleHelper {
public:
    static constexpr qint64 stopWaitLimitMs = 20000;

    // The same as stopAllPreviewBuilds.
    static QCoro::Task<void> stopWorkspaceChildProcesses();
    // Unless the application is exiting (its builds are then left running in
    // the cloud), stops the preview session and waits for it at most 20 s.
    // Never fails.
    static QCoro::Task<void> stopAllPreviewBuilds();
};

} // namespace orvane
