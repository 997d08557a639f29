/*
 * Turns the steps of the start-up sequence into calls on the real controllers and helpers.
 * Controllers are looked up in the app container when a step runs and no state is kept here, so
 * one shared object is enough. Steps that return a task let the sequence wait and see failures,
 * while the three spawned ones run beside it. Navigation steps pass the caller's widget on.
 */
#include "app/shell/default_init_app_services.h"

#include "app/account/account_profile_setup_helper.h"
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ide/controller_ide_settings.h"
#include "app/platform/app_lifecycle_helper.h"
#include "app/platform/app_version.h"
#include "app/platform/controller_config.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/network_time_helper.h"
#include "app/platform/notifications_helper.h"
#include "app/project/controller_dashboard.h"
#include "app/remote/controller_network.h"
#include "app/remote/services.h"
#include "app/shell/app_launch_core_helper.h"
#include "app/shell/controller_app_update.h"
#include "app/toolchain/orvane_runtime_paths.h"

namespace orvane {

namespace {
ControllerNavigator &navigation() { return appContainer().read<ControllerNavigator>(); }
} // namespace

DefaultInitAppServices &DefaultInitAppServices::instance()
{
    // Built on the first call and alive until the program ends, so callers may keep the reference.
    static DefaultInitAppServices services;
    return services;
}

void DefaultInitAppServices::checkAppLifeCycle() { AppLifecycleHelper::instance().checkAppLifeCycle(); }

QCoro::Task<void> DefaultInitAppServices::ensureLaunchCoreReady() { return AppLaunchCoreHelper::ensureReady(); }

// Hands back the controller's own task with no coroutine in between: awaiting it waits for the
// controller's work and rethrows what that work throws.
QCoro::Task<void> DefaultInitAppServices::initConnectivity()
{
    return appContainer().read<ControllerNetwork>().initConnectivity();
}

QCoro::Task<void> DefaultInitAppServices::initSignIn()
{
    // The outcome is not used by the sequence.
    co_await appContainer().read<ControllerAccount>().initSignIn();
}

QCoro::Task<void> DefaultInitAppServices::initConfig() { return appContainer().read<ControllerConfig>().initConfig(); }

void DefaultInitAppServices::deleteLeftoverManagedRuntimes()
{
    // Spawned rather than awaited, as are the next two steps: the sequence goes on before the work
    // is done. The string names the task.
    spawn(OrvaneRuntimePaths::deleteLeftoverManagedRuntimes(), QStringLiteral("deleteLeftoverManagedRuntimes"));
}

void DefaultInitAppServices::initNotifications()
{
    spawn(NotificationsHelper::instance().initNotifications(), QStringLiteral("initNotifications"));
}

void DefaultInitAppServices::loadProjects()
{
    spawn(appContainer().read<ControllerDashboard>().loadProjects(), QStringLiteral("loadProjects"));
}

bool DefaultInitAppServices::isUserSignedIn() { return appContainer().read<ControllerAccount>().isUserSignedIn(); }

bool DefaultInitAppServices::isConnected() { return appContainer().read<ControllerNetwork>().isConnected(); }

// True needs a status that is known and says offline. An unknown status gives false, so a caller
// cannot replace this with a negated isConnected().
bool DefaultInitAppServices::isKnownDisconnected()
{
    auto &network = appContainer().read<ControllerNetwork>();
    return network.statusKnown() && !network.isConnected();
}

QCoro::Task<void> DefaultInitAppServices::initSession() { return appContainer().read<ControllerAccount>().initSession(); }

QCoro::Task<void> DefaultInitAppServices::hydrateIdeSettings()
{
    return appContainer().read<ControllerIdeSettings>().hydrateFromServer();
}

QCoro::Task<void> DefaultInitAppServices::syncUserModelFromAuth()
{
    return AccountProfileSetupHelper::syncUserModelFromAuth();
}

QCoro::Task<bool> DefaultInitAppServices::checkInternetConnection()
{
    return Services::instance().checkInternetConnection();
}

QCoro::Task<QDateTime> DefaultInitAppServices::networkNowUtc() { return NetworkTimeHelper::instance().nowUtc(); }

QCoro::Task<void> DefaultInitAppServices::refreshUpdateRequirement()
{
    auto &update = appContainer().read<ControllerAppUpdate>();
    // Attached before the refresh is awaited, so a configuration change that arrives meanwhile
    // starts a refresh of its own instead of being missed.
    update.attachConfigListener();
    co_await update.refreshUpdateRequirement();
}

QCoro::Task<bool> DefaultInitAppServices::shouldUpdate() { return AppVersion::shouldUpdate(); }

bool DefaultInitAppServices::isMaintenance()
{
    // Reads the configuration held at this moment and waits for nothing, so initConfig() belongs
    // before it.
    return appContainer().read<ControllerConfig>().remoteConfig().isMaintenance;
}

QWidget *DefaultInitAppServices::navigatorContext() { return NavigationService::currentContext(); }

void DefaultInitAppServices::goToOldAppVersionView(QWidget *context) { navigation().goToOldAppVersionView(context); }

void DefaultInitAppServices::goToMaintenanceView(QWidget *context) { navigation().goToMaintenanceView(context); }

void DefaultInitAppServices::goToNoInternetView(QWidget *context) { navigation().goToNoInternetView(context); }

void DefaultInitAppServices::goToSignInView(QWidget *context) { navigation().goToSignInView(context); }

void DefaultInitAppServices::routeSignedInHome(QWidget *context)
{
    AccountProfileSetupHelper::routeSignedInHome(context);
}

} // namespace orvane
