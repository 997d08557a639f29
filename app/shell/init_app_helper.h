#pragma once

#include "app/shell/controller_first_view.h"
#include "app/shell/init_app_services.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvane {

// The initialisation sequence of the first view and of a restart, and the
// routing decision at its end. One instance for the process.
class InitAppHelper {
public:
    InitAppHelper(InitAppServices &services, ControllerFirstView &firstView);

    static InitAppHelper &instance();
    // The program wires the real services; tests may install their own.
    static void install(std::unique_ptr<InitAppHelper> helper);
    static bool isInstalled();

    // Never fails. fromFirstView: progress values and the error text go to the
    // first view, and only one such run routes at a time.
    QCoro::Task<void> initApp(bool fromFirstView);

    qint64 runId() const { return _runId; }
    bool isFirstViewRunActive() const { return _firstViewRunActive; }
    bool isNavigationLocked() const { return _navigationLocked; }

    static constexpr qint64 kBackgroundGuardMs = 8000;
    static constexpr qint64 kNetworkTimeLimitMs = 5000;
    static constexpr qint64 kClockSkewLimitSeconds = 120;

private:
    QCoro::Task<void> _init(qint64 runId, bool fromFirstView);
    QCoro::Task<void> _routeByAppState(QWidget *context);
    void _runIgnoringHang(QCoro::Task<void> &&operation);
    bool _lockNavigationIfCurrent(qint64 runId);
    void _unlockNavigation();
    QCoro::Task<void> _checkClockSkew();
    void setProgress(bool fromFirstView, double value);
    qint64 nextRunId();

    InitAppServices &m_services;
    ControllerFirstView &m_firstView;
    qint64 _runId = 0;
    bool _navigationLocked = false;
    bool _firstViewRunActive = false;
};

} // namespace orvane
