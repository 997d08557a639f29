/*
 * Describes the stores and direct downloads an app can ship to, the platforms they belong to and
 * the ways to set up a store account. The channel facts come from one table, kChannelRows: lookups
 * by channel index into it, while the lists of channels are made by walking it. Platforms and
 * account modes have no table and are answered by switches.
 */
#include "app/publish/deploy_store_catalogue.h"

namespace orvane {

namespace {

struct ChannelRow {
    DeployStoreChannel channel;
    const char *label;
    const char *wire;
    DeployTargetPlatform platform;
};

// The order of the rows is part of the data. Each row must stand at the position its channel has
// in DeployStoreChannel, and it also sets the order in which all and forPlatform list the
// channels.
const ChannelRow kChannelRows[] = {
    {DeployStoreChannel::googlePlay, "Google Play", "google_play", DeployTargetPlatform::android},
    {DeployStoreChannel::amazonAppstore, "Amazon Appstore", "amazon_appstore", DeployTargetPlatform::android},
    {DeployStoreChannel::galaxyStore, "Galaxy Store", "galaxy_store", DeployTargetPlatform::android},
    {DeployStoreChannel::directApk, "Direct APK", "direct_apk", DeployTargetPlatform::android},
    {DeployStoreChannel::appleAppStore, "Apple App Store", "apple_app_store", DeployTargetPlatform::ios},
    {DeployStoreChannel::macAppStore, "Mac App Store", "mac_app_store", DeployTargetPlatform::macos},
    {DeployStoreChannel::directMac, "Direct macOS build", "direct_mac", DeployTargetPlatform::macos},
    {DeployStoreChannel::microsoftStore, "Microsoft Store", "microsoft_store", DeployTargetPlatform::windows},
    {DeployStoreChannel::directWindows, "Direct Windows installer", "direct_windows", DeployTargetPlatform::windows},
};

// Uses the enum value as the index, with no range check and no look at row.channel. The value 3
// reads the directApk row, so a channel added to the enum needs its row at the same place.
const ChannelRow &channelRow(DeployStoreChannel channel)
{
    return kChannelRows[int(channel)];
}

} // namespace

namespace DeployTargetPlatforms {

const QList<DeployTargetPlatform> &all()
{
    static const QList<DeployTargetPlatform> platforms{DeployTargetPlatform::android, DeployTargetPlatform::ios,
                                                       DeployTargetPlatform::macos, DeployTargetPlatform::windows};
    return platforms;
}

QString label(DeployTargetPlatform platform)
{
    switch (platform) {
    case DeployTargetPlatform::android:
        return QStringLiteral("Android");
    case DeployTargetPlatform::ios:
        return QStringLiteral("iOS");
    case DeployTargetPlatform::macos:
        return QStringLiteral("macOS");
    case DeployTargetPlatform::windows:
        return QStringLiteral("Windows");
    }
    // Reached only by a value outside the named platforms; it gives an empty text.
    return QString();
}

QString icon(DeployTargetPlatform platform)
{
    switch (platform) {
    case DeployTargetPlatform::android:
        return QStringLiteral("android");
    case DeployTargetPlatform::ios:
        return QStringLiteral("phone_iphone");
    case DeployTargetPlatform::macos:
        return QStringLiteral("laptop_mac");
    case DeployTargetPlatform::windows:
        return QStringLiteral("desktop_windows");
    }
    return QString();
}

} // namespace DeployTargetPlatforms

namespace DeployStoreChannels {

// Built from the table on first use and then shared, so a new row appears here without a second
// list to keep up.
const QList<DeployStoreChannel> &all()
{
    static const QList<DeployStoreChannel> channels = [] {
        QList<DeployStoreChannel> list;
        for (const ChannelRow &row : kChannelRows)
            list << row.channel;
        return list;
    }();
    return channels;
}

QString label(DeployStoreChannel channel)
{
    return QString::fromUtf8(channelRow(channel).label);
}

QString wireValue(DeployStoreChannel channel)
{
    return QString::fromUtf8(channelRow(channel).wire);
}

DeployTargetPlatform platform(DeployStoreChannel channel)
{
    return channelRow(channel).platform;
}

// Builds a new list on each call, in table order: android gives googlePlay, amazonAppstore,
// galaxyStore and directApk, ios only appleAppStore. A platform without rows gives an empty list.
QList<DeployStoreChannel> forPlatform(DeployTargetPlatform platform)
{
    QList<DeployStoreChannel> channels;
    for (const ChannelRow &row : kChannelRows) {
        if (row.platform == platform)
            channels << row.channel;
    }
    return channels;
}

} // namespace DeployStoreChannels

namespace DeployStoreAccountModes {

QString wireValue(DeployStoreAccountMode mode)
{
    switch (mode) {
    case DeployStoreAccountMode::createNew:
        return QStringLiteral("create_new");
    case DeployStoreAccountMode::existingProvideCredentials:
        return QStringLiteral("existing_provide_credentials");
    case DeployStoreAccountMode::existingOrvaneCreates:
        return QStringLiteral("existing_orvane_creates");
    }
    return QString();
}

} // namespace DeployStoreAccountModes

} // namespace orvane
