/*
 * Reads the reply lock from a ticket document and decides, for a time the caller passes in,
 * whether it is still held and by whom. The holder checks build on isExpired(), so a lock lapses
 * without a release once its heartbeat is too old.
 */
#include "app/support/support_ticket_lock.h"

#include "app/core/errors.h"

#include <QDateTime>

namespace orvane {

namespace {

// An absent key and a null both mean no value; an empty string is kept, and isExpired() later
// treats it as no holder.
std::optional<QString> lockText(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->isNull())
        return std::nullopt;
    if (it->typeId() != QMetaType::QString)
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("\"%1\" is not text").arg(key));
    return it->toString();
}

std::optional<Timestamp> lockTime(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Timestamp>())
        return value.value<Timestamp>();
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return Timestamp::fromDateTime(value.toDateTime());
    return std::nullopt;
}

} // namespace

SupportTicketLock SupportTicketLock::fromMap(const QVariantMap &map)
{
    SupportTicketLock lock;
    lock.supportLockUid = lockText(map, QStringLiteral("supportLockUid"));
    lock.supportLockDisplayName = lockText(map, QStringLiteral("supportLockDisplayName"));
    lock.heartbeatAt = lockTime(map.value(QStringLiteral("supportLockHeartbeatAt")));
    return lock;
}

bool SupportTicketLock::isExpired(qint64 nowMicros) const
{
    if (!supportLockUid || supportLockUid->trimmed().isEmpty() || !heartbeatAt)
        return true;
    // Strictly more: at an age of exactly 1,800,000,000 microseconds the lock still holds. A
    // heartbeat ahead of now gives a negative age and counts as live.
    return nowMicros - heartbeatAt->microsecondsSinceEpoch() > kExpiryMicros;
}

bool SupportTicketLock::hasActiveHolder(qint64 nowMicros) const
{
    return !isExpired(nowMicros) && supportLockUid && !supportLockUid->isEmpty();
}

bool SupportTicketLock::holdsLockFor(const QString &uid, qint64 nowMicros) const
{
    return !isExpired(nowMicros) && supportLockUid == uid;
}

SupportTicketLock SupportTicketLock::mergeIncomingSnapshot(const SupportTicketLock &incoming) const
{
    // The holder must be present as well as equal, since two absent ones would also compare equal.
    // Without the kept heartbeat the same holder's lock would read as expired until the resolved
    // time arrives.
    if (incoming.supportLockUid && incoming.supportLockUid == supportLockUid && !incoming.heartbeatAt && heartbeatAt) {
        SupportTicketLock merged = incoming;
        if (!merged.supportLockDisplayName)
            merged.supportLockDisplayName = supportLockDisplayName;
        merged.heartbeatAt = heartbeatAt;
        return merged;
    }
    return incoming;
}

} // namespace orvane
