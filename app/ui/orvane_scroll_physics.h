#pragma once

#include "app/ui/scroll_simulation.h"

#include <memory>

namespace orvane {

class OrvaneScrollPosition;

// Clamping physics: no overscroll, and a position that lies out of range
// springs back to the nearest edge.
class OrvaneScrollPhysics {
public:
    explicit OrvaneScrollPhysics(std::shared_ptr<const OrvaneScrollPhysics> parent = nullptr)
        : m_parent(std::move(parent))
    {
    }
    virtual ~OrvaneScrollPhysics() = default;

    const std::shared_ptr<const OrvaneScrollPhysics> &parent() const { return m_parent; }
    virtual std::shared_ptr<const OrvaneScrollPhysics> applyTo(std::shared_ptr<const OrvaneScrollPhysics> ancestor) const;

    // The value a position may take when asked for `value` (clamped).
    virtual double clampPixels(const OrvaneScrollPosition &position, double value) const;
    virtual std::unique_ptr<ScrollSimulation> createBallisticSimulation(const OrvaneScrollPosition &position,
                                                                       double velocity) const;
    ScrollTolerance toleranceFor(const OrvaneScrollPosition &position) const;

protected:
    std::unique_ptr<ScrollSimulation> springBack(const OrvaneScrollPosition &position, double velocity) const;

private:
    std::shared_ptr<const OrvaneScrollPhysics> m_parent;
};

} // namespace orvane
