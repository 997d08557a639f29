#include "app/shell/controller_app_update.h"

namespace orvane {

void ControllerAppUpdate::setPhase(AppUpdatePhase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    notifyListeners();
}

} // namespace orvane
