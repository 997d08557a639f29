#pragma once

namespace orvane {

// A curve maps the linear progress of an animation (0 to 1) to the progress
// that is shown.
using OrvaneCurve = double (*)(double t);

// The standard easing curves of the kit's transitions (cubic Béziers through
// (0, 0) and (1, 1)), and the interval that runs a curve inside a part of
// the timeline.
class OrvaneCurves {
public:
    static double linear(double t);
    // Cubic (0.25, 0.1, 0.25, 1.0): barriers of modal routes.
    static double ease(double t);
    // Cubic (0.0, 0.0, 0.58, 1.0): dialog content.
    static double easeOut(double t);
    // Cubic (0.4, 0.0, 0.2, 1.0): fixed snack bars rising from the edge.
    static double fastOutSlowIn(double t);
    // Cubic (0.77, 0.0, 0.175, 1.0): floating snack bars revealed from their bottom.
    static double easeInOutQuart(double t);
    // Cubic (0.6, 0.04, 0.98, 0.335): the short fade of floating snack bars.
    static double easeInCirc(double t);

    // 0 before `begin`, 1 after `end`, `curve` stretched over the span between.
    static double interval(double t, double begin, double end, OrvaneCurve curve = &OrvaneCurves::linear);
};

} // namespace orvane
