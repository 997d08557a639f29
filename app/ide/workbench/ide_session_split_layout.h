#pragma once

#include "app/ide/workbench/ide_session_split_role.h"

#include <optional>

namespace orvane {

// The explorer and AI widths one workbench page shares between its splits, so
// a drag in one split is seen by the others. Null = not resolved yet; 0 =
// collapsed or absent.
class IdeSessionSplitLayout {
public:
    struct PaneWidths {
        double leading = 0;
        double trailing = 0;
    };

    std::optional<double> explorerWidth;
    std::optional<double> aiPanelWidth;

    static double explorerMin(double windowWidth) { return 0.2 * windowWidth; }
    static double aiMin(double windowWidth) { return 0.25 * windowWidth; }

    static double sidePanelsBundleMin(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable,
                                      double windowWidth);
    double workspaceMinWidth(bool explorerCollapsed, bool explorerAvailable, double windowWidth,
                             double available) const;
    double clampWorkspaceLeading(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable, double proposed,
                                 double available, double windowWidth) const;
    void enforceOuterMins(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable, double available,
                          double windowWidth);
    void setSidePanelsBundleWidth(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable,
                                  double bundleWidth, double windowWidth);
    // Each settles its width (a default first when it was null), stores and
    // returns it.
    double resolveExplorerWidth(double fraction, double windowWidth, double available);
    double resolveAiPanelWidth(double fraction, double windowWidth, double available, double otherMin);
    // The explorer, the AI panel and the gap between them as one pane beside
    // the editor; settles both stored widths.
    double resolveSidePanelsBundleWidth(bool aiCollapsed, bool explorerCollapsed, bool explorerAvailable,
                                        double windowWidth, double available);
    PaneWidths applyPaneMins(IdeSessionSplitRole role, double proposedLeading, double windowWidth, double available,
                             bool leadingCollapsed = false, bool trailingCollapsed = false);
};

} // namespace orvane
