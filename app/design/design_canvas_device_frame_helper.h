#pragma once

#include "app/toolchain/preview_target_platform.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace orvane {

// The fixed geometry of one simulator body, in logical pixels at scale 1.
struct DesignCanvasDeviceChrome {
    double screenAspect = 0;
    double naturalWidth = 0;
    double sideBezel = 0;
    double topBar = 0;
    double bottomBar = 0;
    double outerRadius = 0;
    double screenRadius = 0;
    double homeButton = 0;
    double speakerWidth = 0;
    double speakerHeight = 0;
    bool speakerShown = false;
    // Identity key and accessibility label of the drawn frame.
    const char *key = "";
    const char *label = "";

    static const DesignCanvasDeviceChrome phone;
    static const DesignCanvasDeviceChrome tablet;
};

// Which frame a preview target gets and how it fits the canvas.
class DesignCanvasDeviceFrameHelper {
public:
    // None for desktop and browser targets (a thin border only).
    static std::optional<DesignCanvasDeviceChrome> chromeFor(PreviewTargetPlatform target);
    static QSizeF naturalSize(const DesignCanvasDeviceChrome &chrome);
    // Never enlarged and never below 0.22 of the natural size, even when that
    // overflows the space; a missing or unusable side counts as natural.
    static QSizeF fit(const DesignCanvasDeviceChrome &chrome, QSizeF available);
    static double scale(const DesignCanvasDeviceChrome &chrome, QSizeF frame);
};

} // namespace orvane
