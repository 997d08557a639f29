#pragma once

#include "app/platform/backend/timestamp.h"
#include "app/platform/support_tier.h"
#include "app/support/support_ticket_status.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One support conversation about a customer project (a document of
// "Support/tickets/SupportTickets"). The reply-lock holder rides along; its
// heartbeat lives only in the lock record.
struct SupportTicketModel {
    static inline const QString kDefaultSubject = QStringLiteral("Support request");

    QString id;
    QString projectId;
    QString projectName;
    QString ownerUid;
    SupportTicketStatus status = SupportTicketStatus::open;
    SupportTier tier = SupportTier::free;
    QString subject = kDefaultSubject;
    Timestamp createdAt;
    Timestamp updatedAt;
    std::optional<Timestamp> lastMessageAt;
    std::optional<QString> lastMessagePreview;
    qint64 unreadCount = 0;
    qint64 ownerUnreadCount = 0;
    std::optional<QString> supportLockUid;
    std::optional<QString> supportLockDisplayName;

    // Lenient except for the two required timestamps: a document without a
    // store timestamp under "createdAt" or "updatedAt" throws an OrvaneError.
    static SupportTicketModel fromMap(const QVariantMap &map);
    // Never the id or the lock keys; the last message only when present.
    QVariantMap toMap() const;
    QString toString() const;

    struct Changes {
        std::optional<SupportTicketStatus> status;
        std::optional<Timestamp> updatedAt;
        std::optional<Timestamp> lastMessageAt;
        std::optional<QString> lastMessagePreview;
        std::optional<qint64> unreadCount;
        std::optional<qint64> ownerUnreadCount;
        std::optional<QString> supportLockUid;
        std::optional<QString> supportLockDisplayName;
        // Both lock fields become none, whatever else is given.
        bool clearSupportLock = false;
    };
    SupportTicketModel copyWith(const Changes &changes) const;

    // The message time, else the last update: what lists sort by.
    Timestamp lastActivity() const { return lastMessageAt.value_or(updatedAt); }

    friend bool operator==(const SupportTicketModel &, const SupportTicketModel &) = default;
};

namespace SupportRecordReaders {
// Whatever is stored, as text; none for an absent or null value.
std::optional<QString> text(const QVariantMap &map, const QString &key);
// A store timestamp, or none.
std::optional<Timestamp> timestamp(const QVariantMap &map, const QString &key);
// A required store timestamp; throws an OrvaneError naming the key.
Timestamp requiredTimestamp(const QVariantMap &map, const QString &key);
// The document id: "uid", else a stored "id" as text.
QString documentId(const QVariantMap &map);
} // namespace SupportRecordReaders

} // namespace orvane
