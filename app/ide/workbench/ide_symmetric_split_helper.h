#pragma once

#include "app/ide/workbench/split_limits.h"

#include <optional>

namespace orvane {

class IdeSymmetricSplitHelper {
public:
    static constexpr double kGap = 6;

    // Both minimums default to a fifth of the window. Only a split whose gap is
    // hidden because its leading pane is collapsed gives the gap back.
    static SplitLimits limitsFor(bool leadingCollapsed, bool showGap, double splitWidth, double windowWidth,
                                 std::optional<double> leadingMinOverride = std::nullopt,
                                 std::optional<double> trailingMinOverride = std::nullopt);
    // The first leading width of a split with no shared layout; sizedPane
    // names the pane (0 leading, 1 trailing) that gets the fraction of the
    // window, the other takes the rest.
    static double defaultLeadingWidth(int sizedPane, const SplitLimits &limits, double fraction, double windowWidth);
};

} // namespace orvane
