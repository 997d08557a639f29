#pragma once

#include <QList>
#include <QString>

namespace orvane {

// What a store-deploy order can target: platforms, their stores and how the
// store accounts are handled.
enum class DeployTargetPlatform { android, ios, macos, windows };
enum class DeployStoreChannel {
    googlePlay,
    amazonAppstore,
    galaxyStore,
    directApk,
    appleAppStore,
    macAppStore,
    directMac,
    microsoftStore,
    directWindows,
};
enum class DeployStoreAccountMode { createNew, existingProvideCredentials, existingOrvaneCreates };

namespace DeployTargetPlatforms {
const QList<DeployTargetPlatform> &all();
QString label(DeployTargetPlatform platform);
// Icon font name of the platform's tile.
QString icon(DeployTargetPlatform platform);
} // namespace DeployTargetPlatforms

namespace DeployStoreChannels {
const QList<DeployStoreChannel> &all();
QString label(DeployStoreChannel channel);
// What the order request carries: "google_play".
QString wireValue(DeployStoreChannel channel);
DeployTargetPlatform platform(DeployStoreChannel channel);
// The channels of a platform in declaration order.
QList<DeployStoreChannel> forPlatform(DeployTargetPlatform platform);
} // namespace DeployStoreChannels

namespace DeployStoreAccountModes {
QString wireValue(DeployStoreAccountMode mode);
} // namespace DeployStoreAccountModes

} // namespace orvane
