/*
 * Works out the room and minimum widths of a split, and from them the first leading width.
 * limitsFor() comes first, since defaultLeadingWidth() reads its result.
 */
#include "app/ide/workbench/ide_symmetric_split_helper.h"

#include "app/ide/workbench/ide_shell_tokens.h"

namespace orvane {

SplitLimits IdeSymmetricSplitHelper::limitsFor(bool leadingCollapsed, bool showGap, double splitWidth,
                                               double windowWidth, std::optional<double> leadingMinOverride,
                                               std::optional<double> trailingMinOverride)
{
    const double fifth = 0.2 * windowWidth;
    // Hiding the gap is not enough: with the leading pane open, 6 pixels are still taken off.
    const double gap = (!showGap && leadingCollapsed) ? 0 : kGap;
    SplitLimits limits;
    limits.total = splitWidth;
    limits.reserve = 0.05 * windowWidth;
    limits.available = splitWidth - gap;
    limits.leadingMin = leadingMinOverride.value_or(fifth);
    limits.trailingMin = trailingMinOverride.value_or(fifth);
    return limits;
}

double IdeSymmetricSplitHelper::defaultLeadingWidth(int sizedPane, const SplitLimits &limits, double fraction,
                                                    double windowWidth)
{
    // The trailing pane is sized and the leading one gets the remainder. With 1000 available, a
    // window of 1000, minimums of 200 and fraction 0.3, trailing is 300 and leading 700.
    if (sizedPane == 1)
        return limits.available - IdeShellTokens::splitPanelDefaultSize(fraction, limits.trailingMin, windowWidth,
                                                                         limits.leadingMin + limits.reserve,
                                                                         limits.available);
    return IdeShellTokens::splitPanelDefaultSize(fraction, limits.leadingMin, windowWidth,
                                                 limits.trailingMin + limits.reserve, limits.available);
}

} // namespace orvane
