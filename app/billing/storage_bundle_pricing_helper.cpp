/*
 * Reads purchased capacity from project documents, turns it into limits and labels, and prices
 * upgrades. The map readers all go through countFromValue and then apply their own lower bounds.
 * quoteUpgrade takes the current and wanted sizes, checks them against the usage floor and the
 * maximums, and charges the difference between two monthly prices. The functions keep no state, so
 * the caller must pass the current sizes and usage each time.
 */
#include "app/billing/storage_bundle_pricing_helper.h"

#include "app/billing/billing_period.h"
#include "app/billing/hosting_quota_helper.h"

#include "app/core/map_readers.h"

#include <algorithm>

namespace orvane {

namespace {

qint64 storageCeilGb(qint64 bytes)
{
    // Zero and negative byte counts need no gigabyte. Above that a started gigabyte counts as
    // whole: 1 byte gives 1, exactly 2^30 bytes give 1, and one byte more gives 2.
    if (bytes <= 0)
        return 0;
    return (bytes + StorageBundlePricingHelper::bytesPerGb - 1) / StorageBundlePricingHelper::bytesPerGb;
}

QList<qint64> mergedStorageChoices(QList<qint64> list, qint64 current, qint64 bound)
{
    // The current size joins the list when it is positive, within the bound and not yet present,
    // so a choice can show it as selected. A current 30 turns 10, 20, 50, 100, 250 into 10, 20,
    // 30, 50, 100, 250.
    if (current > 0 && current <= bound && !list.contains(current)) {
        list << current;
        std::sort(list.begin(), list.end());
    }
    return list;
}

bool allowedSize(qint64 value, qint64 current, qint64 bound, const QList<qint64> &fixed)
{
    // Keeping an unusual current size is allowed: with 3 CPUs, 3 stays valid although the fixed
    // list lacks it, so storage can grow on its own.
    if (value == current && current >= 1 && current <= bound)
        return true;
    return fixed.contains(value);
}

double hostingMonthlyExtra(qint64 cpu, qint64 ramGb, qint64 storageGb)
{
    // The first CPU, the first gigabyte of RAM and the included storage cost nothing. 2 CPUs, 4 GB
    // RAM and 20 GB storage give 6 + 12 + 15 = 33 USD.
    const double extra = StorageBundlePricingHelper::cpuUsd * double(cpu - 1) +
                         StorageBundlePricingHelper::ramUsdPerGb * double(ramGb - 1) +
                         StorageBundlePricingHelper::diskUsdPerGb *
                             double(storageGb - StorageBundlePricingHelper::includedHostingGb);
    return std::max(0.0, extra);
}

} // namespace

qint64 StorageBundlePricingHelper::countFromValue(const QVariant &value, qint64 fallback)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    if (const auto number = integerFromNumber(value, IntegerFromReal::Truncate))
        return *number;
    // A number that did not convert to an integer ends here with the fallback and is not tried as
    // text.
    if (isNumberVariant(value))
        return fallback;
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        // Text must be a whole integer once trimmed: " 12 " gives 12, but "12.5" gives the
        // fallback, while the number 12.5 is truncated to 12.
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
    // The key's presence decides, not its value: a null or unreadable stored size becomes 5 and
    // the bundle count is not consulted. Without the key, 3 bundles give 5 * 3 + 5 = 20 GB.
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
    // One bundle gives 2 GB and three give 4 GB; zero or a negative count gives 0, which
    // gitMaxBytes treats as the 200 MB allowance.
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

QString StorageBundlePricingHelper::includedUsageLabel(qint64 usedGitBytes, qint64 usedHostingBytes)
{
    // Each count is clamped before adding, so a negative one cannot reduce the other.
    const qint64 used = std::max<qint64>(0, usedGitBytes) + std::max<qint64>(0, usedHostingBytes);
    return HostingQuotaHelper::storageLabel(209715200, used);
}

QString StorageBundlePricingHelper::monthlyPriceLabel(double amount)
{
    return BillingConstantsHelper::formatUsd(amount) + QStringLiteral("/month");
}

qint64 StorageBundlePricingHelper::gitMinPurchaseGb(qint64 currentGb, qint64 usedBytes)
{
    const qint64 floor = std::max<qint64>(1, currentGb);
    // While usage fits the present allowance, the floor is the current size or 1 GB. Beyond it the
    // usage counts too: 2 GB bought and 2.5 GB used give a floor of 3.
    if (usedBytes <= gitMaxBytes(currentGb))
        return floor;
    return std::max(floor, storageCeilGb(usedBytes));
}

qint64 StorageBundlePricingHelper::minStorageGb(qint64 currentGb, qint64 includedGb, qint64 usedBytes)
{
    return std::max({currentGb, includedGb, storageCeilGb(usedBytes)});
}

QList<qint64> StorageBundlePricingHelper::hostingStorageChoices(qint64 current)
{
    return mergedStorageChoices({10, 20, 50, 100, 250}, current, maxStorageGb);
}

QList<qint64> StorageBundlePricingHelper::ramChoices(qint64 current)
{
    return mergedStorageChoices({1, 2, 4, 8, 16}, current, maxRamGb);
}

QList<qint64> StorageBundlePricingHelper::cpuChoices(qint64 current)
{
    return mergedStorageChoices({1, 2, 4, 8}, current, maxCpu);
}

QList<qint64> StorageBundlePricingHelper::gitStorageChoices() { return {1, 2, 4, 8}; }

std::optional<StorageCapacityQuote> StorageBundlePricingHelper::quoteUpgrade(StorageBundleKind kind, qint64 currentCpu,
                                                                           qint64 currentRamGb, qint64 currentGb,
                                                                           qint64 cpu, qint64 ramGb, qint64 storageGb,
                                                                           qint64 usedBytes)
{
    const qint64 floor = kind == StorageBundleKind::versionControl
                             ? gitMinPurchaseGb(currentGb, usedBytes)
                             : minStorageGb(currentGb, includedHostingGb, usedBytes);
    if (storageGb < floor || storageGb > maxStorageGb)
        return std::nullopt;
    if (kind == StorageBundleKind::versionControl) {
        const double monthly = gitUsdPerGb * double(storageGb);
        // A size already paid for is deducted: from 2 to 4 GB the monthly price is 12 and the
        // charge 6. An unchanged size charges 0 and yields no quote.
        const double charge = monthly - gitUsdPerGb * double(std::max<qint64>(0, currentGb));
        if (!(charge > 0))
            return std::nullopt;
        return StorageCapacityQuote{1, 1, storageGb, charge, monthly};
    }
    if (cpu < currentCpu || cpu > maxCpu || ramGb < currentRamGb || ramGb > maxRamGb)
        return std::nullopt;
    // CPU and RAM must be listed or current sizes, whereas storage may be any whole gigabyte
    // between the floor and the maximum.
    if (!allowedSize(cpu, currentCpu, maxCpu, {1, 2, 4, 8}) || !allowedSize(ramGb, currentRamGb, maxRamGb, {1, 2, 4, 8, 16}))
        return std::nullopt;
    // Both prices use the same formula, so the included amounts cancel out. Going from 1 CPU, 1 GB
    // RAM and 5 GB to 2 CPUs, 2 GB and 10 GB charges 6 + 4 + 5 = 15.
    const double charge = hostingMonthlyExtra(cpu, ramGb, storageGb) -
                          hostingMonthlyExtra(currentCpu, currentRamGb, currentGb);
    if (!(charge > 0))
        return std::nullopt;
    return StorageCapacityQuote{cpu, ramGb, storageGb, charge, 0};
}

} // namespace orvane
