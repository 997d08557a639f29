#pragma once

#include "app/billing/storage_bundle_kind.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One priced capacity upgrade.
struct StorageCapacityQuote {
    qint64 cpu = 1;
    qint64 ramGb = 1;
    qint64 storageGb = 0;
    // The increase of the monthly price: what the checkout is about.
    double chargeUsd = 0;
    // The new monthly price of version control; 0 for hosting.
    double monthlyTotalUsd = 0;
};

// Hosting and version-history sizes of a project document, derived from the
// stored sizes or, for older documents, from the bundles bought.
class StorageBundlePricingHelper {
public:
    // At least 1.
    static qint64 hostingCpuFromMap(const QVariantMap &map);
    // At least 1.
    static qint64 hostingRamGbFromMap(const QVariantMap &map);
    // The stored size (at least 5), else 5 GB per hosting bundle plus 5.
    static qint64 hostingStorageGbFromMap(const QVariantMap &map);
    // The stored size (at least 0), else the bundle count plus 1 once any
    // bundle was bought.
    static qint64 gitStorageGbFromMap(const QVariantMap &map);
    // Bytes of version history allowed: 200 MB without purchased gigabytes.
    static qint64 gitMaxBytes(qint64 purchasedGb);
    static QString gitCapLabel(qint64 gb);
    // "12.0 MB of 200 MB".
    static QString gitUsageLabel(qint64 gb, qint64 usedBytes);

    static constexpr double gitUsdPerGb = 3;
    static constexpr double cpuUsd = 6;
    static constexpr double ramUsdPerGb = 4;
    static constexpr double diskUsdPerGb = 1;
    static constexpr qint64 maxStorageGb = 500;
    static constexpr qint64 maxCpu = 8;
    static constexpr qint64 maxRamGb = 16;
    static constexpr qint64 includedHostingGb = 5;
    static constexpr qint64 bytesPerGb = qint64(1) << 30;

    // What the account includes, both kinds together: "12.0 MB of 200.0 MB".
    static QString includedUsageLabel(qint64 usedGitBytes, qint64 usedHostingBytes);
    // "$12/month".
    static QString monthlyPriceLabel(double amount);

    // Capacity only grows: the smallest size that may be bought holds the
    // current size and what is already used.
    static qint64 gitMinPurchaseGb(qint64 currentGb, qint64 usedBytes);
    static qint64 minStorageGb(qint64 currentGb, qint64 includedGb, qint64 usedBytes);
    // The offered sizes with the current one merged in, ascending.
    static QList<qint64> hostingStorageChoices(qint64 current);
    static QList<qint64> ramChoices(qint64 current);
    static QList<qint64> cpuChoices(qint64 current);
    static QList<qint64> gitStorageChoices();
    // None when the wanted size is below the floor or the bounds, or costs
    // nothing more.
    static std::optional<StorageCapacityQuote> quoteUpgrade(StorageBundleKind kind, qint64 currentCpu,
                                                            qint64 currentRamGb, qint64 currentGb, qint64 cpu,
                                                            qint64 ramGb, qint64 storageGb, qint64 usedBytes);

    // A document count: an integer as it is, another number truncated, a
    // text parsed; anything else is the fallback.
    static qint64 countFromValue(const QVariant &value, qint64 fallback);
};

} // namespace orvane
