#include "app/ui/orvane_curves.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace orvane {
namespace {

QEasingCurve cubicCurve(double x1, double y1, double x2, double y2)
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return c;
}

double runCubic(const QEasingCurve &curve, double t)
{
    // The ends are exact, whatever the spline solver rounds to.
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    return curve.valueForProgress(t);
}

} // namespace

double OrvaneCurves::linear(double t) { return std::clamp(t, 0.0, 1.0); }

double OrvaneCurves::ease(double t)
{
    static const QEasingCurve curve = cubicCurve(0.25, 0.1, 0.25, 1.0);
    return runCubic(curve, t);
}

double OrvaneCurves::easeOut(double t)
{
    static const QEasingCurve curve = cubicCurve(0.0, 0.0, 0.58, 1.0);
    return runCubic(curve, t);
}

double OrvaneCurves::fastOutSlowIn(double t)
{
    static const QEasingCurve curve = cubicCurve(0.4, 0.0, 0.2, 1.0);
    return runCubic(curve, t);
}

double OrvaneCurves::easeInOutQuart(double t)
{
    static const QEasingCurve curve = cubicCurve(0.77, 0.0, 0.175, 1.0);
    return runCubic(curve, t);
}

double OrvaneCurves::easeInCirc(double t)
{
    static const QEasingCurve curve = cubicCurve(0.6, 0.04, 0.98, 0.335);
    return runCubic(curve, t);
}

double OrvaneCurves::interval(double t, double begin, double end, OrvaneCurve curve)
{
    if (t <= begin)
        return 0.0;
    if (t >= end)
        return 1.0;
    return curve((t - begin) / (end - begin));
}

} // namespace orvane
