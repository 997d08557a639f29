/*
 * Turns ticket documents into SupportTicketModel values and back, and makes changed copies of
 * them. fromMap reads through the SupportRecordReaders functions, which answer none for a value
 * they can't use, so that fromMap can pick the fallback for each field. toMap is the base for
 * toString, which swaps the timestamps for text. The reply-lock holder is read but not written
 * back here, since the lock fields have their own writer.
 */
#include "app/support/support_ticket_model.h"

#include "app/account/user_model.h"
#include "app/core/errors.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

// An empty string counts as present, so fallbacks apply just to absent or null values: a stored
// empty subject stays empty and doesn't become kDefaultSubject. A stored number comes out as its
// digits, 42 as "42".
std::optional<QString> SupportRecordReaders::text(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.cend() || it->isNull())
        return std::nullopt;
    return it->toString();
}

std::optional<Timestamp> SupportRecordReaders::timestamp(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // The type must match exactly and nothing is converted, so a date kept as text or as a number
    // gives none.
    if (value.metaType() == QMetaType::fromType<Timestamp>())
        return value.value<Timestamp>();
    return std::nullopt;
}

Timestamp SupportRecordReaders::requiredTimestamp(const QVariantMap &map, const QString &key)
{
    if (auto value = timestamp(map, key))
        return *value;
    throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("\"%1\" is not a timestamp").arg(key));
}

QString SupportRecordReaders::documentId(const QVariantMap &map)
{
    // A present but empty "uid" still wins over "id". With neither key the id is an empty string,
    // not an error.
    if (auto uid = text(map, QStringLiteral("uid")))
        return *uid;
    return text(map, QStringLiteral("id")).value_or(QString());
}

SupportTicketModel SupportTicketModel::fromMap(const QVariantMap &map)
{
    using namespace SupportRecordReaders;
    SupportTicketModel ticket;
    ticket.id = documentId(map);
    ticket.projectId = text(map, QStringLiteral("projectId")).value_or(QString());
    ticket.projectName = text(map, QStringLiteral("projectName")).value_or(QString());
    ticket.ownerUid = text(map, QStringLiteral("ownerUid")).value_or(QString());
    ticket.status = SupportTicketStatuses::fromString(text(map, QStringLiteral("status")).value_or(QString()));
    ticket.tier = SupportTiers::fromString(text(map, QStringLiteral("tier")).value_or(QString()));
    ticket.subject = text(map, QStringLiteral("subject")).value_or(kDefaultSubject);
    // A throw here or on the next line abandons the whole ticket, so callers that read a list must
    // expect one bad document to raise.
    ticket.createdAt = requiredTimestamp(map, QStringLiteral("createdAt"));
    ticket.updatedAt = requiredTimestamp(map, QStringLiteral("updatedAt"));
    ticket.lastMessageAt = timestamp(map, QStringLiteral("lastMessageAt"));
    ticket.lastMessagePreview = text(map, QStringLiteral("lastMessagePreview"));
    // A count that _readInt can't supply becomes 0, which the badge treats as nothing unread.
    ticket.unreadCount = UserModel::_readInt(map.value(QStringLiteral("unreadCount"))).value_or(0);
    ticket.ownerUnreadCount = UserModel::_readInt(map.value(QStringLiteral("ownerUnreadCount"))).value_or(0);
    ticket.supportLockUid = text(map, QStringLiteral("supportLockUid"));
    ticket.supportLockDisplayName = text(map, QStringLiteral("supportLockDisplayName"));
    return ticket;
}

QVariantMap SupportTicketModel::toMap() const
{
    QVariantMap map{
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("projectName"), projectName},
        {QStringLiteral("ownerUid"), ownerUid},
        {QStringLiteral("status"), SupportTicketStatuses::toWire(status)},
        {QStringLiteral("tier"), SupportTiers::toWire(tier)},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("createdAt"), QVariant(createdAt)},
        {QStringLiteral("updatedAt"), QVariant(updatedAt)},
        {QStringLiteral("unreadCount"), unreadCount},
        {QStringLiteral("ownerUnreadCount"), ownerUnreadCount},
    };
    // An absent optional leaves its key out instead of storing null, so a merging write of this
    // map leaves an older stored value alone.
    if (lastMessageAt)
        map.insert(QStringLiteral("lastMessageAt"), QVariant(*lastMessageAt));
    if (lastMessagePreview)
        map.insert(QStringLiteral("lastMessagePreview"), *lastMessagePreview);
    return map;
}

// JSON has no timestamp type, so the timestamps are replaced by ISO text before the conversion.
// The lastMessageAt test mirrors the one in toMap and keeps a missing time from appearing.
QString SupportTicketModel::toString() const
{
    QVariantMap map = toMap();
    map.insert(QStringLiteral("createdAt"), createdAt.toIsoString());
    map.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    if (lastMessageAt)
        map.insert(QStringLiteral("lastMessageAt"), lastMessageAt->toIsoString());
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// An empty optional in the changes means "keep", so a set field such as lastMessagePreview can't
// be cleared through it. Tests are on presence, not value: an unreadCount of 0 is applied. Fields
// without a counterpart in Changes, such as id and tier, are carried over.
SupportTicketModel SupportTicketModel::copyWith(const Changes &changes) const
{
    SupportTicketModel copy = *this;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.updatedAt)
        copy.updatedAt = *changes.updatedAt;
    if (changes.lastMessageAt)
        copy.lastMessageAt = changes.lastMessageAt;
    if (changes.lastMessagePreview)
        copy.lastMessagePreview = changes.lastMessagePreview;
    if (changes.unreadCount)
        copy.unreadCount = *changes.unreadCount;
    if (changes.ownerUnreadCount)
        copy.ownerUnreadCount = *changes.ownerUnreadCount;
    if (changes.supportLockUid)
        copy.supportLockUid = changes.supportLockUid;
    if (changes.supportLockDisplayName)
        copy.supportLockDisplayName = changes.supportLockDisplayName;
    // Comes last so that clearing wins: a change that gives a supportLockUid and also sets
    // clearSupportLock ends with no holder.
    if (changes.clearSupportLock) {
        copy.supportLockUid.reset();
        copy.supportLockDisplayName.reset();
    }
    return copy;
}

} // namespace orvane
