#pragma once

namespace orvane {

// The desktop wheel and fling curve, the same on every platform.
class OrvaneDesktopSmoothScrollHelper {
public:
    // Small steps (trackpads) pass unchanged; larger wheel steps shrink.
    static double scalePointerDelta(double delta);
    static double capBallisticVelocity(double velocity);
};

} // namespace orvane
