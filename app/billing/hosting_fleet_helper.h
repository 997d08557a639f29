#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// One machine size of the hosting fleet.
struct HostingFleetSize {
    QString slug;
    bool sharedAllowed = true;
    int monthlyUsd = 0;
    int vcpu = 0;
    int ramMb = 0;
    int diskGb = 0;
    int transferGb = 0;
    QStringList regions;
};

// The fleet's sizes, regions and sharing modes, and what one site of a
// machine gets. Mode and region texts are trimmed and lower-cased first.
class HostingFleetHelper {
public:
    static const QList<HostingFleetSize> &sizes();
    // In table order: the sizes of the region, only shareable ones unless
    // the mode is "dedicated".
    static QList<HostingFleetSize> visible(const QString &mode, const QString &region);
    static int slotsForMode(const QString &mode);
    // Four GB of each machine stay with the system; the rest is split among
    // the machine's sites.
    static qint64 siteDiskBytes(qint64 diskGb, const QString &mode);
    static qint64 siteDiskGb(qint64 diskGb, const QString &mode);
    static qint64 siteTransferGb(const QString &mode, qint64 transferGb);
    static QString sizeLabel(const QString &slug);
    static QString sizeAudience(const QString &slug);
    static QString modeLabel(const QString &mode);
    static QString regionFlagEmoji(const QString &region);
    static QString regionCountryLabel(const QString &region);
    static QString regionChipLabel(const QString &region);
    static QString regionPickerLabel(const QString &region);
};

} // namespace orvane
