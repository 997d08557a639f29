/*
 * Tests how IdeTwoPaneSplit places, hides, builds and resizes its two panes, alone and with one
 * split nested in another. Each test creates its splits on the heap, hands the outer one to a
 * SplitWindow, shows it and checks the result. Work put off to the end of the frame runs in
 * AfterFrame::pump, so checks that depend on it follow a pump. Nested splits share one
 * IdeSessionSplitLayout, which holds the explorer and AI widths, and the expected numbers allow 6
 * px for the gap between two panes.
 */
#include "app/core/after_frame.h"
#include "app/ide/workbench/ide_session_split_layout.h"
#include "app/ide/workbench/ide_two_pane_split.h"
#include "tests/ide/workbench/pointer_capture_recorder.h"

#include <QDialog>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A window of a given width holding one split that fills it.
struct SplitWindow {
    // The window becomes the split's parent and deletes it, so a test creates the split with new
    // and does not free it. A shared layout, or a local that a callback captures, must be declared
    // before the SplitWindow so that it outlives the split that points to it.
    explicit SplitWindow(IdeTwoPaneSplit *s, int width = 1600) : split(s)
    {
        split->setParent(&window);
        window.resize(width, 500);
        split->setGeometry(0, 0, width, 500);
    }
    void show()
    {
        window.show();
        AfterFrame::pump();
    }
    // The window has no Qt layout, so the split's geometry is set by hand together with the
    // window's. The pump makes the new widths readable as soon as this returns.
    void resize(int width)
    {
        window.resize(width, 500);
        split->setGeometry(0, 0, width, 500);
        AfterFrame::pump();
    }
    // Positions are taken in window coordinates, because panes of nested splits have different
    // parents and their own x() values cannot be compared.
    int xOf(QWidget *w) const { return w->mapTo(&window, QPoint(0, 0)).x(); }

    QWidget window;
    IdeTwoPaneSplit *split;
};

// Counts how often the split asks for its pane and keeps the last widget made. The factory
// captures this, so the object must stay in place for as long as the split may call it.
struct Counted {
    int built = 0;
    QWidget *made = nullptr;
    IdeTwoPaneSplit::PaneFactory factory()
    {
        return [this] {
            ++built;
            made = new QWidget;
            return made;
        };
    }
};

} // namespace

// Mirroring puts the leading pane on the right. The outer split's trailing AI panel therefore
// lands at x 0, and in the inner split the editor lands left of the explorer.
TEST(IdeTwoPaneSplitPanes, AiEditorExplorerOrderAndTheAiKeepsItsWidthOnAResize)
{
    IdeSessionSplitLayout layout;
    auto *ai = new QWidget;
    auto *editor = new QWidget;
    auto *explorer = new QWidget;
    // The explorer comes after the editor: the inner split is mirrored too.
    auto *inner = new IdeTwoPaneSplit(explorer, editor);
    inner->setSharedLayout(&layout);
    inner->setRole(IdeSessionSplitRole::explorerEditor);
    inner->setMirrored(true);
    auto *outer = new IdeTwoPaneSplit(inner, ai);
    outer->setSharedLayout(&layout);
    outer->setRole(IdeSessionSplitRole::editorAssistant);
    // Pane 1 is the trailing one, here the AI panel. Its default is a quarter of the window: 0.25
    // × 1,600 = 400.
    outer->setSizedPane(1);
    outer->setDefaultFraction(0.25);
    outer->setResizePolicy(IdeSplitResizePolicy::flexLeading);
    outer->setMirrored(true);
    SplitWindow f(outer);
    f.show();

    EXPECT_EQ(f.xOf(ai), 0);
    EXPECT_LT(f.xOf(ai), f.xOf(editor));
    EXPECT_LT(f.xOf(editor), f.xOf(explorer));
    EXPECT_EQ(ai->width(), 400);
    // Wider than the AI minimum of any window width below.
    outer->setLeadingWidth(1594 - 500);
    const int aiWidth = ai->width();
    ASSERT_EQ(aiWidth, 500);
    f.resize(1800);
    // With flexLeading the leading pane takes the whole difference: 1,794 - 500 = 1,294 at 1,800
    // px, and 1,494 - 500 = 994 at 1,500 px.
    EXPECT_EQ(ai->width(), aiWidth);
    EXPECT_EQ(layout.aiPanelWidth, double(aiWidth));
    f.resize(1500);
    EXPECT_EQ(ai->width(), aiWidth);
}

TEST(IdeTwoPaneSplitPanes, FirstLayoutOfTheUsualOrderTakesTheDefaultWidths)
{
    IdeSessionSplitLayout layout;
    auto *explorer = new QWidget;
    auto *editor = new QWidget;
    auto *ai = new QWidget;
    auto *inner = new IdeTwoPaneSplit(explorer, editor);
    inner->setSharedLayout(&layout);
    inner->setRole(IdeSessionSplitRole::explorerEditor);
    auto *outer = new IdeTwoPaneSplit(inner, ai);
    outer->setSharedLayout(&layout);
    outer->setRole(IdeSessionSplitRole::editorAssistant);
    outer->setSizedPane(1);
    outer->setDefaultFraction(0.25);
    outer->setResizePolicy(IdeSplitResizePolicy::flexLeading);
    SplitWindow f(outer);
    f.show();
    // W 1,600, A 1,594, workspace minimum 652: the AI panel gets
    // splitPanelDefaultSize(0.25, 400, 1600, 732, 1594) = 400; the inner
    // split (1,194 wide, A 1,188) gives the explorer
    // splitPanelDefaultSize(0.2, 320, 1600, 400, 1188) = 320.
    EXPECT_EQ(layout.aiPanelWidth, 400.0);
    EXPECT_EQ(layout.explorerWidth, 320.0);
    EXPECT_EQ(ai->width(), 400);
    // The inner split fills what the AI panel leaves, 1,594 - 400. The editor gets 868 of it after
    // the explorer and the second gap, and starts at 320 + 6 = 326.
    EXPECT_EQ(inner->width(), 1194);
    EXPECT_EQ(explorer->width(), 320);
    EXPECT_EQ(editor->width(), 1194 - 320 - 6);
    EXPECT_EQ(f.xOf(editor), 326);
}

TEST(IdeTwoPaneSplitPanes, ANarrowWindowLaysOutWithFiniteNonNegativeWidths)
{
    for (int width : {300, 40, 5}) {
        IdeSessionSplitLayout layout;
        auto *inner = new IdeTwoPaneSplit(new QWidget, new QWidget);
        inner->setSharedLayout(&layout);
        inner->setRole(IdeSessionSplitRole::explorerEditor);
        auto *outer = new IdeTwoPaneSplit(inner, new QWidget);
        outer->setSharedLayout(&layout);
        outer->setRole(IdeSessionSplitRole::editorAssistant);
        SplitWindow f(outer, width);
        f.show();
        for (IdeTwoPaneSplit *s : {outer, inner}) {
            // At 5 px the split is narrower than its 6 px gap, so the room for the panes comes to
            // -1 unless it is held at zero. The slots must still have widths of zero or more that
            // fit inside the split.
            const QRect lead = s->leadingSlot()->geometry();
            const QRect trail = s->trailingSlot()->geometry();
            EXPECT_GE(lead.width(), 0) << width;
            EXPECT_GE(trail.width(), 0) << width;
            EXPECT_LE(lead.width() + trail.width(), std::max(0, s->width())) << width;
            EXPECT_TRUE(std::isfinite(s->laidOutLeadingWidth())) << width;
        }
        // An unset width passes. The optional is tested before it is read, and only a stored value
        // has to be finite.
        EXPECT_TRUE(!layout.explorerWidth || std::isfinite(*layout.explorerWidth));
        EXPECT_TRUE(!layout.aiPanelWidth || std::isfinite(*layout.aiPanelWidth));
    }
}

TEST(IdeTwoPaneSplitPanes, EditorAiExplorerPutsThePairBesideTheEditorAndCollapsesItWithBoth)
{
    IdeSessionSplitLayout layout;
    auto *editor = new QWidget;
    auto *ai = new QWidget;
    auto *explorer = new QWidget;
    auto *pair = new IdeTwoPaneSplit(ai, explorer);
    pair->setSharedLayout(&layout);
    pair->setRole(IdeSessionSplitRole::aiExplorer);
    pair->setDefaultFraction(0.25);
    auto *outer = new IdeTwoPaneSplit(editor, pair);
    outer->setSharedLayout(&layout);
    outer->setRole(IdeSessionSplitRole::editorLeading);
    outer->setSizedPane(1);
    outer->setDefaultFraction(0.25);
    SplitWindow f(outer);
    f.show();
    EXPECT_EQ(f.xOf(editor), 0);
    EXPECT_LT(f.xOf(editor), f.xOf(ai));
    EXPECT_LT(f.xOf(ai), f.xOf(explorer));
    EXPECT_EQ(ai->width(), 400);
    // The pair's minimum counts a second gap, which the explorer takes.
    EXPECT_EQ(explorer->width(), 326);

    // Both splits are told which zones are collapsed. That is separate from the calls below, which
    // collapse the panes themselves: the two inside the pair, then the outer pane that holds the
    // pair.
    for (IdeTwoPaneSplit *s : {outer, pair}) {
        s->setExplorerCollapsed(true);
        s->setAiCollapsed(true);
    }
    pair->setLeadingCollapsed(true);
    pair->setTrailingCollapsed(true);
    outer->setTrailingCollapsed(true);
    AfterFrame::pump();
    EXPECT_EQ(outer->trailingSlot()->width(), 0);
    EXPECT_FALSE(pair->isVisible());
    EXPECT_FALSE(outer->gap()->isVisible());
    // The editor takes the room less the 6 px the gap leaves at the edge.
    EXPECT_EQ(editor->width(), 1594);
}

TEST(IdeTwoPaneSplitPanes, CollapsingTheExplorerReportsItsWidthOnceAndExpandingRestoresIt)
{
    IdeSessionSplitLayout layout;
    Counted explorer;
    auto *split = new IdeTwoPaneSplit(explorer.factory(), [] { return new QWidget; });
    split->setSharedLayout(&layout);
    split->setRole(IdeSessionSplitRole::explorerEditor);
    QList<double> reports;
    split->setOnLeadingCollapsed([&](double width) { reports.append(width); });
    SplitWindow f(split);
    f.show();
    split->setLeadingWidth(450);
    ASSERT_EQ(explorer.made->width(), 450);

    split->setLeadingCollapsed(true);
    // Both resizes lay the split out again while the pane is collapsed, and neither may add a
    // second report.
    f.resize(1700);
    f.resize(1600);
    EXPECT_EQ(reports, QList<double>{450});
    EXPECT_EQ(split->leadingSlot()->width(), 0);
    // Hidden at the width it had, not laid out anew.
    EXPECT_FALSE(explorer.made->isVisible());
    EXPECT_EQ(explorer.made->width(), 450);

    // The restore width is set while the pane is still collapsed, so that the expansion on the
    // next line can use it. If nothing was reported, value(0) gives 0 instead of failing.
    split->setLeadingRestoreWidth(reports.value(0));
    split->setLeadingCollapsed(false);
    AfterFrame::pump();
    // A collapse only hides the widget, so expanding shows the same one and the factory is not
    // called again.
    EXPECT_EQ(explorer.built, 1);
    EXPECT_TRUE(explorer.made->isVisible());
    EXPECT_EQ(explorer.made->width(), 450);
    EXPECT_EQ(layout.explorerWidth, 450.0);

    // Collapsing again reports again, once.
    split->setLeadingCollapsed(true);
    AfterFrame::pump();
    EXPECT_EQ(reports, (QList<double>{450, 450}));
}

TEST(IdeTwoPaneSplitPanes, TheRestoreWidthGoesToTheZoneThePaneHolds)
{
    // In the AI-first pair the leading pane is the AI panel: its restore
    // width is the AI width, not the explorer's.
    IdeSessionSplitLayout layout;
    auto *pair = new IdeTwoPaneSplit(new QWidget, new QWidget);
    pair->setSharedLayout(&layout);
    pair->setRole(IdeSessionSplitRole::aiExplorer);
    SplitWindow f(pair, 1600);
    f.show();
    const std::optional<double> explorerBefore = layout.explorerWidth;
    pair->setLeadingCollapsed(true);
    AfterFrame::pump();
    pair->setLeadingRestoreWidth(500);
    pair->setLeadingCollapsed(false);
    AfterFrame::pump();
    EXPECT_EQ(layout.aiPanelWidth, 500.0);
    EXPECT_EQ(pair->leadingSlot()->width(), 500);
    // The explorer gets the rest, 1,094. Had the restore width gone to the explorer, this would be
    // 500.
    EXPECT_EQ(layout.explorerWidth, 1594.0 - 500);
    EXPECT_TRUE(explorerBefore.has_value());
}

// With a factory the split decides when a pane is created. The leading one exists after the first
// layout, while the trailing one has no widget to read until it is expanded and laid out.
TEST(IdeTwoPaneSplitPanes, APaneThatStartsCollapsedIsNotBuiltUntilItGetsAWidth)
{
    Counted leading;
    Counted trailing;
    auto *split = new IdeTwoPaneSplit(leading.factory(), trailing.factory());
    split->setTrailingCollapsed(true);
    SplitWindow f(split, 1000);
    f.show();
    EXPECT_EQ(leading.built, 1);
    EXPECT_EQ(trailing.built, 0);
    EXPECT_EQ(split->trailingSlot()->width(), 0);
    split->setTrailingCollapsed(false);
    AfterFrame::pump();
    EXPECT_EQ(trailing.built, 1);
    EXPECT_GT(trailing.made->width(), 0);
}

TEST(IdeTwoPaneSplitPanes, AWrapperFramesThePaneOnce)
{
    auto *content = new QWidget;
    auto *split = new IdeTwoPaneSplit(content, new QWidget);
    int wraps = 0;
    QWidget *frame = nullptr;
    // The wrapper is given the pane index, 0 for leading, and only has to return a frame. The
    // split itself moves the content into that frame, as the parent check below shows.
    split->setWrapLeading([&](int index, QWidget *) {
        ++wraps;
        EXPECT_EQ(index, 0);
        frame = new QWidget;
        return frame;
    });
    SplitWindow f(split, 1000);
    f.show();
    f.resize(1100);
    EXPECT_EQ(wraps, 1);
    // The mounted widget is the frame the wrapper returned, while the content stays the pane that
    // was handed in. Without a wrapper call on resize, both remain the same objects.
    EXPECT_EQ(split->leadingMounted(), frame);
    EXPECT_EQ(content->parentWidget(), frame);
    EXPECT_EQ(split->leadingContent(), content);
}

TEST(IdeTwoPaneSplitPanes, ResizePolicyDecidesWhichPaneTakesTheExtraWidth)
{
    struct Case {
        IdeSplitResizePolicy policy;
        int leadingAfter;
        int trailingAfter;
    };
    // 1,000 wide with the leading pane at 400 leaves 594 trailing.
    const Case cases[] = {
        {IdeSplitResizePolicy::flexLeading, 500, 594},
        {IdeSplitResizePolicy::symmetric, 400, 694},
    };
    // Growing to 1,100 adds 100 px. The flexLeading row keeps 594 trailing and widens the leading
    // pane to 500; the symmetric row keeps 400 leading and widens the trailing pane to 694. Either
    // way the panes add up to 1,094.
    for (const Case &c : cases) {
        auto *split = new IdeTwoPaneSplit(new QWidget, new QWidget);
        split->setResizePolicy(c.policy);
        SplitWindow f(split, 1000);
        f.show();
        split->setLeadingWidth(400);
        f.resize(1100);
        EXPECT_EQ(split->leadingSlot()->width(), c.leadingAfter) << toString(c.policy).toStdString();
        EXPECT_EQ(split->trailingSlot()->width(), c.trailingAfter) << toString(c.policy).toStdString();
    }
}

TEST(IdeTwoPaneSplitPanes, ACollapsedTrailingPaneLeavesASixPixelMargin)
{
    IdeSessionSplitLayout layout;
    auto *split = new IdeTwoPaneSplit(new QWidget, new QWidget);
    split->setSharedLayout(&layout);
    split->setRole(IdeSessionSplitRole::editorAssistant);
    split->setTrailingCollapsed(true);
    SplitWindow f(split, 1000);
    f.show();
    EXPECT_EQ(split->leadingSlot()->geometry(), QRect(0, 0, 994, 500));
    EXPECT_EQ(split->trailingSlot()->width(), 0);
    EXPECT_FALSE(split->gap()->isVisible());
    // A collapsed AI panel is stored as a width of 0, not left unset.
    EXPECT_EQ(layout.aiPanelWidth, 0.0);
}

TEST(IdeTwoPaneSplitPanes, HitStripFollowsTheDividerAndClearsWhenAPaneCollapses)
{
    // Created before the split, so that it records the calls from the first layout on.
    PointerCaptureRecorder host;
    auto *split = new IdeTwoPaneSplit(new QWidget, new QWidget);
    SplitWindow f(split, 1000);
    f.show();
    split->setLeadingWidth(400);
    AfterFrame::pump();
    const int id = split->hitStripId();
    auto sent = host.callsOf(QStringLiteral("setHitStrip"), id);
    ASSERT_FALSE(sent.isEmpty());
    // The strip is sent in global coordinates, so the divider's origin is mapped before the two
    // are compared.
    const QPoint handle = split->divider()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(sent.last().arguments.value(QStringLiteral("x")).toDouble(), handle.x());
    EXPECT_EQ(sent.last().arguments.value(QStringLiteral("width")).toDouble(), 6.0);
    EXPECT_EQ(sent.last().arguments.value(QStringLiteral("cursor")).toString(), QStringLiteral("resize"));

    // Laying out again in the same place sends nothing new.
    const int before = int(host.callsOf(QStringLiteral("setHitStrip"), id).size());
    f.resize(1000);
    split->setLeadingWidth(400);
    AfterFrame::pump();
    EXPECT_EQ(host.callsOf(QStringLiteral("setHitStrip"), id).size(), before);

    split->setTrailingCollapsed(true);
    AfterFrame::pump();
    EXPECT_FALSE(host.callsOf(QStringLiteral("clearHitStrip"), id).isEmpty());

    // The id was read earlier because the split is gone after this line. Deleting a child also
    // takes it out of its parent, so the window does not delete it a second time, but f.split must
    // not be used from here on.
    delete split;
    EXPECT_FALSE(IdeSplitPointerCaptureHelper::instance().hasHitStripHandler(id));
}

TEST(IdeTwoPaneSplitPanes, AModalDialogOverAPressedDividerReleasesItAfterTheFrame)
{
    auto *split = new IdeTwoPaneSplit(new QWidget, new QWidget);
    SplitWindow f(split, 1000);
    f.show();
    // x 3 lies in the middle of the 6 px divider. The test sends no mouse release, so the end of
    // the press has to come from the dialog.
    QTest::mousePress(split->divider(), Qt::LeftButton, {}, QPoint(3, 100));
    ASSERT_TRUE(split->isArmed());
    EXPECT_TRUE(split->findChild<QWidget *>(QStringLiteral("ide_split_drag_overlay"))->isVisible());
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    // show() returns at once, while exec() would hold the test in its own event loop. Events are
    // processed first and the pump follows, because the divider is released only after the frame.
    dialog.show();
    QCoreApplication::processEvents();
    AfterFrame::pump();
    EXPECT_FALSE(split->isArmed());
    EXPECT_FALSE(split->findChild<QWidget *>(QStringLiteral("ide_split_drag_overlay"))->isVisible());
}
