#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// Ends what the build, run and preview tools started for the open workspace,
// so that the program can exit without leaving children behind.
class PreviewLifecycleHelper {
public:
    // Stops every preview build and the running debug or preview session.
    // Never fails: errors of a stop are swallowed. Completes at once when
    // nothing runs.
    static QCoro::Task<void> stopWorkspaceChildProcesses();
};

} // namespace orvane
