/*
 * Converts attachments between stored maps and typed values. Reading is tolerant: texts go through
 * attachmentText and the size through attachmentSize, which replace missing or null values with
 * defaults instead of throwing. Writing puts out every field, defaults included, so a map that
 * lacked some comes back complete.
 */
#include "app/remote/message_attachment_model.h"

#include "app/core/map_readers.h"
#include "app/remote/message_doc_json.h"

namespace orvane {
namespace {

QString attachmentText(const QVariantMap &map, const QString &key, const QString &fallback = QString())
{
    // A missing key yields an invalid variant and so counts as null. Values of other types become
    // text: the number 5 reads as "5".
    const QVariant value = map.value(key);
    return MessageDocJson::isNull(value) ? fallback : MessageDocJson::valueText(value);
}

// Whole numbers only: a real such as 12.0 reads as its text "12.0", which is
// not an integer.
qint64 attachmentSize(const QVariant &value)
{
    if (MessageDocJson::isNull(value))
        return 0;
    if (isIntegerVariant(value))
        return value.toLongLong();
    bool ok = false;
    // The text " 42 " gives 42, while "abc" or a number beyond 64 bits gives 0.
    const qint64 parsed = MessageDocJson::valueText(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

} // namespace

MessageAttachmentModel MessageAttachmentModel::fromMap(const QVariantMap &map)
{
    MessageAttachmentModel a;
    a.id = attachmentText(map, QStringLiteral("id"));
    a.fileName = attachmentText(map, QStringLiteral("fileName"));
    a.mimeType = attachmentText(map, QStringLiteral("mimeType"), QStringLiteral("application/octet-stream"));
    a.sizeBytes = attachmentSize(map.value(QStringLiteral("sizeBytes")));
    a.storageUrl = attachmentText(map, QStringLiteral("storageUrl"));
    a.storagePath = attachmentText(map, QStringLiteral("storagePath"));
    return a;
}

QVariantMap MessageAttachmentModel::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("fileName"), fileName},
            {QStringLiteral("mimeType"), mimeType},
            {QStringLiteral("sizeBytes"), sizeBytes},
            {QStringLiteral("storageUrl"), storageUrl},
            {QStringLiteral("storagePath"), storagePath}};
}

QString MessageAttachmentModel::toString() const
{
    // The result is JSON with its keys in alphabetical order, because the map is sorted.
    return MessageDocJson::valueText(toMap());
}

} // namespace orvane
