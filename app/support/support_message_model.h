#pragma once

#include "app/platform/backend/timestamp.h"
#include "app/remote/message_attachment_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One message of a ticket's "Messages" sub-collection.
struct SupportMessageModel {
    static inline const QString kDeployOrderPaidKind = QStringLiteral("deploy_order_paid");

    QString id;
    QString ticketId;
    QString senderUid;
    QString senderName = QStringLiteral("User");
    QString body;
    Timestamp createdAt;
    bool isStaff = false;
    QList<MessageAttachmentModel> attachments;
    std::optional<bool> staffOnly;
    std::optional<QString> systemKind;
    std::optional<bool> deployOrderPaid;
    QStringList staffTasks;

    // Lenient, but a document without a store timestamp under "createdAt",
    // or with an attachment entry that is not a map, throws an OrvaneError.
    static SupportMessageModel fromMap(const QVariantMap &map);
    // Optional keys only when they say something; never the id.
    QVariantMap toMap() const;
    QString toString() const;

    bool isDeployOrderPaidBriefing() const { return systemKind == kDeployOrderPaidKind; }

    friend bool operator==(const SupportMessageModel &, const SupportMessageModel &) = default;
};

class SupportMessageDisplayHelper {
public:
    // The name above a message: staff show as "Support" unless staff names
    // are shown; a blank name falls back to "Support" or "User".
    static QString senderLabel(bool showStaffNames, const SupportMessageModel &message);
};

} // namespace orvane
