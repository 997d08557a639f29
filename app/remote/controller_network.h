#pragma once

#include "app/core/change_notifier.h"
#include "app/core/subscription.h"
#include "app/platform/reachability_checker.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvane {

// Knows whether the internet can be reached: measures once at start, then
// follows the reachability checker's status changes. A lost connection opens
// the no-internet screen over whatever the user is doing; a connection that
// comes back refreshes the remote configuration.
class ControllerNetwork : public ChangeNotifier {
    Q_OBJECT
public:
    // Whether a self-update is downloading or installing; the self-update
    // lives above this layer, so the start-up tells. Unset: never busy.
    static void setSelfUpdateBusyCheck(std::function<bool()> check);
    static bool hasSelfUpdateBusyCheck();

    ControllerNetwork();
    explicit ControllerNetwork(std::unique_ptr<ReachabilityChecker> checker);
    ~ControllerNetwork() override;

    // Only the first call does anything.
    QCoro::Task<void> initConnectivity();
    QCoro::Task<void> cancelStreamNetwork();
    // Working traffic seen elsewhere (a download making progress) proves the
    // connection.
    void markOnlineFromTraffic();
    // Asks now whether the back end can be reached (the no-internet screen's
    // "Reconnect"); the status stream is left to tell what it measures.
    QCoro::Task<bool> checkBackEndReachable();

    InternetConnectionStatus connectionStatus() const { return m_connectionStatus; }
    bool isConnected() const { return m_connectionStatus == InternetConnectionStatus::connected; }
    bool statusKnown() const { return m_statusKnown; }
    bool connectivityStarted() const { return m_connectivityStarted; }
    bool hasStatusSubscription() const { return m_statusSubscription.isActive(); }
    ReachabilityChecker &reachabilityChecker() { return *m_reachabilityChecker; }

private:
    void _onStatus(InternetConnectionStatus status);
    void _openNoInternetGate();
    QCoro::Task<void> _refreshAfterReconnect();
    static bool selfUpdateBusy();

    std::unique_ptr<ReachabilityChecker> m_reachabilityChecker;
    bool m_connectivityStarted = false;
    bool m_statusKnown = false;
    bool m_nextEventIsFirst = true;
    InternetConnectionStatus m_connectionStatus = InternetConnectionStatus::disconnected;
    Subscription m_statusSubscription;
};

} // namespace orvane
