/*
 * Maps the hosting enumerations to and from their wire strings and to the labels shown to users.
 * The readers share one normalising step and compare the result with known keys, ending in a
 * default. The DNS and deploy statuses are written through tables indexed by the enumerator's
 * number, so those tables depend on the declaration order in the header.
 */
#include "app/publish/hosting_enums.h"

namespace orvane {

namespace {

// Absent text becomes an empty string, which matches no key and so leads to the reader's default.
QString hostingEnumKey(const std::optional<QString> &text) { return text ? text->trimmed().toLower() : QString(); }

} // namespace

HostingEdgeMode HostingEdgeModes::fromString(const std::optional<QString> &text)
{
    const QString key = hostingEnumKey(text);
    // Both spellings are accepted, so " BYO_Cloudflare " and "byoCloudflare" read alike; toWire()
    // writes the one with the underscore.
    return key == QLatin1String("byo_cloudflare") || key == QLatin1String("byocloudflare")
               ? HostingEdgeMode::byoCloudflare
               : HostingEdgeMode::orvane;
}

QString HostingEdgeModes::toWire(HostingEdgeMode mode)
{
    return mode == HostingEdgeMode::byoCloudflare ? QStringLiteral("byo_cloudflare") : QStringLiteral("orvane");
}

QString HostingEdgeModes::label(HostingEdgeMode mode)
{
    return mode == HostingEdgeMode::byoCloudflare ? QStringLiteral("My Cloudflare")
                                                  : QStringLiteral("Orvane Cloudflare");
}

HostingSetupMode HostingSetupModes::fromString(const std::optional<QString> &text)
{
    // The default is manual although autoSetup is declared first, so a zero-initialised mode and
    // an unreadable one differ.
    return hostingEnumKey(text) == QLatin1String("auto") ? HostingSetupMode::autoSetup : HostingSetupMode::manual;
}

QString HostingSetupModes::toWire(HostingSetupMode mode)
{
    return mode == HostingSetupMode::autoSetup ? QStringLiteral("auto") : QStringLiteral("manual");
}

HostingDnsStatus HostingDnsStatuses::fromString(const std::optional<QString> &text)
{
    // A new status needs a branch here as well as table entries, or its own wire string would read
    // back as none.
    const QString key = hostingEnumKey(text);
    if (key == QLatin1String("pending"))
        return HostingDnsStatus::pending;
    if (key == QLatin1String("active"))
        return HostingDnsStatus::active;
    if (key == QLatin1String("conflict"))
        return HostingDnsStatus::conflict;
    if (key == QLatin1String("parked"))
        return HostingDnsStatus::parked;
    return HostingDnsStatus::none;
}

QString HostingDnsStatuses::toWire(HostingDnsStatus status)
{
    // Entries must follow the order of HostingDnsStatus: conflict is number 3 and picks
    // "conflict". A new enumerator needs its entry at the same position here and in label().
    static const char *const wires[] = {"none", "pending", "active", "conflict", "parked"};
    return QString::fromLatin1(wires[int(status)]);
}

QString HostingDnsStatuses::label(HostingDnsStatus status)
{
    static const char *const labels[] = {"Not connected", "Waiting on DNS", "Connected", "Needs attention", "Parked"};
    return QString::fromLatin1(labels[int(status)]);
}

HostingDeployStatus HostingDeployStatuses::fromString(const std::optional<QString> &text)
{
    const QString key = hostingEnumKey(text);
    if (key == QLatin1String("running"))
        return HostingDeployStatus::running;
    if (key == QLatin1String("live"))
        return HostingDeployStatus::live;
    if (key == QLatin1String("failed"))
        return HostingDeployStatus::failed;
    // The second spelling is what the enumerator's name becomes once lower-cased.
    if (key == QLatin1String("rolled_back") || key == QLatin1String("rolledback"))
        return HostingDeployStatus::rolledBack;
    if (key == QLatin1String("superseded"))
        return HostingDeployStatus::superseded;
    // A deploy with a missing or unknown status therefore shows as "Queued".
    return HostingDeployStatus::queued;
}

QString HostingDeployStatuses::toWire(HostingDeployStatus status)
{
    // Indexed by HostingDeployStatus, so the order has to match its declaration.
    static const char *const wires[] = {"queued", "running", "live", "failed", "rolled_back", "superseded"};
    return QString::fromLatin1(wires[int(status)]);
}

QString HostingDeployStatuses::label(HostingDeployStatus status)
{
    // For display, not for reading back: running shows as "Publishing" and superseded as
    // "Previous", neither of which fromString() knows.
    static const char *const labels[] = {"Queued", "Publishing", "Live", "Failed", "Rolled back", "Previous"};
    return QString::fromLatin1(labels[int(status)]);
}

} // namespace orvane
