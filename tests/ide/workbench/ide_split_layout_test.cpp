#include "app/ide/workbench/ide_session_split_layout.h"
#include "app/ide/workbench/ide_shell_tokens.h"
#include "app/ide/workbench/ide_symmetric_split_helper.h"
#include "app/ide/workbench/ide_workspace_layout_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(IdeShellTokens, DefaultSizeRaisesACrossedUpperBoundToTheMinimum)
{
    struct Case {
        double min;
        double available;
        double expected;
    };
    // Fraction 0.25 of 1,000 with a reserve of 400.
    const Case cases[] = {
        {300, 600, 300},  // upper bound 200 raised to 300
        {300, 1200, 300}, // 250 raised to the minimum
        {200, 1200, 250},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IdeShellTokens::splitPanelDefaultSize(0.25, c.min, 1000, 400, c.available), c.expected)
            << c.min << " " << c.available;
}

TEST(IdeShellTokens, PanelDecorationDefaultsAndTakesAFill)
{
    const IdePanelDecoration plain = IdeShellTokens::panelDecoration();
    EXPECT_EQ(plain.fill.rgba(), 0xFF1A1A26u);
    EXPECT_EQ(plain.border.rgba(), 0x59242736u);
    EXPECT_EQ(plain.borderWidth, 2.0);
    EXPECT_EQ(plain.radius, 12.0);
    EXPECT_EQ(IdeShellTokens::panelDecoration(QColor(Qt::red)).fill, QColor(Qt::red));
}

TEST(IdeSessionSplitLayout, ExplorerWidthInANarrowBoxIsTheMinimum)
{
    // W = 1,000: a box of 350 is under 0.4 × W, so the maximum (150) is
    // raised to the minimum, whatever width was stored.
    for (std::optional<double> stored : {std::optional<double>(), std::optional<double>(600.0)}) {
        IdeSessionSplitLayout layout;
        layout.explorerWidth = stored;
        EXPECT_EQ(layout.resolveExplorerWidth(0.2, 1000, 350), 200.0);
        EXPECT_EQ(layout.explorerWidth, 200.0);
    }
    IdeSessionSplitLayout wide;
    wide.explorerWidth = 900;
    EXPECT_EQ(wide.resolveExplorerWidth(0.2, 1000, 994), 794.0);
}

TEST(IdeSessionSplitLayout, AiPanelWidthDefaultsAndStaysWithinItsRoom)
{
    IdeSessionSplitLayout layout;
    // 0.3 × 1,600 = 480, within [400, 1594 − 652 − 80].
    EXPECT_EQ(layout.resolveAiPanelWidth(0.3, 1600, 1594, 652), 480.0);
    layout.aiPanelWidth = 1500;
    EXPECT_EQ(layout.resolveAiPanelWidth(0.3, 1600, 1594, 652), 942.0);
    layout.aiPanelWidth = 10;
    EXPECT_EQ(layout.resolveAiPanelWidth(0.3, 1600, 1594, 652), 400.0);
}

TEST(IdeSessionSplitLayout, SidePanelsBundleByCollapseState)
{
    struct Case {
        bool aiCollapsed;
        bool explorerCollapsed;
        double expected;
        double explorerStored;
        double aiStored;
    };
    // W = 1,000, available 994; the explorer at its default 200, the AI
    // panel at its default 250.
    const Case cases[] = {
        {false, false, 200 + 6 + 250 + 6, 200, 250}, // the pair's minimum keeps a second gap
        {false, true, 250 + 6, 0, 250}, // no inner gap; raised to the pair's minimum
        {true, false, 206, 200, 0},
        {true, true, 6, 0, 0},
    };
    for (const Case &c : cases) {
        IdeSessionSplitLayout layout;
        EXPECT_EQ(layout.resolveSidePanelsBundleWidth(c.aiCollapsed, c.explorerCollapsed, true, 1000, 994),
                  c.expected)
            << c.aiCollapsed << c.explorerCollapsed;
        EXPECT_EQ(layout.explorerWidth, c.explorerStored);
        EXPECT_EQ(layout.aiPanelWidth, c.aiStored);
    }
}

TEST(IdeSessionSplitLayout, SidePanelsBundleKeepsTheEditorItsMinimum)
{
    IdeSessionSplitLayout layout;
    layout.explorerWidth = 700;
    layout.aiPanelWidth = 700;
    // Room is 994 − 200: the explorer takes at most that, the AI panel keeps
    // its own minimum, and the pair is cut back to the room.
    EXPECT_EQ(layout.resolveSidePanelsBundleWidth(false, false, true, 1000, 994), 794.0);
    EXPECT_EQ(layout.explorerWidth, 700.0);
    EXPECT_EQ(layout.aiPanelWidth, 250.0);
}

TEST(IdeWorkspaceLayoutHelper, ModeOfEveryOrderAndOfDamagedOnes)
{
    using Z = IdeLayoutZoneId;
    using M = IdeWorkspaceLayoutMode;
    const std::pair<QList<Z>, M> cases[] = {
        {{Z::explorer, Z::editor, Z::ai}, M::explorerEditorAi},
        {{Z::explorer, Z::ai, Z::editor}, M::explorerAiEditor},
        {{Z::editor, Z::explorer, Z::ai}, M::editorExplorerAi},
        {{Z::editor, Z::ai, Z::explorer}, M::editorAiExplorer},
        {{Z::ai, Z::explorer, Z::editor}, M::aiExplorerEditor},
        {{Z::ai, Z::editor, Z::explorer}, M::aiEditorExplorer},
        {{Z::ai, Z::ai, Z::explorer}, M::explorerEditorAi},
        {{Z::ai, Z::editor}, M::explorerEditorAi},
        {{}, M::explorerEditorAi},
    };
    for (const auto &[order, mode] : cases)
        EXPECT_EQ(toString(IdeWorkspaceLayoutHelper::modeFor(order)), toString(mode)) << order.size();
}

TEST(IdeWorkspaceLayoutHelper, DesignAiOnLeftWhenTheAiComesBeforeTheEditor)
{
    using Z = IdeLayoutZoneId;
    EXPECT_TRUE(IdeWorkspaceLayoutHelper::designAiOnLeft({Z::ai, Z::editor, Z::explorer}));
    EXPECT_TRUE(IdeWorkspaceLayoutHelper::designAiOnLeft({Z::explorer, Z::ai, Z::editor}));
    EXPECT_FALSE(IdeWorkspaceLayoutHelper::designAiOnLeft({Z::editor, Z::ai, Z::explorer}));
    // A missing AI zone counts as position −1, a missing editor as well.
    EXPECT_TRUE(IdeWorkspaceLayoutHelper::designAiOnLeft({Z::explorer, Z::editor}));
    EXPECT_FALSE(IdeWorkspaceLayoutHelper::designAiOnLeft({Z::ai, Z::explorer}));
}

TEST(IdeSymmetricSplitHelper, DefaultLeadingWidthGivesTheFractionToTheSizedPane)
{
    // A box exactly as wide as the window: the trailing pane a quarter.
    const SplitLimits limits = IdeSymmetricSplitHelper::limitsFor(false, true, 1000, 1000);
    EXPECT_EQ(IdeSymmetricSplitHelper::defaultLeadingWidth(1, limits, 0.25, 1000), 994.0 - 250);
    EXPECT_EQ(IdeSymmetricSplitHelper::defaultLeadingWidth(0, limits, 0.25, 1000), 250.0);
    EXPECT_EQ(limits.clampLeadingForLayout(990), 794.0);
    EXPECT_EQ(limits.clampLeadingForLayout(10), 200.0);
}
