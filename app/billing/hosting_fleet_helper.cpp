/*
 * Describes the machines on offer from fixed tables and works out what one site gets of a machine.
 * Modes, regions and slugs pass through fleetKey before they are compared, so the tables must hold
 * lower-case keys. The size list is filtered by mode and region, the disk and transfer shares
 * divide by slotsForMode, and the label functions look up a row and fall back to a general text or
 * the caller's own when there is none.
 */
#include "app/billing/hosting_fleet_helper.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr qint64 kFleetGib = qint64(1) << 30;

QString fleetKey(const QString &text) { return text.trimmed().toLower(); }

// Any other text, the empty one included, counts as shared.
bool isDedicatedMode(const QString &mode) { return fleetKey(mode) == QLatin1String("dedicated"); }

struct FleetSizeText {
    const char *slug;
    const char *label;
    const char *audience;
};

const FleetSizeText kFleetSizeTexts[] = {
    {"s-1vcpu-1gb", "Starter", "A simple site or landing page"},
    {"s-1vcpu-2gb", "Basic", "A growing site with more pages"},
    {"s-2vcpu-2gb", "Standard", "Steadier traffic day to day"},
    {"s-2vcpu-4gb", "Plus", "Best fit for most published apps"},
    {"s-4vcpu-8gb", "Pro", "Busy sites and larger files"},
    {"s-8vcpu-16gb", "Max", "High traffic and big sites"},
    {"c2-2vcpu-4gb", "Performance", "Faster response under load"},
    {"c2-4vcpu-8gb", "Performance Pro", "Heavy traffic with headroom"},
    {"c2-8vcpu-16gb", "Performance Max", "Demanding sites at peak load"},
};

// Gives null for an unknown slug. The pointer goes into a static array, so it stays valid and must
// not be deleted.
const FleetSizeText *fleetSizeText(const QString &slug)
{
    const QString key = fleetKey(slug);
    for (const FleetSizeText &text : kFleetSizeTexts) {
        if (key == QLatin1String(text.slug))
            return &text;
    }
    return nullptr;
}

struct FleetRegionText {
    const char *region;
    const char *flag;
    const char *country;
    const char *picker; // none: the chip label
};

const FleetRegionText kFleetRegionTexts[] = {
    {"ams3", "🇳🇱", "Netherlands", "Netherlands"},
    {"lon1", "🇬🇧", "United Kingdom", "United Kingdom"},
    {"nyc1", "🇺🇸", "United States (New York)", "New York"},
    {"nyc2", "🇺🇸", "United States (New York)", "New York"},
    {"nyc3", "🇺🇸", "United States (New York)", "New York"},
    {"sfo2", "🇺🇸", "United States (San Francisco)", "San Francisco"},
    {"sfo3", "🇺🇸", "United States (San Francisco)", "San Francisco"},
    {"blr1", "🇮🇳", "India", nullptr},
    {"fra1", "🇩🇪", "Germany", nullptr},
    {"sgp1", "🇸🇬", "Singapore", nullptr},
    {"syd1", "🇦🇺", "Australia", nullptr},
    {"tor1", "🇨🇦", "Canada", nullptr},
};

const FleetRegionText *fleetRegionText(const QString &region)
{
    const QString key = fleetKey(region);
    for (const FleetRegionText &text : kFleetRegionTexts) {
        if (key == QLatin1String(text.region))
            return &text;
    }
    return nullptr;
}

qint64 roundHalfAwayFromZero(double value) { return qint64(std::round(value)); }

} // namespace

// The list is built on the first call and handed out by reference from then on; C++ runs that
// initialisation once even with several threads.
const QList<HostingFleetSize> &HostingFleetHelper::sizes()
{
    static const QList<HostingFleetSize> table = [] {
        const QStringList common{"ams3", "blr1", "fra1", "lon1", "nyc1", "nyc2",
                                 "nyc3", "sfo2", "sfo3", "sgp1", "syd1", "tor1"};
        QStringList withoutNyc1 = common;
        withoutNyc1.removeAll(QStringLiteral("nyc1"));
        const QStringList compute{"blr1", "lon1", "nyc1", "nyc3", "sfo3"};
        return QList<HostingFleetSize>{
            {"s-1vcpu-1gb", true, 6, 1, 1024, 25, 1000, common},
            {"s-1vcpu-2gb", true, 12, 1, 2048, 50, 2000, common},
            {"s-2vcpu-2gb", true, 18, 2, 2048, 60, 3000, common},
            {"s-2vcpu-4gb", true, 24, 2, 4096, 80, 4000, common},
            {"s-4vcpu-8gb", true, 48, 4, 8192, 160, 5000, common},
            {"s-8vcpu-16gb", true, 96, 8, 16384, 320, 6000, withoutNyc1},
            {"c2-2vcpu-4gb", false, 47, 2, 4096, 50, 4000, compute},
            {"c2-4vcpu-8gb", false, 94, 4, 8192, 100, 5000, compute},
            {"c2-8vcpu-16gb", false, 188, 8, 16384, 200, 6000, compute},
        };
    }();
    return table;
}

// In nyc1 the shared mode yields the five sizes from s-1vcpu-1gb to s-4vcpu-8gb, and dedicated
// adds the three c2 sizes. An unknown or empty region matches no size and gives an empty list.
QList<HostingFleetSize> HostingFleetHelper::visible(const QString &mode, const QString &region)
{
    const bool dedicated = isDedicatedMode(mode);
    const QString key = fleetKey(region);
    QList<HostingFleetSize> offered;
    for (const HostingFleetSize &size : sizes()) {
        if ((dedicated || size.sharedAllowed) && size.regions.contains(key))
            offered << size;
    }
    return offered;
}

int HostingFleetHelper::slotsForMode(const QString &mode) { return isDedicatedMode(mode) ? 2 : 8; }

qint64 HostingFleetHelper::siteDiskBytes(qint64 diskGb, const QString &mode)
{
    // Keeps the share from going negative on a disk no larger than the system's part.
    if (diskGb <= 4)
        return 0;
    // Multiplying before dividing keeps the fraction of a GB: 25 GB shared is 21 * 2^30 / 8 =
    // 2,818,572,288 bytes, where 21 / 8 taken first would leave 2 GB.
    return (diskGb - 4) * kFleetGib / slotsForMode(mode);
}

// Rounds the byte share: 25 GB gives 2.625, so 3, when shared and 10.5, so 11, when dedicated.
// With the lower limit of 1, a disk whose byte share is 0 still reads 1.
qint64 HostingFleetHelper::siteDiskGb(qint64 diskGb, const QString &mode)
{
    const qint64 gb = roundHalfAwayFromZero(double(siteDiskBytes(diskGb, mode)) / double(kFleetGib));
    return std::clamp<qint64>(gb, 1, 999);
}

// Nothing is held back here: 1000 GB is 125 per shared site and 500 per dedicated one. A small
// positive allowance is raised to 1, as with 3 / 8, while one below 1 gives 0.
qint64 HostingFleetHelper::siteTransferGb(const QString &mode, qint64 transferGb)
{
    const int siteSlots = slotsForMode(mode);
    if (siteSlots < 1 || transferGb < 1)
        return 0;
    return std::clamp<qint64>(roundHalfAwayFromZero(double(transferGb) / siteSlots), 1, 999999);
}

// An unknown slug comes back exactly as passed in, not trimmed or lower-cased.
QString HostingFleetHelper::sizeLabel(const QString &slug)
{
    const FleetSizeText *text = fleetSizeText(slug);
    return text ? QString::fromUtf8(text->label) : slug;
}

QString HostingFleetHelper::sizeAudience(const QString &slug)
{
    const FleetSizeText *text = fleetSizeText(slug);
    return text ? QString::fromUtf8(text->audience) : QStringLiteral("Published site hosting");
}

QString HostingFleetHelper::modeLabel(const QString &mode)
{
    return isDedicatedMode(mode) ? QStringLiteral("Private") : QStringLiteral("Shared");
}

QString HostingFleetHelper::regionFlagEmoji(const QString &region)
{
    const FleetRegionText *text = fleetRegionText(region);
    return QString::fromUtf8(text ? text->flag : "🌐");
}

QString HostingFleetHelper::regionCountryLabel(const QString &region)
{
    const FleetRegionText *text = fleetRegionText(region);
    return text ? QString::fromUtf8(text->country) : region;
}

// An unknown region such as xyz1 reads as a globe followed by xyz1.
QString HostingFleetHelper::regionChipLabel(const QString &region)
{
    return regionFlagEmoji(region) + QLatin1Char(' ') + regionCountryLabel(region);
}

// Rows with a picker text use it in place of the country: nyc1 is "New York" here but "United
// States (New York)" on the chip.
QString HostingFleetHelper::regionPickerLabel(const QString &region)
{
    const FleetRegionText *text = fleetRegionText(region);
    if (text && text->picker)
        return regionFlagEmoji(region) + QLatin1Char(' ') + QString::fromUtf8(text->picker);
    return regionChipLabel(region);
}

} // namespace orvane
