#include "app/billing/hosting_quota_helper.h"

#include <QVariant>

namespace orvane {

namespace {

qint64 hostingQuotaFigure(const QVariantMap &map, const char *key, qint64 fallback)
{
    const QVariant value = map.value(QLatin1String(key));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return qint64(value.toDouble());
    default:
        return fallback;
    }
}

} // namespace

AccountStorageQuotaModel AccountStorageQuotaModel::fromMap(const QVariantMap &map)
{
    AccountStorageQuotaModel model;
    model.includedBytes = hostingQuotaFigure(map, "includedBytes", defaultIncludedBytes);
    model.usedGitBytes = hostingQuotaFigure(map, "usedGitBytes", 0);
    model.usedHostingBytes = hostingQuotaFigure(map, "usedHostingBytes", 0);
    return model;
}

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

} // namespace orvane
