#include "app/billing/storage_bundle_pricing_helper.h"

#include "app/billing/hosting_quota_helper.h"

#include "app/core/map_readers.h"

#include <algorithm>

namespace orvane {

qint64 StorageBundlePricingHelper::countFromValue(const QVariant &value, qint64 fallback)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    if (const auto number = integerFromNumber(value, IntegerFromReal::Truncate))
        return *number;
    if (isNumberVariant(value))
        return fallback;
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

qint64 StorageBundlePricingHelper::hostingCpuFromMap(const QVariantMap &map)
{
    return std::max<qint64>(1, countFromValue(map.value(QStringLiteral("hostingCpu")), 1));
}

qint64 StorageBundlePricingHelper::hostingRamGbFromMap(const QVariantMap &map)
{
    return std::max<qint64>(1, countFromValue(map.value(QStringLiteral("hostingRamGb")), 1));
}

qint64 StorageBundlePricingHelper::hostingStorageGbFromMap(const QVariantMap &map)
{
    if (map.contains(QStringLiteral("hostingStorageGb")))
        return std::max<qint64>(5, countFromValue(map.value(QStringLiteral("hostingStorageGb")), 0));
    const qint64 bundles =
        std::max<qint64>(0, countFromValue(map.value(QStringLiteral("hostingStorageBundleCount")), 0));
    return 5 * bundles + 5;
}

qint64 StorageBundlePricingHelper::gitStorageGbFromMap(const QVariantMap &map)
{
    if (map.contains(QStringLiteral("gitStorageGb")))
        return std::max<qint64>(0, countFromValue(map.value(QStringLiteral("gitStorageGb")), 0));
    const qint64 bundles = countFromValue(map.value(QStringLiteral("gitStorageBundleCount")), 0);
    return bundles >= 1 ? bundles + 1 : 0;
}

qint64 StorageBundlePricingHelper::gitMaxBytes(qint64 purchasedGb)
{
    return purchasedGb > 0 ? purchasedGb * (qint64(1) << 30) : 209715200;
}

QString StorageBundlePricingHelper::gitCapLabel(qint64 gb)
{
    if (gb < 1)
        return QStringLiteral("200 MB");
    if (gb == 1)
        return QStringLiteral("1 GB");
    return QString::number(gb) + QStringLiteral(" GB");
}

QString StorageBundlePricingHelper::gitUsageLabel(qint64 gb, qint64 usedBytes)
{
    return HostingQuotaHelper::formatBytes(usedBytes) + QStringLiteral(" of ") + gitCapLabel(gb);
}

} // namespace orvane
