/*
 * Bounds the leading pane's width by its minimum and the trailing pane's.
 */
#include "app/ide/workbench/split_limits.h"

#include <algorithm>
#include <cmath>

namespace orvane {

double SplitLimits::boundedClamp(double value, double lower, double upper)
{
    if (!std::isfinite(value))
        value = lower;
    return std::min(std::max(value, lower), upper);
}

double SplitLimits::leadingMaxLayout() const
{
    // With 300 available, leadingMin 200 and trailingMin 180, 120 is raised to 200.
    return boundedClamp(available - trailingMin, leadingMin, available);
}

double SplitLimits::clampLeadingForDrag(double proposed) const
{
    return boundedClamp(proposed, leadingMin, leadingMaxLayout());
}

} // namespace orvane
