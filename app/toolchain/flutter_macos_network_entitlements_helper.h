#pragma once

#include <QString>

namespace orvane {

// A sandboxed macOS build may not open network connections unless its
// entitlements say so; generated apps talk to their back end from the start.
class FlutterMacosNetworkEntitlementsHelper {
public:
    // Adds "com.apple.security.network.client" to the Debug/Profile and
    // Release entitlement files of "macos/Runner" where it is missing; files
    // that do not exist are left alone. True when it added one.
    static bool ensureOutboundNetwork(const QString &folder);
};

} // namespace orvane
