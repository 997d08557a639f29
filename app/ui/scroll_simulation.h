#pragma once

#include <limits>
#include <memory>

namespace orvane {

struct ScrollTolerance {
    double distance = 1.0;  // logical pixels
    double velocity = 20.0; // logical pixels per second
};

// A motion over time (seconds): position, velocity and when it has settled.
class ScrollSimulation {
public:
    virtual ~ScrollSimulation() = default;
    virtual double x(double t) const = 0;
    virtual double dx(double t) const = 0;
    virtual bool isDone(double t) const = 0;
};

// A fling slowed by friction: the velocity keeps the fraction `drag` of
// itself per second, and the position stays inside [minX, maxX].
class ClampingFlingSimulation final : public ScrollSimulation {
public:
    ClampingFlingSimulation(double drag, double position, double velocity, ScrollTolerance tolerance,
                            double minX = -std::numeric_limits<double>::infinity(),
                            double maxX = std::numeric_limits<double>::infinity());
    double x(double t) const override;
    double dx(double t) const override;
    bool isDone(double t) const override;

private:
    double m_logDrag;
    double m_position;
    double m_velocity;
    ScrollTolerance m_tolerance;
    double m_minX, m_maxX;
};

// A damped spring from `start` to `end`, as used to settle a position that
// lies outside its range.
class SpringScrollSimulation final : public ScrollSimulation {
public:
    SpringScrollSimulation(double start, double end, double velocity, ScrollTolerance tolerance, double mass = 0.5,
                           double stiffness = 100.0, double dampingRatio = 1.1);
    double x(double t) const override;
    double dx(double t) const override;
    bool isDone(double t) const override;

private:
    double m_end;
    double m_r1, m_r2, m_c1, m_c2; // overdamped: x = c1 e^(r1 t) + c2 e^(r2 t)
    bool m_critical;
    ScrollTolerance m_tolerance;
};

} // namespace orvane
