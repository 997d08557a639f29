#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// Ends what the build, run and preview tools started for the open workspace,
// so that the program can exit without leaving children behind.
class PreviewLifecycleHelper {
public:
    // Stops every preview build and the running debug or preview session.
    // Never fails: errors of a stop are swallowed. Completes at once when
    // nothing runs.
    static QCoro::Task<void> stopWorkspaceChildProcesses();

    // Unless the application is exiting, stops the running debug or preview
    // session and waits for it at most 20 s, so that no child process holds
    // files of a folder about to be deleted. Never fails.
    static QCoro::Task<void> stopAllPreviewBuilds();
    static constexpr qint64 stopWaitLimitMs = 20000;

    // What stops the session; the run surfaces install it. Returns the
    // previous one.
    using StopSession = std::function<QCoro::Task<void>()>;
    static StopSession setStopSession(StopSession stop);
    static bool hasStopSession();
};

} // namespace orvane
