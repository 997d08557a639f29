#pragma once

#include "app/ui/orvane_scroll_physics.h"

namespace orvane {

// Clamping physics whose flings are capped at 2600 px/s and slowed with a
// friction of 0.034.
class OrvaneDesktopSmoothScrollPhysics : public OrvaneScrollPhysics {
public:
    static constexpr double friction = 0.034;

    using OrvaneScrollPhysics::OrvaneScrollPhysics;
    std::shared_ptr<const OrvaneScrollPhysics> applyTo(std::shared_ptr<const OrvaneScrollPhysics> ancestor) const override;
    std::unique_ptr<ScrollSimulation> createBallisticSimulation(const OrvaneScrollPosition &position,
                                                               double velocity) const override;
};

} // namespace orvane
