#pragma once

#include "app/toolchain/preview_target_platform.h"

#include <QString>

#include <optional>

namespace orvane {

class PreviewTargetPlatformHelper {
public:
    // ide, macos and ios stay; every other target is ide.
    static PreviewTargetPlatform normalizePlatform(PreviewTargetPlatform target);
    // "Desktop", "Tablet", "Mobile", "Chrome", "Safari", "Edge".
    static QString label(PreviewTargetPlatform target);
    // The kind of icon: "desktop", "tablet", "phone" or "browser".
    static QString icon(PreviewTargetPlatform target);
    // The target a Flutter browser device id stands for ("web-server" is the
    // IDE's own view); none for any other device.
    static std::optional<PreviewTargetPlatform> platformForFlutterBrowserId(const std::optional<QString> &deviceId);
};

} // namespace orvane
