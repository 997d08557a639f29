/*
 * Gives scroll position and velocity as closed formulas of elapsed time, so any moment can be
 * asked for in any order. One motion slows by friction and stops at the range limits; the other
 * settles on an end point like a damped spring.
 */
#include "app/ui/scroll_simulation.h"

#include <algorithm>
#include <cmath>

namespace orvane {

ClampingFlingSimulation::ClampingFlingSimulation(double drag, double position, double velocity,
                                                 ScrollTolerance tolerance, double minX, double maxX)
    : m_logDrag(std::log(drag)), m_position(position), m_velocity(velocity), m_tolerance(tolerance), m_minX(minX),
      m_maxX(maxX)
{
}

double ClampingFlingSimulation::x(double t) const
{
    // This is the integral of the decaying velocity. With drag 0.5 and velocity 100, one second
    // moves about 72 and leaves a velocity of 50. The drag must not be 1, whose logarithm is 0.
    const double free = m_position + m_velocity * (std::exp(m_logDrag * t) - 1.0) / m_logDrag;
    return std::clamp(free, m_minX, m_maxX);
}

double ClampingFlingSimulation::dx(double t) const
{
    const double free = x(t);
    // The position is already clamped, so reaching a limit shows as equality and the velocity
    // drops to 0 there.
    if (free <= m_minX || free >= m_maxX)
        return 0.0;
    return m_velocity * std::exp(m_logDrag * t);
}

bool ClampingFlingSimulation::isDone(double t) const
{
    const double pos = x(t);
    if (pos <= m_minX || pos >= m_maxX)
        return true;
    return std::abs(m_velocity * std::exp(m_logDrag * t)) < m_tolerance.velocity;
}

SpringScrollSimulation::SpringScrollSimulation(double start, double end, double velocity, ScrollTolerance tolerance,
                                               double mass, double stiffness, double dampingRatio)
    : m_end(end), m_tolerance(tolerance)
{
    const double damping = dampingRatio * 2.0 * std::sqrt(stiffness * mass);
    const double disc = damping * damping - 4.0 * mass * stiffness;
    const double x0 = start - end;
    // Rounding rarely leaves an exact 0, hence the small margin. Mass 1, stiffness 100 and ratio 1
    // give damping 20 and a discriminant of 0, so both roots are -10.
    m_critical = std::abs(disc) < 1e-9;
    if (m_critical) {
        m_r1 = m_r2 = -damping / (2.0 * mass);
        m_c1 = x0;
        m_c2 = velocity - m_r1 * x0;
    } else {
        const double root = std::sqrt(std::max(0.0, disc));
        m_r1 = (-damping - root) / (2.0 * mass);
        m_r2 = (-damping + root) / (2.0 * mass);
        // The constants make the curve start at the given offset and velocity. For roots -20 and
        // -5, offset 15 and velocity 0, they come out as 20 here and -5 below.
        m_c2 = (velocity - m_r1 * x0) / (m_r2 - m_r1);
        m_c1 = x0 - m_c2;
    }
}

double SpringScrollSimulation::x(double t) const
{
    if (m_critical)
        return m_end + (m_c1 + m_c2 * t) * std::exp(m_r1 * t);
    return m_end + m_c1 * std::exp(m_r1 * t) + m_c2 * std::exp(m_r2 * t);
}

double SpringScrollSimulation::dx(double t) const
{
    if (m_critical) {
        const double e = std::exp(m_r1 * t);
        return m_c2 * e + (m_c1 + m_c2 * t) * m_r1 * e;
    }
    return m_c1 * m_r1 * std::exp(m_r1 * t) + m_c2 * m_r2 * std::exp(m_r2 * t);
}

bool SpringScrollSimulation::isDone(double t) const
{
    // Both tests are needed, since a spring can cross its end point while still moving fast.
    return std::abs(x(t) - m_end) < m_tolerance.distance && std::abs(dx(t)) < m_tolerance.velocity;
}

} // namespace orvane
