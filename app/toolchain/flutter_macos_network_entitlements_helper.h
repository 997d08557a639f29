#pragma once

#include <QString>

namespace orvane {

// A sandboxed macOS build may not open network connections unless its
// entitlements say so; generated apps talk to their back end from the start.
class FlutterMacosNetworkEntitlementsHelper {
public:
    static inline const QString clientEntitlement = QStringLiteral("com.apple.security.network.client");

    // Adds the client entitlement to "macos/Runner/DebugProfile.entitlements"
    // and "macos/Runner/Release.entitlements" where missing; files that do
    // not exist are left alone. True when it changed one.
    static bool ensureOutboundNetwork(const QString &folder);
    // The text with the entitlement before its last "</dict>"; unchanged
    // when it already allows outgoing connections or has no "</dict>".
    static QString insertClientEntitlement(const QString &text);
    static bool hasOutboundNetwork(const QString &text);
};

} // namespace orvane
