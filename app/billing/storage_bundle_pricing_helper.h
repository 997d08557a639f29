#pragma once

#include <QString>
#include <QVariantMap>

namespace orvane {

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

    // A document count: an integer as it is, another number truncated, a
    // text parsed; anything else is the fallback.
    static qint64 countFromValue(const QVariant &value, qint64 fallback);
};

} // namespace orvane
