/*
 * Declares the start-up services backed by the real application; the class has no data members and
 * is reached through one shared instance. Steps that return a task are for the caller to await,
 * the others return directly.
 */
#pragma once

#include "app/shell/init_app_services.h"

namespace orvane {

// The start-up sequence's view of the real controllers and helpers.
class DefaultInitAppServices final : public InitAppServices {
public:
    static DefaultInitAppServices &instance();

    void checkAppLifeCycle() override;
    QCoro::Task<void> ensureLaunchCoreReady() override;
    QCoro::Task<void> initConnectivity() override;
    QCoro::Task<void> initSignIn() override;
    QCoro::Task<void> initConfig() override;
    // This step and the two after it start their work and return before it is done.
    void deleteLeftoverManagedRuntimes() override;
    void initNotifications() override;
    void loadProjects() override;
    bool isUserSignedIn() override;
    bool isConnected() override;
    // Not the opposite of isConnected(): it is false while the status is still unknown.
    bool isKnownDisconnected() override;
    QCoro::Task<void> initSession() override;
    QCoro::Task<void> hydrateIdeSettings() override;
    QCoro::Task<void> syncUserModelFromAuth() override;
    QCoro::Task<bool> checkInternetConnection() override;
    QCoro::Task<QDateTime> networkNowUtc() override;
    // Also attaches the configuration listener, so later changes start refreshes themselves.
    QCoro::Task<void> refreshUpdateRequirement() override;
    QCoro::Task<bool> shouldUpdate() override;
    bool isMaintenance() override;
    QWidget *navigatorContext() override;
    void goToOldAppVersionView(QWidget *context) override;
    void goToMaintenanceView(QWidget *context) override;
    void goToNoInternetView(QWidget *context) override;
    void goToSignInView(QWidget *context) override;
    void routeSignedInHome(QWidget *context) override;
};

} // namespace orvane
