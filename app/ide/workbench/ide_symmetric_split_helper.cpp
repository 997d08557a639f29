#include "app/ide/workbench/ide_symmetric_split_helper.h"

namespace orvane {

SplitLimits IdeSymmetricSplitHelper::limitsFor(bool leadingCollapsed, bool showGap, double splitWidth,
                                               double windowWidth, std::optional<double> leadingMinOverride,
                                               std::optional<double> trailingMinOverride)
{
    const double fifth = 0.2 * windowWidth;
    const double gap = (!showGap && leadingCollapsed) ? 0 : kGap;
    SplitLimits limits;
    limits.width = splitWidth;
    limits.slack = 0.05 * windowWidth;
    limits.available = splitWidth - gap;
    limits.leadingMin = leadingMinOverride.value_or(fifth);
    limits.trailingMin = trailingMinOverride.value_or(fifth);
    return limits;
}

} // namespace orvane
