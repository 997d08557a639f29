/*
 * Tells from a route's name whether popping must stop there.
 */
#include "app/ide/workbench/ide_modal_host_helper.h"

#include "app/ide/ide_task_progress_helper.h"

namespace orvane {

bool IdeModalHostHelper::shouldStopPoppingHost(const std::optional<QString> &routeName)
{
    if (!routeName)
        return true;
    if (*routeName == QLatin1String("/DashboardView") || *routeName == QLatin1String("/CreateProjectView") ||
        *routeName == QLatin1String("/ProjectEditorView"))
        return true;
    // Only the progress route's own name gives false and lets the popping go on.
    return *routeName != IdeTaskProgressHelper::routeName;
}

} // namespace orvane
