/*
 * Turns linear animation progress into shown progress. The named curves go through one shared
 * spline evaluator, linear just clamps, and the interval function rescales a slice of the timeline
 * before handing it to whichever curve it was given.
 */
#include "app/ui/orvane_curves.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <array>

namespace orvane {
namespace {

// The order must match the rows of the point table below, because the enumerator's value is used
// as the index into it.
enum class StandardCubic { ease, easeOut, fastOutSlowIn, easeInOutQuart, easeInCirc };

// The cubic through (0, 0), (x1, y1), (x2, y2) and (1, 1), run at t; the
// ends are exact, whatever the spline solver rounds to.
double runStandardCubic(StandardCubic which, double t)
{
    // Built on the first call and reused afterwards, so a frame of animation costs one evaluation
    // and no spline setup.
    static const std::array<QEasingCurve, 5> curves = [] {
        const double points[5][4] = {
            {0.25, 0.1, 0.25, 1.0}, {0.0, 0.0, 0.58, 1.0}, {0.4, 0.0, 0.2, 1.0}, {0.77, 0.0, 0.175, 1.0},
            {0.6, 0.04, 0.98, 0.335}};
        std::array<QEasingCurve, 5> built;
        for (int i = 0; i < 5; ++i) {
            built[i] = QEasingCurve(QEasingCurve::BezierSpline);
            built[i].addCubicBezierSegment(QPointF(points[i][0], points[i][1]), QPointF(points[i][2], points[i][3]),
                                           QPointF(1.0, 1.0));
        }
        return built;
    }();
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    return curves[size_t(which)].valueForProgress(t);
}

} // namespace

double OrvaneCurves::linear(double t) { return std::clamp(t, 0.0, 1.0); }
double OrvaneCurves::ease(double t) { return runStandardCubic(StandardCubic::ease, t); }
double OrvaneCurves::easeOut(double t) { return runStandardCubic(StandardCubic::easeOut, t); }
double OrvaneCurves::fastOutSlowIn(double t) { return runStandardCubic(StandardCubic::fastOutSlowIn, t); }
double OrvaneCurves::easeInOutQuart(double t) { return runStandardCubic(StandardCubic::easeInOutQuart, t); }
double OrvaneCurves::easeInCirc(double t) { return runStandardCubic(StandardCubic::easeInCirc, t); }

// With begin 0.25 and end 0.75, t = 0.5 reaches the curve as 0.5 and t = 0.375 as 0.25. When begin
// equals end, one of the two early returns always applies, so the division never sees a zero span.
double OrvaneCurves::interval(double t, double begin, double end, OrvaneCurve curve)
{
    if (t <= begin)
        return 0.0;
    if (t >= end)
        return 1.0;
    return curve((t - begin) / (end - begin));
}

} // namespace orvane
