/*
 * Measures internet reachability by probing the configured addresses, once on request or
 * repeatedly while someone listens. The first listener starts the watch, with one measurement at
 * once and more on a timer; cancelling the last subscription stops it. Running measurements share
 * the State with the checker, and its generation number tells them whether their result is still
 * wanted. Listeners hear of a status only when it differs from the last one emitted.
 */
#include "app/platform/tcp_reachability_checker.h"

#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/tcp_probe.h"

namespace orvane {

TcpReachabilityChecker::Options TcpReachabilityChecker::defaultOptions()
{
    Options options;
    options.addresses = AppConstant::reachabilityResolverAddresses();
    options.port = AppConstant::reachabilityProbePort();
    return options;
}

TcpReachabilityChecker::TcpReachabilityChecker(Options options) : m_state(std::make_shared<State>())
{
    m_state->options = std::move(options);
}

TcpReachabilityChecker::~TcpReachabilityChecker()
{
    // A measurement still in flight keeps the State alive beyond the checker; the new generation
    // makes it discard its result.
    ++m_state->watchGeneration;
    m_state->recheck.cancel();
}

QCoro::Task<InternetConnectionStatus> TcpReachabilityChecker::connectionStatus()
{
    co_return co_await measure(m_state->options);
}

// Works on its own copy of the options, so it can finish after the checker is gone.
QCoro::Task<InternetConnectionStatus> TcpReachabilityChecker::measure(Options options)
{
    QList<TcpProbe::Target> targets;
    for (const QString &address : options.addresses)
        targets.append(TcpProbe::Target{address, options.port});
    const bool connected = co_await TcpProbe::anyConnects(std::move(targets), options.probeTimeoutMs);
    co_return connected ? InternetConnectionStatus::connected : InternetConnectionStatus::disconnected;
}

QCoro::Task<void> TcpReachabilityChecker::measureAndEmit(std::shared_ptr<State> state, quint64 generation)
{
    const InternetConnectionStatus status = co_await measure(state->options);
    // Watching stopped (or started over) while the probes ran.
    if (generation != state->watchGeneration || state->lastEmitted == status)
        co_return;
    // Recorded before the listeners are told, so the State is already up to date while they run.
    state->lastEmitted = status;
    state->statuses.add(status);
}

void TcpReachabilityChecker::startWatching(const std::shared_ptr<State> &state)
{
    const quint64 generation = ++state->watchGeneration;
    // Forgetting the last status lets the first result of a new watch through, even if it equals
    // the one before the pause.
    state->lastEmitted.reset();
    // The timer handle is stored in the State, so a callback holding the State strongly could keep
    // it alive through itself.
    std::weak_ptr<State> weak = state;
    state->recheck = Clock::instance().periodic(state->options.recheckIntervalMs, nullptr,
                                                [weak, generation](const TimerHandle &) {
                                                    if (auto s = weak.lock())
                                                        spawn(measureAndEmit(s, generation),
                                                              QStringLiteral("TcpReachabilityChecker"));
                                                });
    spawn(measureAndEmit(state, generation), QStringLiteral("TcpReachabilityChecker"));
}

void TcpReachabilityChecker::stopWatchingIfUnheard(const std::shared_ptr<State> &state)
{
    if (state->statuses.hasListeners())
        return;
    // Results of the watch that ends here are dropped, even if a new listener starts the next
    // watch before they arrive.
    ++state->watchGeneration;
    state->recheck.cancel();
}

Subscription TcpReachabilityChecker::onStatusChange(StatusListener listener)
{
    // Has to be read before subscribing, since the new listener would count too.
    const bool first = !m_state->statuses.hasListeners();
    auto subscription = std::make_shared<Subscription>(m_state->statuses.subscribe(std::move(listener)));
    if (first)
        startWatching(m_state);
    std::weak_ptr<State> weak = m_state;
    // The subscription may outlive the checker, hence the weak pointer. The inner one is cancelled
    // first, or hasListeners() would still count it and the watch would go on.
    return Subscription([weak, subscription] {
        subscription->cancel();
        if (auto state = weak.lock())
            stopWatchingIfUnheard(state);
    });
}

} // namespace orvane
