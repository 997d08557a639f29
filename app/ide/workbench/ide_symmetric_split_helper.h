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
};

} // namespace orvane
