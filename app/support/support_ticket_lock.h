#pragma once

#include "app/platform/backend/timestamp.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// The staff reply lock on a ticket document.
struct SupportTicketLock {
    static constexpr qint64 kExpiryMicros = 1800LL * 1000 * 1000;

    std::optional<QString> supportLockUid;
    std::optional<QString> supportLockDisplayName;
    std::optional<Timestamp> heartbeatAt;

    // The two texts must be text or absent (another type throws an
    // OrvaneError); the heartbeat is a store timestamp or a point in time,
    // else none.
    static SupportTicketLock fromMap(const QVariantMap &map);

    // Blank holder, no heartbeat, or more than 1,800 s since it (now given
    // in microseconds since the epoch).
    bool isExpired(qint64 nowMicros) const;
    bool hasActiveHolder(qint64 nowMicros) const;
    bool holdsLockFor(const QString &uid, qint64 nowMicros) const;
    // The incoming lock, except that a heartbeat the store has not resolved
    // yet keeps the one already held for the same holder.
    SupportTicketLock mergeIncomingSnapshot(const SupportTicketLock &incoming) const;

    friend bool operator==(const SupportTicketLock &, const SupportTicketLock &) = default;
};

} // namespace orvane
