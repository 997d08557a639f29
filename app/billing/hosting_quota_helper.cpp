/*
 * Reads the account's storage figures from a map and turns byte counts into display text. The two
 * labels build on each other and on formatBytes, so a change of units or decimals there shows in
 * both.
 */
#include "app/billing/hosting_quota_helper.h"

#include "app/billing/storage_bundle_pricing_helper.h"

#include <QVariant>

namespace orvane {

AccountStorageQuotaModel AccountStorageQuotaModel::fromMap(const QVariantMap &map)
{
    AccountStorageQuotaModel model;
    model.includedBytes =
        StorageBundlePricingHelper::countFromValue(map.value(QStringLiteral("includedBytes")), defaultIncludedBytes);
    model.usedGitBytes = StorageBundlePricingHelper::countFromValue(map.value(QStringLiteral("usedGitBytes")), 0);
    model.usedHostingBytes =
        StorageBundlePricingHelper::countFromValue(map.value(QStringLiteral("usedHostingBytes")), 0);
    return model;
}

// The unit follows from the size: 1,610,612,736 bytes pass the GB limit and read "1.50 GB". MB is
// the last return, for what lies between 1,048,576 and 1,073,741,823 bytes.
QString HostingQuotaHelper::formatBytes(qint64 bytes)
{
    constexpr double kib = 1024.0;
    constexpr double mib = kib * 1024.0;
    constexpr double gib = mib * 1024.0;
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < qint64(mib))
        return QString::number(double(bytes) / kib, 'f', 1) + QStringLiteral(" KB");
    if (bytes >= qint64(gib))
        return QString::number(double(bytes) / gib, 'f', 2) + QStringLiteral(" GB");
    return QString::number(double(bytes) / mib, 'f', 1) + QStringLiteral(" MB");
}

// The cap is the first argument but the second figure in the text.
QString HostingQuotaHelper::storageLabel(qint64 capBytes, qint64 usedBytes)
{
    return formatBytes(usedBytes) + QStringLiteral(" of ") + formatBytes(capBytes);
}

QString HostingQuotaHelper::bandwidthLabel(qint64 capBytes, qint64 usedBytes)
{
    return storageLabel(capBytes, usedBytes) + QStringLiteral(" this month");
}

} // namespace orvane
