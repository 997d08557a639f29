/*
 * Reruns the initialisation through InitAppHelper, but does nothing when there is no current
 * navigation context.
 */
#include "app/shell/restart_app.h"

#include "app/platform/navigation_service.h"
#include "app/shell/init_app_helper.h"

namespace orvane {

QCoro::Task<void> RestartApp::restart()
{
    if (!NavigationService::currentContext())
        co_return;
    co_await InitAppHelper::instance().initApp(false);
}

} // namespace orvane
