#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvane {

// Everything the initialisation sequence reads or starts, behind one seam, so
// that the sequence can be run against fakes. The program uses
// DefaultInitAppServices, which forwards to the real controllers.
class InitAppServices {
public:
    virtual ~InitAppServices() = default;

    virtual void checkAppLifeCycle() = 0;
    virtual QCoro::Task<void> ensureLaunchCoreReady() = 0;

    virtual QCoro::Task<void> initConnectivity() = 0;
    virtual QCoro::Task<void> initSignIn() = 0;
    virtual QCoro::Task<void> initConfig() = 0;

    // Started without waiting; they never fail.
    virtual void deleteLeftoverManagedRuntimes() = 0;
    virtual void initNotifications() = 0;
    virtual void loadProjects() = 0;

    virtual bool isUserSignedIn() = 0;
    // The connectivity status is connected (false while unknown).
    virtual bool isConnected() = 0;
    // A status is known and it is not connected.
    virtual bool isKnownDisconnected() = 0;

    virtual QCoro::Task<void> initSession() = 0;
    virtual QCoro::Task<void> hydrateIdeSettings() = 0;
    virtual QCoro::Task<void> syncUserModelFromAuth() = 0;

    virtual QCoro::Task<bool> checkInternetConnection() = 0;
    virtual QCoro::Task<QDateTime> networkNowUtc() = 0;

    // attachConfigListener, then refreshUpdateRequirement.
    virtual QCoro::Task<void> refreshUpdateRequirement() = 0;
    virtual QCoro::Task<bool> shouldUpdate() = 0;
    virtual bool isMaintenance() = 0;

    // The root navigator's context, none before it is mounted.
    virtual QWidget *navigatorContext() = 0;
    virtual void goToOldAppVersionView(QWidget *context) = 0;
    virtual void goToMaintenanceView(QWidget *context) = 0;
    virtual void goToNoInternetView(QWidget *context) = 0;
    virtual void goToSignInView(QWidget *context) = 0;
    virtual void routeSignedInHome(QWidget *context) = 0;
};

} // namespace orvane
