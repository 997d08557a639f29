/*
 * Shares a width among explorer, editor and assistant, and remembers the two side widths; the
 * editor gets the rest and has no stored width. The resolve methods choose a first size where none
 * is stored and hold it within the current limits, while applyPaneMins and
 * setSidePanelsBundleWidth turn proposed sizes into stored or returned ones. An empty optional
 * means no size was chosen yet, whereas zero is a stored size. The editor has no minimum of its
 * own and is held to the explorer's.
 */
#include "app/ide/workbench/ide_session_split_layout.h"

#include "app/ide/workbench/ide_shell_tokens.h"
#include "app/ide/workbench/split_limits.h"

#include <algorithm>

namespace orvane {
namespace {

constexpr double kSplitLayoutGap = 6;

bool splitLayoutExplorerShown(bool explorerCollapsed, bool explorerAvailable)
{
    return explorerAvailable && !explorerCollapsed;
}

// Written as "not below" so a width that is not a number takes the branch of
// a width that meets its minimum.
bool splitLayoutMeetsMin(double width, double minimum)
{
    return !(width < minimum);
}

} // namespace

// With minimums of 200 for the explorer and 300 for the assistant, both shown need 200 + 300 + 12
// = 512, the explorer alone 206, the assistant alone 306, and neither leaves one gap of 6.
double IdeSessionSplitLayout::sidePanelsBundleMin(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable,
                                                  double windowWidth)
{
    const bool explorer = splitLayoutExplorerShown(explorerCollapsed, explorerAvailable);
    const double e = explorerMin(windowWidth);
    const double a = aiMin(windowWidth);
    if (explorer && !aiCollapsed)
        return e + a + 2 * kSplitLayoutGap;
    if (explorer)
        return e + kSplitLayoutGap;
    if (!aiCollapsed)
        return a + kSplitLayoutGap;
    return kSplitLayoutGap;
}

double IdeSessionSplitLayout::workspaceMinWidth(bool explorerCollapsed, bool explorerAvailable, double windowWidth,
                                                double available) const
{
    const double e = explorerMin(windowWidth);
    if (!splitLayoutExplorerShown(explorerCollapsed, explorerAvailable))
        return e + kSplitLayoutGap;
    // An explorer width that is unset or too small counts as the minimum.
    const double x = std::max(explorerWidth.value_or(e), e);
    const double cap = available - aiMin(windowWidth);
    const double floor = 2 * e + 2 * kSplitLayoutGap;
    // When the box is tight the assistant's minimum wins. With minimums of 200 and 300 and 700
    // available, the cap is 400 and the floor 412, so the workspace gets 400.
    if (cap <= floor)
        return cap;
    // Explorer, editor minimum and two gaps: a stored 260 with a minimum of 200 gives 260 + 200 +
    // 12 = 472.
    return SplitLimits::boundedClamp(x + e + 2 * kSplitLayoutGap, floor, cap);
}

double IdeSessionSplitLayout::clampWorkspaceLeading(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable,
                                                    double proposed, double available, double windowWidth) const
{
    // An open assistant has its minimum set aside: of 1200 with a minimum of 300, the workspace
    // may take at most 900.
    const double max = aiCollapsed ? available : available - aiMin(windowWidth);
    const double min =
        SplitLimits::boundedClamp(workspaceMinWidth(explorerCollapsed, explorerAvailable, windowWidth, available), 0, max);
    return SplitLimits::boundedClamp(proposed, min, max);
}

void IdeSessionSplitLayout::enforceOuterMins(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable,
                                             double available, double windowWidth)
{
    if (!splitLayoutExplorerShown(explorerCollapsed, explorerAvailable))
        return;
    const double e = explorerMin(windowWidth);
    const double room = aiCollapsed ? available : available - aiMin(windowWidth);
    // Only a width that is too large is changed. With 900 available and minimums of 200 and 300,
    // the room is 600 and a stored 450 drops to 600 - 12 - 200 = 388.
    if (explorerWidth && *explorerWidth > room - 2 * kSplitLayoutGap - e)
        explorerWidth = room - 2 * kSplitLayoutGap - e;
    if (aiPanelWidth && !aiCollapsed) {
        // This must follow the explorer's cut, since workspaceMinWidth reads the stored explorer
        // width. With 388 the workspace needs 600, which leaves the assistant 300.
        const double upper = available - workspaceMinWidth(explorerCollapsed, explorerAvailable, windowWidth, available);
        aiPanelWidth = SplitLimits::boundedClamp(*aiPanelWidth, aiMin(windowWidth), upper);
    }
}

void IdeSessionSplitLayout::setSidePanelsBundleWidth(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable,
                                                     double bundleWidth, double windowWidth)
{
    const bool explorer = splitLayoutExplorerShown(explorerCollapsed, explorerAvailable);
    double x = 0;
    if (explorer) {
        if (!explorerWidth)
            explorerWidth = explorerMin(windowWidth);
        x = *explorerWidth;
    } else {
        // Zero is not the same as unset: when the explorer is shown again, resolving lifts it to
        // its minimum and does not compute the default size.
        explorerWidth = 0;
    }
    if (aiCollapsed) {
        aiPanelWidth = 0;
        return;
    }
    // The explorer keeps its width and the assistant absorbs the change: a bundle of 600 with an
    // explorer of 200 leaves 600 - 200 - 6 = 394.
    aiPanelWidth = SplitLimits::boundedClamp(bundleWidth - x - (explorer ? kSplitLayoutGap : 0), aiMin(windowWidth),
                                             bundleWidth);
}

double IdeSessionSplitLayout::resolveExplorerWidth(double fraction, double windowWidth, double available)
{
    const double min = explorerMin(windowWidth);
    // The fraction matters only for the first size; later calls start from the stored width.
    if (!explorerWidth)
        explorerWidth =
            IdeShellTokens::splitPanelDefaultSize(fraction, min, windowWidth, min + 0.05 * windowWidth, available);
    // In a box narrower than two minimums the explorer keeps its minimum.
    const double max = std::max(available - min, min);
    // The clamped value is stored, so a width cut in a narrow window stays cut when the window
    // widens again.
    explorerWidth = SplitLimits::boundedClamp(*explorerWidth, min, max);
    return *explorerWidth;
}

double IdeSessionSplitLayout::resolveAiPanelWidth(double fraction, double windowWidth, double available,
                                                  double otherMin)
{
    const double min = aiMin(windowWidth);
    // The other side's minimum is set aside first, but the upper limit does not fall below the
    // assistant's own minimum.
    const double max = SplitLimits::boundedClamp(available - otherMin, min, available);
    if (!aiPanelWidth)
        aiPanelWidth = IdeShellTokens::splitPanelDefaultSize(fraction, min, windowWidth,
                                                             otherMin + 0.05 * windowWidth, available);
    aiPanelWidth = SplitLimits::boundedClamp(*aiPanelWidth, min, max);
    return *aiPanelWidth;
}

double IdeSessionSplitLayout::resolveSidePanelsBundleWidth(bool aiCollapsed, bool explorerCollapsed,
                                                           bool explorerAvailable, double windowWidth,
                                                           double available)
{
    const double bundleMin = sidePanelsBundleMin(aiCollapsed, explorerCollapsed, explorerAvailable, windowWidth);
    const double e = explorerMin(windowWidth);
    const double a = aiMin(windowWidth);
    // What the pair may take while the editor keeps its minimum.
    const double room = available - e;
    const bool explorer = splitLayoutExplorerShown(explorerCollapsed, explorerAvailable);
    // The explorer is settled first and the assistant gets what remains. Unset widths start at
    // their minimums here, not at a fraction of the window.
    if (explorer)
        explorerWidth = SplitLimits::boundedClamp(explorerWidth.value_or(e), e, room);
    else
        explorerWidth = 0;
    const double shownExplorer = explorer ? *explorerWidth : 0;
    const double shownGap = explorer ? kSplitLayoutGap : 0;
    if (aiCollapsed) {
        aiPanelWidth = 0;
    } else {
        // With 1000 available and minimums of 200 and 300, the room is 800; an explorer of 350
        // leaves the assistant at most 800 - 350 - 6 = 444.
        const double aiMax = SplitLimits::boundedClamp(room - shownExplorer - shownGap, a, room);
        aiPanelWidth = SplitLimits::boundedClamp(aiPanelWidth.value_or(a), a, aiMax);
    }
    const double explorerPart = explorer ? *explorerWidth : 0;
    const double innerGap = explorerPart > 0 && !aiCollapsed ? kSplitLayoutGap : 0;
    const double aiPart = aiCollapsed ? 0 : *aiPanelWidth;
    // The bundle minimum counts one gap more than this sum, so panels at 200 and 300 add up to 506
    // but return 512.
    return SplitLimits::boundedClamp(explorerPart + innerGap + aiPart, bundleMin, room);
}

// Turns a proposed leading width into a pair that adds up to the available width in every case.
// The roles with a single side panel, or with two next to each other, also store the panel widths;
// the two bundle roles only return the pair.
IdeSessionSplitLayout::PaneWidths IdeSessionSplitLayout::applyPaneMins(IdeSessionSplitRole role,
                                                                       double proposedLeading, double windowWidth,
                                                                       double available, bool leadingCollapsed,
                                                                       bool trailingCollapsed)
{
    const double l = proposedLeading;
    const double t = available;
    const double e = explorerMin(windowWidth);
    const double a = aiMin(windowWidth);
    PaneWidths result;
    switch (role) {
    case IdeSessionSplitRole::explorerEditor:
        if (leadingCollapsed)
            result = {0, t};
        else if (splitLayoutMeetsMin(l, e))
            result = {l, t - l};
        else
            result = {e, t - e};
        explorerWidth = result.leading;
        return result;
    case IdeSessionSplitRole::editorAssistant:
        if (trailingCollapsed)
            result = {t, 0};
        else if (splitLayoutMeetsMin(t - l, a))
            result = {l, t - l};
        else
            result = {t - a, a};
        aiPanelWidth = result.trailing;
        return result;
    // The two side panels next to each other, in either order.
    case IdeSessionSplitRole::explorerAi:
    case IdeSessionSplitRole::aiExplorer: {
        // The order only decides which minimum and which stored width belong to the leading side,
        // so one body serves both roles.
        const bool explorerLeads = role == IdeSessionSplitRole::explorerAi;
        const double firstMin = explorerLeads ? e : a;
        const double secondMin = explorerLeads ? a : e;
        double first = 0;
        double rest = t;
        if (!leadingCollapsed) {
            first = splitLayoutMeetsMin(l, firstMin) ? l : firstMin;
            rest = t - first;
        }
        (explorerLeads ? explorerWidth : aiPanelWidth) = first;
        if (trailingCollapsed)
            result = {t, 0};
        else if (splitLayoutMeetsMin(rest, secondMin))
            result = {first, rest};
        else
            result = {t - secondMin, secondMin};
        (explorerLeads ? aiPanelWidth : explorerWidth) = result.trailing;
        return result;
    }
    case IdeSessionSplitRole::editorTrailing: {
        // The leading pane is the bundle, and the flags describe the panels inside it: leading is
        // the explorer, trailing the assistant.
        const double m = sidePanelsBundleMin(trailingCollapsed, leadingCollapsed, true, windowWidth);
        if (leadingCollapsed && trailingCollapsed)
            return {0, t};
        // The bundle's minimum is tested before the editor's, so it wins when both cannot fit: 450
        // of 600 with a minimum of 512 gives 512 and 88.
        if (l < m)
            return {m, t - m};
        if (splitLayoutMeetsMin(t - l, e))
            return {l, t - l};
        return {t - e, e};
    }
    case IdeSessionSplitRole::editorLeading: {
        const double editor = splitLayoutMeetsMin(l, e) ? l : e;
        const double rest = t - editor;
        // One flag stands for both panels, so the bundle is either whole or gone. An editor of 600
        // in 1000 leaves 400 for a bundle that needs 512, and the editor drops to 488.
        const double m = sidePanelsBundleMin(trailingCollapsed, trailingCollapsed, true, windowWidth);
        if (trailingCollapsed)
            return {t, 0};
        if (splitLayoutMeetsMin(rest, m))
            return {editor, rest};
        return {t - m, m};
    }
    }
    // A role that no case handles keeps the proposed split and stores nothing.
    return {l, t - l};
}

} // namespace orvane
