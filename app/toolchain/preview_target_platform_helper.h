#pragma once

#include "app/toolchain/preview_target_platform.h"

#include <QString>

namespace orvane {

class PreviewTargetPlatformHelper {
public:
    // ide, macos and ios stay; every other target is ide.
    static PreviewTargetPlatform normalizePlatform(PreviewTargetPlatform target);
    // "Desktop", "Tablet", "Mobile", "Chrome", "Safari", "Edge".
    static QString label(PreviewTargetPlatform target);
    // The kind of icon: "desktop", "tablet", "phone" or "browser".
    static QString icon(PreviewTargetPlatform target);
};

} // namespace orvane
