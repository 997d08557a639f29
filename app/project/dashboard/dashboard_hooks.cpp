/*
 * Holds the one shared table of dashboard slots, built on first use.
 */
#include "app/project/dashboard/dashboard_hooks.h"

namespace orvane {

DashboardHooks &DashboardHooks::installed()
{
    static DashboardHooks hooks;
    return hooks;
}

} // namespace orvane
