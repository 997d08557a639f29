#pragma once

#include "app/platform/reachability_checker.h"

#include <QString>

#include <optional>

namespace orvane::test {

// A reachability checker driven by the test: the answer of the one-off
// measurement, failures of the measurement or of the stream, and statuses
// pushed to the stream's listeners.
class FakeReachabilityChecker final : public ReachabilityChecker {
public:
    void setSnapshot(InternetConnectionStatus status) { m_snapshot = status; }
    void failSnapshot(const QString &errorText) { m_snapshotError = errorText; }
    void failSubscribe(const QString &errorText) { m_subscribeError = errorText; }

    // Delivers a status to the stream's listeners.
    void emitStatus(InternetConnectionStatus status) { m_statuses.add(status); }
    bool hasListeners() const { return m_statuses.hasListeners(); }
    int snapshotCount() const { return m_snapshots; }

    QCoro::Task<InternetConnectionStatus> connectionStatus() override;
    Subscription onStatusChange(StatusListener listener) override;

private:
    InternetConnectionStatus m_snapshot = InternetConnectionStatus::connected;
    QString m_snapshotError;
    QString m_subscribeError;
    int m_snapshots = 0;
    Broadcast<InternetConnectionStatus> m_statuses;
};

} // namespace orvane::test
