#pragma once

#include "app/core/change_notifier.h"

namespace orvane {

enum class AppUpdatePhase {
    idle,           // no update required
    updateRequired,
    waitingForAi,   // the update waits until the assistant is idle
    downloading,
    installing,
    relaunching,
    failed,
};

// State of a forced update. Other controllers read the phase: while an
// update is under way (any phase but idle and failed) the connectivity
// controller must not pull the user off the update screen.
class ControllerAppUpdate : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerAppUpdate() = default;

    AppUpdatePhase phase() const { return m_phase; }
    void setPhase(AppUpdatePhase phase);

private:
    AppUpdatePhase m_phase = AppUpdatePhase::idle;
};

} // namespace orvane
