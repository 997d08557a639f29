/*
 * Decides what a scroll position does when released: spring back to an edge, fling, or rest. The
 * position passes itself in and receives a simulation to run, or null, on which it goes idle. The
 * desktop physics follows the same steps as the base but caps the velocity and uses its own
 * friction. The physics objects hold no motion state, since it all lives in the position and the
 * simulation.
 */
#include "app/ui/orvane_desktop_smooth_scroll_helper.h"
#include "app/ui/orvane_desktop_smooth_scroll_physics.h"
#include "app/ui/orvane_scroll_physics.h"
#include "app/ui/orvane_scroll_position.h"

#include <algorithm>
#include <cmath>

namespace orvane {

std::shared_ptr<const OrvaneScrollPhysics>
OrvaneScrollPhysics::applyTo(std::shared_ptr<const OrvaneScrollPhysics> ancestor) const
{
    // The copy gets the ancestor as its parent; this object's own parent is not carried over.
    // Subclasses override this to keep their type.
    return std::make_shared<OrvaneScrollPhysics>(std::move(ancestor));
}

double OrvaneScrollPhysics::clampPixels(const OrvaneScrollPosition &position, double value) const
{
    return position.clampToRange(value);
}

ScrollTolerance OrvaneScrollPhysics::toleranceFor(const OrvaneScrollPosition &position) const
{
    // A ratio of 2 gives 0.5 and 10, a ratio of 1 gives 1 and 20. A ratio that is not positive
    // counts as 1.
    const double dpr = position.devicePixelRatio() > 0 ? position.devicePixelRatio() : 1.0;
    return ScrollTolerance{1.0 / dpr, 1.0 / (0.050 * dpr)};
}

std::unique_ptr<ScrollSimulation> OrvaneScrollPhysics::springBack(const OrvaneScrollPosition &position,
                                                                  double velocity) const
{
    const double pixels = *position.pixels();
    // Callers have checked outOfRange(), so a position that is not above the maximum lies below
    // the minimum.
    const double edge = pixels > *position.maxScrollExtent() ? *position.maxScrollExtent() : *position.minScrollExtent();
    return std::make_unique<SpringScrollSimulation>(pixels, edge, std::min(0.0, velocity), toleranceFor(position));
}

std::unique_ptr<ScrollSimulation> OrvaneScrollPhysics::createBallisticSimulation(const OrvaneScrollPosition &position,
                                                                                 double velocity) const
{
    if (!position.hasContentDimensions() || !position.pixels())
        return nullptr;
    // This comes before the velocity test so that a release at zero velocity still springs back;
    // goBallistic(0.0) depends on it.
    if (position.outOfRange())
        return springBack(position, velocity);
    const ScrollTolerance tolerance = toleranceFor(position);
    if (std::abs(velocity) < tolerance.velocity)
        return nullptr;
    const double pixels = *position.pixels();
    // At an edge and heading outwards there is nowhere to go, so no fling starts.
    if (velocity > 0 && pixels >= *position.maxScrollExtent())
        return nullptr;
    if (velocity < 0 && pixels <= *position.minScrollExtent())
        return nullptr;
    return std::make_unique<ClampingFlingSimulation>(0.135, pixels, velocity, tolerance, *position.minScrollExtent(),
                                                     *position.maxScrollExtent());
}

double OrvaneDesktopSmoothScrollHelper::scalePointerDelta(double delta)
{
    // The sign is kept: a delta of 6 stays 6, -20 becomes -15.6 and 100 becomes 52.
    const double magnitude = std::abs(delta);
    if (magnitude <= 8)
        return delta;
    if (magnitude <= 28)
        return delta * 0.78;
    return delta * 0.52;
}

double OrvaneDesktopSmoothScrollHelper::capBallisticVelocity(double velocity)
{
    return std::clamp(velocity, -2600.0, 2600.0);
}

std::shared_ptr<const OrvaneScrollPhysics>
OrvaneDesktopSmoothScrollPhysics::applyTo(std::shared_ptr<const OrvaneScrollPhysics> ancestor) const
{
    return std::make_shared<OrvaneDesktopSmoothScrollPhysics>(std::move(ancestor));
}

std::unique_ptr<ScrollSimulation>
OrvaneDesktopSmoothScrollPhysics::createBallisticSimulation(const OrvaneScrollPosition &position, double velocity) const
{
    if (!position.hasContentDimensions() || !position.pixels())
        return nullptr;
    if (position.outOfRange())
        return springBack(position, velocity);
    // A velocity of 4000 becomes 2600. The spring above gets the velocity without the cap.
    const double v = OrvaneDesktopSmoothScrollHelper::capBallisticVelocity(velocity);
    const ScrollTolerance tolerance = toleranceFor(position);
    if (std::abs(v) < tolerance.velocity)
        return nullptr;
    const double pixels = *position.pixels();
    if (v > 0 && pixels >= *position.maxScrollExtent())
        return nullptr;
    if (v < 0 && pixels <= *position.minScrollExtent())
        return nullptr;
    return std::make_unique<ClampingFlingSimulation>(friction, pixels, v, tolerance, *position.minScrollExtent(),
                                                     *position.maxScrollExtent());
}

} // namespace orvane
