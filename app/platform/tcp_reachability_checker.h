#pragma once

#include "app/core/clock.h"
#include "app/platform/reachability_checker.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace orvane {

// Reachability by TCP: a connection to any of a few well-known public
// resolver addresses proves that the internet can be reached. The probes run
// in parallel; the first one that connects decides.
class TcpReachabilityChecker final : public ReachabilityChecker {
public:
    struct Options {
        QStringList addresses;
        quint16 port = 443;
        qint64 probeTimeoutMs = 5000;
        qint64 recheckIntervalMs = 15000;
    };

    // Addresses from the deployment setting "reachabilityResolverAddresses"
    // (comma-separated).
    static Options defaultOptions();

    explicit TcpReachabilityChecker(Options options = defaultOptions());
    ~TcpReachabilityChecker() override;

    QCoro::Task<InternetConnectionStatus> connectionStatus() override;
    // While the stream has a listener the status is measured at once and then
    // every recheck interval; a status is emitted only when it differs from
    // the last one emitted.
    Subscription onStatusChange(StatusListener listener) override;

    const Options &options() const { return m_state->options; }

private:
    struct State {
        Options options;
        Broadcast<InternetConnectionStatus> statuses;
        std::optional<InternetConnectionStatus> lastEmitted;
        TimerHandle recheck;
        quint64 watchGeneration = 0;
    };

    static QCoro::Task<InternetConnectionStatus> measure(Options options);
    static QCoro::Task<void> measureAndEmit(std::shared_ptr<State> state, quint64 generation);
    static void startWatching(const std::shared_ptr<State> &state);
    static void stopWatchingIfUnheard(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
};

} // namespace orvane
