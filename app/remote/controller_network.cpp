/*
 * Keeps one connection state and tells listeners when it is set. Three sources write it: the
 * snapshot taken in initConnectivity, the status events that arrive in _onStatus after it, and
 * markOnlineFromTraffic. A disconnected event schedules the no-internet screen for after the
 * frame, and a later event that ends the outage starts a configuration refresh in the background.
 * Coroutines and callbacks can outlive the controller, so initConnectivity guards its access
 * through a QPointer.
 */
#include "app/remote/controller_network.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/controller_config.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/tcp_reachability_checker.h"
#include "app/remote/services.h"

#include <QPointer>

namespace orvane {

namespace {

// A static inside a function is built on first use, so the check can be set before any controller
// exists. All controllers share it.
std::function<bool()> &selfUpdateBusyCheck()
{
    static std::function<bool()> check;
    return check;
}

} // namespace

void ControllerNetwork::setSelfUpdateBusyCheck(std::function<bool()> check)
{
    selfUpdateBusyCheck() = std::move(check);
}

bool ControllerNetwork::hasSelfUpdateBusyCheck() { return bool(selfUpdateBusyCheck()); }

ControllerNetwork::ControllerNetwork() : ControllerNetwork(std::make_unique<TcpReachabilityChecker>()) {}

ControllerNetwork::ControllerNetwork(std::unique_ptr<ReachabilityChecker> checker)
    : m_reachabilityChecker(std::move(checker))
{
}

ControllerNetwork::~ControllerNetwork() = default;

QCoro::Task<void> ControllerNetwork::initConnectivity()
{
    if (m_connectivityStarted)
        co_return;
    // Set before the first await, so a second call made while the snapshot is pending returns at
    // once. cancelStreamNetwork does not reset it, so a later initConnectivity does not subscribe
    // again.
    m_connectivityStarted = true;
    m_nextEventIsFirst = true;
    QPointer<ControllerNetwork> self(this);

    QString snapshotError;
    try {
        const InternetConnectionStatus status = co_await m_reachabilityChecker->connectionStatus();
        if (!self)
            co_return;
        m_connectionStatus = status;
        m_statusKnown = true;
        notifyListeners();
    } catch (...) {
        // A failed snapshot does not end the start: the status stays as it was and the
        // subscription below is still made.
        snapshotError = errorText(std::current_exception());
    }
    // The catch path also comes here after a suspension, so the controller may be gone by now.
    if (!self)
        co_return;
    if (!snapshotError.isNull())
        log(QStringLiteral("ControllerNetwork.initConnectivity snapshot: ") + snapshotError);

    m_statusSubscription.cancel();
    try {
        // The callback holds the QPointer, not a bare this, so an event delivered after
        // destruction does nothing.
        m_statusSubscription = m_reachabilityChecker->onStatusChange([self](const InternetConnectionStatus &status) {
            if (self)
                self->_onStatus(status);
        });
    } catch (...) {
        // With no events to come, the state is set to disconnected directly. This does not pass
        // through _onStatus, so the no-internet screen is not opened here.
        m_connectionStatus = InternetConnectionStatus::disconnected;
        m_statusKnown = true;
        notifyListeners();
        log(QStringLiteral("ControllerNetwork.initConnectivity: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> ControllerNetwork::cancelStreamNetwork()
{
    m_statusSubscription.cancel();
    co_return;
}

void ControllerNetwork::markOnlineFromTraffic()
{
    // Progress reports can come often; returning early keeps them from notifying listeners when
    // nothing changed.
    if (m_statusKnown && m_connectionStatus == InternetConnectionStatus::connected)
        return;
    // The next connected event then finds the state already connected, so it starts no
    // configuration refresh.
    m_connectionStatus = InternetConnectionStatus::connected;
    m_statusKnown = true;
    notifyListeners();
}

// The answer goes only to the caller; m_connectionStatus does not change.
QCoro::Task<bool> ControllerNetwork::checkBackEndReachable()
{
    return Services::instance().checkInternetConnection();
}

bool ControllerNetwork::selfUpdateBusy()
{
    const std::function<bool()> &check = selfUpdateBusyCheck();
    return check && check();
}

void ControllerNetwork::_onStatus(InternetConnectionStatus status)
{
    // Both values must be taken before the fields are overwritten below, as the reconnect test
    // needs the state before this event.
    const InternetConnectionStatus previous = m_connectionStatus;
    const bool first = m_nextEventIsFirst;
    if (status == InternetConnectionStatus::disconnected) {
        // A running download or install must not be pulled away from its
        // screen: the event is dropped as if it never came.
        if (selfUpdateBusy())
            return;
        m_statusKnown = true;
        m_nextEventIsFirst = false;
        m_connectionStatus = status;
        notifyListeners();
        _openNoInternetGate();
        return;
    }
    m_statusKnown = true;
    m_nextEventIsFirst = false;
    m_connectionStatus = status;
    notifyListeners();
    // The state starts as disconnected, so after a failed snapshot the first connected event would
    // look like a reconnect; the first flag rules that out. Disconnected then connected refreshes,
    // connected then connected does not.
    if (!first && previous != InternetConnectionStatus::connected)
        spawn(_refreshAfterReconnect(), QStringLiteral("ControllerNetwork._refreshAfterReconnect"));
}

void ControllerNetwork::_openNoInternetGate()
{
    afterFrame(this, [this] {
        // The connection may have come back between the event and this callback, so the state is
        // checked again.
        if (m_connectionStatus == InternetConnectionStatus::connected)
            return;
        QWidget *context = NavigationService::currentContext();
        if (!context)
            return;
        auto &navigator = appContainer().read<ControllerNavigator>();
        const QString route = navigator.currentRoute();
        // The first view deals with a missing connection itself.
        if (route == AppRoute::noInternetView || route == AppRoute::firstView)
            return;
        navigator.goToNoInternetView(context, true);
    });
}

// The back end is asked first because a connected status alone does not show that it answers. If
// it does not, the refresh is skipped until another reconnect.
QCoro::Task<void> ControllerNetwork::_refreshAfterReconnect()
{
    std::exception_ptr failure;
    try {
        // Two statements: g++ 12 mishandles a co_await inside an if condition
        // followed by another co_await.
        const bool backEndReachable = co_await checkBackEndReachable();
        if (backEndReachable)
            co_await appContainer().read<ControllerConfig>().initConfig();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        log(QStringLiteral("ControllerNetwork._refreshAfterReconnect: ") + errorText(failure));
}

} // namespace orvane
