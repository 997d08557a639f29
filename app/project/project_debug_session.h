#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// What the project area needs of the IDE's debug session, which sits above
// it. Registered at start-up.
class ProjectDebugSession {
public:
    static constexpr const char *portName = "ProjectDebugSession";

    virtual ~ProjectDebugSession() = default;

    virtual bool isDebugRunning() = 0;
    virtual QCoro::Task<void> stopDebug() = 0;
};

} // namespace orvane
