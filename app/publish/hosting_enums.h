#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Who runs the site's edge: the product's own setup or the user's zone.
enum class HostingEdgeMode { orvane, byoCloudflare };
// Whether the site's domain was set up automatically or by hand.
enum class HostingSetupMode { autoSetup, manual };
enum class HostingDnsStatus { none, pending, active, conflict, parked };
enum class HostingDeployStatus { queued, running, live, failed, rolledBack, superseded };

// Readers trim and ignore case; anything they do not know reads as the
// enumeration's default.
namespace HostingEdgeModes {
HostingEdgeMode fromString(const std::optional<QString> &text);
QString toWire(HostingEdgeMode mode);
QString label(HostingEdgeMode mode);
} // namespace HostingEdgeModes

namespace HostingSetupModes {
HostingSetupMode fromString(const std::optional<QString> &text);
QString toWire(HostingSetupMode mode);
} // namespace HostingSetupModes

namespace HostingDnsStatuses {
HostingDnsStatus fromString(const std::optional<QString> &text);
QString toWire(HostingDnsStatus status);
QString label(HostingDnsStatus status);
} // namespace HostingDnsStatuses

namespace HostingDeployStatuses {
HostingDeployStatus fromString(const std::optional<QString> &text);
QString toWire(HostingDeployStatus status);
QString label(HostingDeployStatus status);
} // namespace HostingDeployStatuses

} // namespace orvane
