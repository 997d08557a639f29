/*
 * Maps preview targets to what the user sees and browser device ids to targets, without keeping
 * state. Labels and icons cover the older targets too, so a setting can be shown before it is
 * normalised.
 */
#include "app/toolchain/preview_target_platform_helper.h"

namespace orvane {

PreviewTargetPlatform PreviewTargetPlatformHelper::normalizePlatform(PreviewTargetPlatform target)
{
    switch (target) {
    case PreviewTargetPlatform::ide:
    case PreviewTargetPlatform::macos:
    case PreviewTargetPlatform::ios:
        return target;
    // A value added to the enum falls in here too and becomes ide until it is listed above.
    default:
        return PreviewTargetPlatform::ide;
    }
}

QString PreviewTargetPlatformHelper::label(PreviewTargetPlatform target)
{
    switch (target) {
    case PreviewTargetPlatform::ide:
        return QStringLiteral("Desktop");
    case PreviewTargetPlatform::macos:
    case PreviewTargetPlatform::windows:
        return QStringLiteral("Tablet");
    case PreviewTargetPlatform::ios:
    case PreviewTargetPlatform::android:
        return QStringLiteral("Mobile");
    case PreviewTargetPlatform::chrome:
        return QStringLiteral("Chrome");
    case PreviewTargetPlatform::safari:
        return QStringLiteral("Safari");
    case PreviewTargetPlatform::edge:
        return QStringLiteral("Edge");
    }
    // Reached only by a value outside the enum, since the switch names each enumerator.
    return QStringLiteral("Desktop");
}

QString PreviewTargetPlatformHelper::icon(PreviewTargetPlatform target)
{
    switch (target) {
    case PreviewTargetPlatform::ide:
        return QStringLiteral("desktop");
    case PreviewTargetPlatform::macos:
    case PreviewTargetPlatform::windows:
        return QStringLiteral("tablet");
    case PreviewTargetPlatform::ios:
    case PreviewTargetPlatform::android:
        return QStringLiteral("phone");
    // chrome, safari and edge end up here.
    default:
        return QStringLiteral("browser");
    }
}

// The browser results are not among the offered targets; normalizePlatform turns them into ide.
std::optional<PreviewTargetPlatform> PreviewTargetPlatformHelper::platformForFlutterBrowserId(
    const std::optional<QString> &deviceId)
{
    // An absent id becomes an empty string and matches nothing below, while " Chrome " still gives
    // chrome.
    const QString id = deviceId.value_or(QString()).trimmed().toLower();
    if (id == QLatin1String("web-server"))
        return PreviewTargetPlatform::ide;
    if (id == QLatin1String("chrome"))
        return PreviewTargetPlatform::chrome;
    if (id == QLatin1String("edge"))
        return PreviewTargetPlatform::edge;
    if (id == QLatin1String("safari"))
        return PreviewTargetPlatform::safari;
    return std::nullopt;
}

} // namespace orvane
