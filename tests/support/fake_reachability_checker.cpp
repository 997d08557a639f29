/*
 * Returns the scripted status or throws the scripted error; measurements are counted even when
 * they fail, and a failed subscription registers no listener.
 */
#include "tests/support/fake_reachability_checker.h"

#include "app/core/errors.h"

namespace orvane::test {

QCoro::Task<InternetConnectionStatus> FakeReachabilityChecker::connectionStatus()
{
    ++m_snapshots;
    if (!m_snapshotError.isEmpty())
        throw OrvaneError(m_snapshotError);
    co_return m_snapshot;
}

Subscription FakeReachabilityChecker::onStatusChange(StatusListener listener)
{
    if (!m_subscribeError.isEmpty())
        throw OrvaneError(m_subscribeError);
    return m_statuses.subscribe(std::move(listener));
}

} // namespace orvane::test
