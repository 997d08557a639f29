/*
 * Converts support messages between stored maps and objects, and chooses the sender name a viewer
 * sees. Reading is strict about flags and attachment entries but lenient about missing text and
 * odd tasks. Writing leaves out optional fields that hold nothing, and toString builds on the
 * written map, so a field added to toMap appears there too.
 */
#include "app/support/support_message_model.h"

#include "app/core/errors.h"
#include "app/support/support_ticket_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

namespace {

// True only for the boolean true, false only for the boolean false.
std::optional<bool> strictBool(const QVariantMap &map, const QString &key)
{
    // A missing key and a value of another type both give none: the text "true" or the number 1
    // does not count as true.
    const QVariant value = map.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return std::nullopt;
}

} // namespace

// The message id comes from the map through documentId, but toMap does not write it back, so a
// caller that saves a message must keep the id itself.
SupportMessageModel SupportMessageModel::fromMap(const QVariantMap &map)
{
    using namespace SupportRecordReaders;
    SupportMessageModel message;
    message.id = documentId(map);
    message.ticketId = text(map, QStringLiteral("ticketId")).value_or(QString());
    message.senderUid = text(map, QStringLiteral("senderUid")).value_or(QString());
    message.senderName = text(map, QStringLiteral("senderName")).value_or(QStringLiteral("User"));
    message.body = text(map, QStringLiteral("body")).value_or(QString());
    message.createdAt = requiredTimestamp(map, QStringLiteral("createdAt"));
    // Anything but a real true makes the message a customer's.
    message.isStaff = strictBool(map, QStringLiteral("isStaff")).value_or(false);
    const QVariant attachments = map.value(QStringLiteral("attachments"));
    // A missing or differently typed value means no attachments. Within a list, one entry that is
    // not a map throws and fails the whole message, so a list of strings passes only when empty.
    if (attachments.typeId() == QMetaType::QVariantList || attachments.typeId() == QMetaType::QStringList) {
        for (const QVariant &entry : attachments.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap)
                throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("an attachment is not a map"));
            message.attachments.append(MessageAttachmentModel::fromMap(entry.toMap()));
        }
    }
    // Kept optional here, so "not stated" stays distinct from false until the message is written.
    message.staffOnly = strictBool(map, QStringLiteral("staffOnly"));
    message.systemKind = text(map, QStringLiteral("systemKind"));
    message.deployOrderPaid = strictBool(map, QStringLiteral("deployOrderPaid"));
    const QVariant tasks = map.value(QStringLiteral("staffTasks"));
    if (tasks.typeId() == QMetaType::QVariantList || tasks.typeId() == QMetaType::QStringList) {
        for (const QVariant &entry : tasks.toList()) {
            // Tasks are forgiving where attachments are not: null, blank or unconvertible entries
            // are skipped, the rest trimmed. " Check domain " and "" leave the one task "Check
            // domain".
            const QString task = entry.isNull() ? QString() : entry.toString().trimmed();
            if (!task.isEmpty())
                message.staffTasks.append(task);
        }
    }
    return message;
}

QVariantMap SupportMessageModel::toMap() const
{
    QVariantMap map{
        {QStringLiteral("ticketId"), ticketId},   {QStringLiteral("senderUid"), senderUid},
        {QStringLiteral("senderName"), senderName}, {QStringLiteral("body"), body},
        {QStringLiteral("createdAt"), QVariant(createdAt)}, {QStringLiteral("isStaff"), isStaff},
    };
    if (!attachments.isEmpty()) {
        QVariantList entries;
        for (const MessageAttachmentModel &attachment : attachments)
            entries.append(attachment.toMap());
        map.insert(QStringLiteral("attachments"), entries);
    }
    // Always written: the customer's program lists its messages by
    // "staffOnly" == false, so a message without it would never reach it.
    map.insert(QStringLiteral("staffOnly"), staffOnly == true);
    if (systemKind && !systemKind->isEmpty())
        map.insert(QStringLiteral("systemKind"), *systemKind);
    // Only true is stored; a stored false would come back as unset after a round trip.
    if (deployOrderPaid == true)
        map.insert(QStringLiteral("deployOrderPaid"), true);
    if (!staffTasks.isEmpty())
        map.insert(QStringLiteral("staffTasks"), staffTasks);
    return map;
}

QString SupportMessageModel::toString() const
{
    QVariantMap map = toMap();
    // JSON has no timestamp type, so the time is replaced by ISO text before the conversion.
    map.insert(QStringLiteral("createdAt"), createdAt.toIsoString());
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// Customers see "Support" for all staff, whatever name is stored. Staff see the trimmed name, and
// a blank one falls back to "Support" or "User" by side.
QString SupportMessageDisplayHelper::senderLabel(bool showStaffNames, const SupportMessageModel &message)
{
    const QString name = message.senderName.trimmed();
    if (message.isStaff) {
        if (!showStaffNames)
            return QStringLiteral("Support");
        return name.isEmpty() ? QStringLiteral("Support") : name;
    }
    return name.isEmpty() ? QStringLiteral("User") : name;
}

} // namespace orvane
