#pragma once

#include <QString>
#include <QVariantMap>

namespace orvane {

// The account's storage figures as the hosting status reports them.
struct AccountStorageQuotaModel {
    static constexpr qint64 defaultIncludedBytes = 209715200;

    qint64 includedBytes = defaultIncludedBytes;
    // 0 while unknown.
    qint64 usedGitBytes = 0;
    qint64 usedHostingBytes = 0;

    // Each figure by the document integer rule; missing or unreadable
    // figures keep their defaults.
    static AccountStorageQuotaModel fromMap(const QVariantMap &map);
};

class HostingQuotaHelper {
public:
    // "512 B", "1.5 KB", "200.0 MB", "1.00 GB" (powers of 1,024).
    static QString formatBytes(qint64 bytes);
    // "12.0 MB of 200.0 MB".
    static QString storageLabel(qint64 capBytes, qint64 usedBytes);
    // "0 B of 100.00 GB this month".
    static QString bandwidthLabel(qint64 capBytes, qint64 usedBytes);
};

} // namespace orvane
