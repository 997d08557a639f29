/*
 * Reads loosely typed record values into plain types, turning absent, null or wrongly typed input
 * into an empty or unset result.
 */
#include "app/publish/hosting_record_readers.h"

#include "app/billing/storage_bundle_pricing_helper.h"

namespace orvane {

QString HostingRecordReaders::text(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

std::optional<QString> HostingRecordReaders::optionalText(const QVariant &value)
{
    // Blank text counts as unset and the rest comes back trimmed, whereas presentText() keeps
    // blanks and spaces as they are.
    const QString trimmed = text(value).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> HostingRecordReaders::presentText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// The type check stops QVariant from converting "true" or 1.
bool HostingRecordReaders::isTrue(const QVariant &value) { return value.typeId() == QMetaType::Bool && value.toBool(); }

qint64 HostingRecordReaders::bytes(const QVariant &value)
{
    return StorageBundlePricingHelper::countFromValue(value, 0);
}

QVariantMap HostingRecordReaders::mapOf(const QVariant &value)
{
    // Any other type gives an empty map.
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

} // namespace orvane
