#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// What the open project gets before the agent's first turn in it. The turn
// runner's area implements it; the runner hands it out.
class AiOpenProjectInfrastructure {
public:
    virtual ~AiOpenProjectInfrastructure() = default;

    // The editor booted a workspace: the project gets what the agent needs
    // in it (sign-in boot, brand identity, stack facts). Failures are
    // logged, never raised.
    virtual QCoro::Task<void> ensureOrvaneStackInfrastructureForOpenProject() = 0;
};

} // namespace orvane
