#include "app/ui/orvane_colors.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// alpha x 255 lands on .5 for values like 0.7 only in exact arithmetic; the
// nudge keeps binary rounding from turning a true half into a loss.
int roundChannel(double value)
{
    const double nudged = value + (value >= 0 ? 1e-9 : -1e-9);
    return std::clamp(int(std::lround(nudged)), 0, 255);
}

} // namespace

QRgb withAlpha(QRgb color, double alpha)
{
    const int a = roundChannel(std::clamp(alpha, 0.0, 1.0) * 255.0);
    return (QRgb(a) << 24) | (color & 0x00FFFFFFu);
}

QRgb lerpRgb(QRgb a, QRgb b, double t)
{
    auto mix = [t](int x, int y) { return roundChannel(x + (y - x) * t); };
    return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)),
                 mix(qAlpha(a), qAlpha(b)));
}

} // namespace orvane
