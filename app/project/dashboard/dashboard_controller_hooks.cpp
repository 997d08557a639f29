/*
 * Holds the one shared table of dashboard controller slots, built on first use.
 */
#include "app/project/dashboard/dashboard_controller_hooks.h"

namespace orvane {

DashboardControllerHooks &DashboardControllerHooks::installed()
{
    static DashboardControllerHooks hooks;
    return hooks;
}

} // namespace orvane
