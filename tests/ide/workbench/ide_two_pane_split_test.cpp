/*
 * Tests dragging the divider of a single IdeTwoPaneSplit, then the width rules and the drag
 * counter behind it without a pointer. The drag tests press, move and release through
 * SplitFixture: movement adds up until it reaches 18 px, then the split and the IdePaneResizeBus
 * both count as dragging, and the width changes at the next AfterFrame::pump or on release. The
 * later tests call IdeSessionSplitLayout, IdeSymmetricSplitHelper and the bus directly with fixed
 * widths. The bus is one shared instance, so a drag left open would carry over into the tests that
 * follow.
 */
#include "app/core/after_frame.h"
#include "app/ide/workbench/ide_pane_resize_bus.h"
#include "app/ide/workbench/ide_session_split_layout.h"
#include "app/ide/workbench/ide_symmetric_split_helper.h"
#include "app/ide/workbench/ide_two_pane_split.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A top-level split, so the window width the rules read is the split's own.
struct SplitFixture {
    // The leading pane starts at 400, which leaves 594 trailing at the default width. Expected
    // widths after a drag count from that 400 unless the test sets another.
    explicit SplitFixture(int width = 1000)
        : split(new QWidget, new QWidget)
    {
        split.resize(width, 400);
        split.setLeadingWidth(400);
        split.show();
    }

    QPoint dividerCentre() const { return split.divider()->rect().center(); }

    void press()
    {
        m_pressGlobal = split.divider()->mapToGlobal(dividerCentre());
        QTest::mousePress(split.divider(), Qt::LeftButton, {}, dividerCentre());
    }

    // Qt's grab sends every move to the pressed divider, wherever the pointer is.
    void moveBy(int dx)
    {
        m_x += dx;
        // The pointer moves from where it pressed, while the divider follows it.
        const QPointF global(m_pressGlobal.x() + m_x, m_pressGlobal.y());
        // A move event names no button of its own, so the held left button goes in the argument
        // for the pressed buttons. sendEvent delivers before it returns, so the split has seen the
        // move without an event loop running.
        QMouseEvent move(QEvent::MouseMove, split.divider()->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(split.divider(), &move);
    }

    void release()
    {
        // The release is sent at the last pointer position, so it adds no movement of its own.
        QTest::mouseRelease(split.divider(), Qt::LeftButton, {},
                            split.divider()->mapFromGlobal(m_pressGlobal + QPoint(m_x, 0)));
    }

    IdeTwoPaneSplit split;
    QPoint m_pressGlobal;
    // Total travel since the press. press() does not set it back to 0, so a second drag on the
    // same fixture would begin with the old offset.
    int m_x = 0;
};

} // namespace

TEST(IdeTwoPaneSplit, MovementBelowTheThresholdNeverStartsADrag)
{
    SplitFixture f;
    QSignalSpy changes(&f.split, &IdeTwoPaneSplit::leadingWidthChanged);
    f.press();
    f.moveBy(10);
    // 10 + 7 = 17, one pixel short of the 18 that start a drag. The press alone arms the split and
    // leaves the bus untouched.
    f.moveBy(7);
    AfterFrame::pump();
    EXPECT_TRUE(f.split.isArmed());
    EXPECT_FALSE(f.split.isDragging());
    EXPECT_FALSE(IdePaneResizeBus::instance().isDragging());
    f.release();
    AfterFrame::pump();
    EXPECT_FALSE(f.split.isArmed());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(f.split.leadingWidth(), 400.0);
}

TEST(IdeTwoPaneSplit, EighteenPixelsDragAtTheNextFrameAndReleaseEndsTheBusDrag)
{
    SplitFixture f;
    QSignalSpy changes(&f.split, &IdeTwoPaneSplit::leadingWidthChanged);
    f.press();
    f.moveBy(10);
    f.moveBy(8);
    EXPECT_TRUE(f.split.isDragging());
    EXPECT_TRUE(IdePaneResizeBus::instance().isDragging());
    // Nothing moves until the frame is done.
    EXPECT_EQ(f.split.leadingWidth(), 400.0);
    AfterFrame::pump();
    // The pixels spent on reaching the threshold count too: 400 + 18 = 418.
    EXPECT_EQ(f.split.leadingWidth(), 418.0);
    EXPECT_EQ(f.split.gap()->x(), 418);
    EXPECT_EQ(changes.count(), 1);
    f.release();
    // Release ends the drag at once, so no pump is needed before these checks.
    EXPECT_FALSE(f.split.isDragging());
    EXPECT_FALSE(IdePaneResizeBus::instance().isDragging());
    EXPECT_EQ(IdePaneResizeBus::instance().depth(), 0);
}

TEST(IdeTwoPaneSplit, FiftyMovesInOneFrameMakeOneChangeOfTheirSum)
{
    SplitFixture f;
    f.press();
    // Gets the drag past the threshold and applied first, so that the spy created below counts
    // only the burst of moves.
    f.moveBy(20);
    AfterFrame::pump();
    ASSERT_EQ(f.split.leadingWidth(), 420.0);
    QSignalSpy changes(&f.split, &IdeTwoPaneSplit::leadingWidthChanged);
    // 25 moves of +3 and 25 of -1 give 75 - 25 = 50. They only add to the pending movement, so a
    // single change from 420 to 470 is signalled.
    for (int i = 0; i < 50; ++i)
        f.moveBy(i % 2 == 0 ? 3 : -1); // net +50
    EXPECT_EQ(changes.count(), 0);
    AfterFrame::pump();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(f.split.leadingWidth(), 470.0);
    f.release();
}

TEST(IdeTwoPaneSplit, ReleaseFlushesMovementNotYetApplied)
{
    SplitFixture f;
    f.press();
    f.moveBy(30);
    f.release();
    // Release applies the pending 30 px itself, before any pump. The second check makes sure the
    // next frame does not add them again and reach 460.
    EXPECT_EQ(f.split.leadingWidth(), 430.0);
    AfterFrame::pump();
    EXPECT_EQ(f.split.leadingWidth(), 430.0);
}

TEST(IdeTwoPaneSplit, DragStopsAtTheMinimumOfEitherPane)
{
    // W = 1,000: both minimums are 200, the panes share 994.
    SplitFixture f;
    f.press();
    f.moveBy(-500);
    AfterFrame::pump();
    // 400 - 500 would be -100, so the pane is held at its minimum.
    EXPECT_EQ(f.split.leadingWidth(), 200.0);
    f.moveBy(1000);
    AfterFrame::pump();
    // At the other end the trailing pane keeps its 200: 994 - 200 = 794.
    EXPECT_EQ(f.split.leadingWidth(), 794.0);
    f.release();
}

TEST(IdeTwoPaneSplit, MovementAfterTheSplitIsGoneIsDropped)
{
    // On the heap so that it can be deleted in the middle of a drag, with 40 px still waiting for
    // the frame. The pump must then find nothing to apply, and the bus must no longer count the
    // drag.
    auto *f = new SplitFixture;
    f->press();
    f->moveBy(40);
    EXPECT_TRUE(IdePaneResizeBus::instance().isDragging());
    delete f;
    AfterFrame::pump();
    EXPECT_FALSE(IdePaneResizeBus::instance().isDragging());
}

TEST(IdeTwoPaneSplit, MirroredSharedSplitShrinksItsLeadingPaneToTheRight)
{
    IdeSessionSplitLayout layout;
    SplitFixture f(1600);
    f.split.setSharedLayout(&layout);
    f.split.setRole(IdeSessionSplitRole::explorerEditor);
    f.split.setMirrored(true);
    f.split.setLeadingWidth(500);
    f.press();
    // The leading pane is on the right, so moving the divider 30 px to the right takes 30 from it:
    // 500 - 30 = 470.
    f.moveBy(30);
    AfterFrame::pump();
    f.release();
    EXPECT_EQ(f.split.leadingWidth(), 470.0);
    EXPECT_EQ(layout.explorerWidth, 470.0);
}

TEST(IdeTwoPaneSplit, SharedExplorerNeverNarrowerThanAFifthOfTheWindow)
{
    IdeSessionSplitLayout layout;
    SplitFixture f(1600);
    f.split.setSharedLayout(&layout);
    f.split.setRole(IdeSessionSplitRole::explorerEditor);
    f.split.setLeadingWidth(400);
    f.press();
    // 400 - 200 = 200 is below the explorer's minimum of 0.2 × 1,600 = 320.
    f.moveBy(-200);
    AfterFrame::pump();
    f.release();
    EXPECT_EQ(f.split.leadingWidth(), 320.0);
    EXPECT_EQ(layout.explorerWidth, 320.0);
    // The layout applies the same limit when called directly: the 100 asked for becomes 320, and
    // the other pane gets 1,594 - 320.
    const auto widths = layout.applyPaneMins(IdeSessionSplitRole::explorerEditor, 100, 1600, 1594);
    EXPECT_EQ(widths.leading, 320.0);
    EXPECT_EQ(widths.trailing, 1274.0);
}

TEST(IdeSessionSplitLayout, SidePanelsBundleMinimumsAtSixteenHundred)
{
    struct Case {
        bool aiCollapsed;
        bool explorerCollapsed;
        bool explorerAvailable;
        double expected;
    };
    // A panel that is shown adds its minimum, 320 for the explorer and 400 for the AI panel. Gaps
    // add 12 with both shown and 6 otherwise, even when both are collapsed. An explorer that is
    // not available counts like a collapsed one, so the third and fourth rows agree.
    const Case cases[] = {
        {false, false, true, 732}, // 320 + 400 + 12
        {true, false, true, 326},
        {false, false, false, 406},
        {false, true, true, 406},
        {true, true, true, 6},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IdeSessionSplitLayout::sidePanelsBundleMin(c.aiCollapsed, c.explorerCollapsed,
                                                             c.explorerAvailable, 1600),
                  c.expected)
            << c.aiCollapsed << c.explorerCollapsed << c.explorerAvailable;
    }
}

TEST(IdeSessionSplitLayout, SharedWidthsFollowTheRoleRules)
{
    IdeSessionSplitLayout layout;
    // The AI panel keeps its minimum of 400: the workspace gives way.
    auto widths = layout.applyPaneMins(IdeSessionSplitRole::editorAssistant, 1400, 1600, 1594);
    EXPECT_EQ(widths.leading, 1194.0);
    EXPECT_EQ(layout.aiPanelWidth, 400.0);

    // A bundle of 900 with the explorer at 320 leaves 574 for the AI panel.
    layout.explorerWidth.reset();
    layout.setSidePanelsBundleWidth(false, false, true, 900, 1600);
    EXPECT_EQ(layout.explorerWidth, 320.0);
    EXPECT_EQ(layout.aiPanelWidth, 574.0);

    // An explorer wider than the room left leaves the editor its minimum.
    layout.explorerWidth = 1000;
    layout.enforceOuterMins(false, false, true, 1594, 1600);
    EXPECT_EQ(layout.explorerWidth, 1594.0 - 400 - 12 - 320);

    // Side by side, each side panel keeps its own minimum whichever leads.
    widths = layout.applyPaneMins(IdeSessionSplitRole::explorerAi, 1300, 1600, 1594);
    EXPECT_EQ(widths.leading, 1194.0);
    // The stored width stays at the 1,300 asked for, while the width returned is cut to 1,594 -
    // 400 = 1,194. Code that places panes has to use the returned one.
    EXPECT_EQ(layout.explorerWidth, 1300.0);
    EXPECT_EQ(layout.aiPanelWidth, 400.0);
    widths = layout.applyPaneMins(IdeSessionSplitRole::aiExplorer, 100, 1600, 1594);
    EXPECT_EQ(widths.leading, 400.0);
    EXPECT_EQ(layout.aiPanelWidth, 400.0);
    EXPECT_EQ(layout.explorerWidth, 1194.0);

    // The side-panel bundle never drops under its minimum.
    widths = layout.applyPaneMins(IdeSessionSplitRole::editorTrailing, 100, 1600, 1594);
    // In this role the leading pane is the side-panel bundle, whose minimum is 320 + 400 + 12 =
    // 732.
    EXPECT_EQ(widths.leading, 732.0);
    EXPECT_EQ(widths.trailing, 1594.0 - 732);
}

TEST(IdeSessionSplitLayout, NarrowWindowsAndBadWidthsStayFinite)
{
    IdeSessionSplitLayout layout;
    // 300 px cannot hold 2 × 60 + 75 + gaps; the clamps cross.
    const double t = 294;
    const double lead = layout.clampWorkspaceLeading(false, false, true, 10, t, 300);
    EXPECT_TRUE(std::isfinite(lead));
    EXPECT_LE(lead, t);
    const auto limits = IdeSymmetricSplitHelper::limitsFor(false, true, 100, 1600);
    EXPECT_TRUE(std::isfinite(limits.clampLeadingForDrag(50)));
    EXPECT_LE(limits.clampLeadingForDrag(50), limits.available);
    // A width that is not a number takes the branch of a width at its minimum.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto widths = layout.applyPaneMins(IdeSessionSplitRole::editorLeading, 800, 1600, 1594, false, false);
    EXPECT_EQ(widths.leading, 800.0);
    // Comparisons with NaN are false, so a clamp made of min and max can let it through, depending
    // on the order of its arguments. The result has to be finite all the same.
    EXPECT_TRUE(std::isfinite(limits.clampLeadingForDrag(nan)));
}

TEST(IdeSymmetricSplitHelper, OnlyACollapsedLeadingPaneGivesTheGapBack)
{
    const auto trailingCollapsed = IdeSymmetricSplitHelper::limitsFor(false, false, 1000, 1000);
    EXPECT_EQ(trailingCollapsed.available, 994.0);
    const auto leadingCollapsed = IdeSymmetricSplitHelper::limitsFor(true, false, 1000, 1000);
    // The first flag makes the difference: 1,000 - 6 = 994 without it, the full 1,000 with it.
    EXPECT_EQ(leadingCollapsed.available, 1000.0);
    EXPECT_EQ(leadingCollapsed.leadingMin, 200.0);
    EXPECT_EQ(leadingCollapsed.reserve, 50.0);
    const auto overridden = IdeSymmetricSplitHelper::limitsFor(false, true, 1000, 1000, 0, 700);
    // The 700 passed last is taken off the available 994, which leaves 294.
    EXPECT_EQ(overridden.leadingMaxLayout(), 294.0);
}

TEST(IdePaneResizeBus, NestedDragsEndWithTheLastAndAnUnmatchedEndDoesNothing)
{
    auto &bus = IdePaneResizeBus::instance();
    QSignalSpy flips(&bus, &IdePaneResizeBus::draggingChanged);
    // The depth has to stay at 0 here. At -1, the first beginDrag below would only bring it back
    // to 0 and that drag would not count.
    bus.endDrag();
    EXPECT_EQ(bus.depth(), 0);
    EXPECT_FALSE(bus.isDragging());
    bus.beginDrag();
    bus.beginDrag();
    bus.endDrag();
    EXPECT_TRUE(bus.isDragging());
    bus.endDrag();
    EXPECT_FALSE(bus.isDragging());
    // One signal as the depth leaves 0 and one as it returns there. The inner begin and end, and
    // the unmatched end, send none.
    EXPECT_EQ(flips.count(), 2);
}
