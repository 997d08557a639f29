#pragma once

#include <QString>

namespace orvane {

// The two kinds of capacity a project can buy.
enum class StorageBundleKind { hosting, versionControl };

namespace StorageBundleKinds {
// "Hosting", "Version control".
QString label(StorageBundleKind kind);
// What the checkout request carries: "hosting", "version_control".
QString toWire(StorageBundleKind kind);
} // namespace StorageBundleKinds

} // namespace orvane
