/*
 * Picks a simulator body for a preview target and sizes it for the canvas. fit shrinks the natural
 * size to the space, and scale recovers the factor from the width of a frame sized that way.
 */
#include "app/design/design_canvas_device_frame_helper.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// Values are positional and follow the struct's field order, so a moved field needs both presets
// changed.
const DesignCanvasDeviceChrome DesignCanvasDeviceChrome::phone{
    0.5625, 360, 16, 54, 70, 40, 4, 46, 58, 6, true, "device-frame-phone", "Mobile simulator"};
const DesignCanvasDeviceChrome DesignCanvasDeviceChrome::tablet{
    0.75, 620, 34, 40, 58, 22, 3, 40, 0, 0, false, "device-frame-tablet", "Tablet simulator"};

std::optional<DesignCanvasDeviceChrome> DesignCanvasDeviceFrameHelper::chromeFor(PreviewTargetPlatform target)
{
    switch (target) {
    case PreviewTargetPlatform::ios:
    case PreviewTargetPlatform::android:
        return DesignCanvasDeviceChrome::phone;
    case PreviewTargetPlatform::macos:
    case PreviewTargetPlatform::windows:
        return DesignCanvasDeviceChrome::tablet;
    default:
        return std::nullopt;
    }
}

QSizeF DesignCanvasDeviceFrameHelper::naturalSize(const DesignCanvasDeviceChrome &chrome)
{
    const double screenWidth = chrome.naturalWidth - 2 * chrome.sideBezel;
    // The screen height follows from its width: phone 360 - 2 * 16 = 328, 328 / 0.5625 = 583.1,
    // plus bars 54 and 70 gives about 707.1.
    return QSizeF(chrome.naturalWidth, chrome.topBar + screenWidth / chrome.screenAspect + chrome.bottomBar);
}

QSizeF DesignCanvasDeviceFrameHelper::fit(const DesignCanvasDeviceChrome &chrome, QSizeF available)
{
    const QSizeF natural = naturalSize(chrome);
    const auto usable = [](double side, double fallback) {
        return std::isfinite(side) && side > 0 ? side : fallback;
    };
    const double width = usable(available.width(), natural.width());
    const double height = usable(available.height(), natural.height());
    double s = std::min(width / natural.width(), height / natural.height());
    // One factor for both sides keeps the proportions; a phone in a 36-wide space would get 0.1
    // and is raised to 0.22.
    s = std::clamp(std::min(s, 1.0), 0.22, 1.0);
    return natural * s;
}

double DesignCanvasDeviceFrameHelper::scale(const DesignCanvasDeviceChrome &chrome, QSizeF frame)
{
    return chrome.naturalWidth > 0 ? frame.width() / chrome.naturalWidth : 1.0;
}

} // namespace orvane
