/*
 * Supplies the shared panel look and a split pane's first size, which starts as a fraction of a
 * total and is then bounded.
 */
#include "app/ide/workbench/ide_shell_tokens.h"

#include "app/ide/workbench/split_limits.h"

#include <algorithm>

namespace orvane {

IdePanelDecoration IdeShellTokens::panelDecoration(std::optional<QColor> fill)
{
    return {fill.value_or(QColor::fromRgba(0xFF1A1A26)), QColor::fromRgba(0x59242736), panelBorderWidth,
            panelBorderRadius};
}

double IdeShellTokens::splitPanelDefaultSize(double fraction, double min, double total, double reserve,
                                             double available)
{
    // With 500 available, 300 reserved and min 240, upper is 240 rather than 200.
    const double upper = std::max(min, available - reserve);
    return SplitLimits::boundedClamp(fraction * total, min, upper);
}

} // namespace orvane
