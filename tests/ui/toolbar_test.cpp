/*
 * Runs the toolbar's buttons, chips, clusters and back buttons in real windows and checks their
 * sizes, colours and reactions to the pointer. The same widget looks different inside the
 * window-bar marker, so ToolbarHost puts it in a window with or without that marker before
 * anything is measured. Hover is driven by sending enter and leave events to a control's ink well,
 * and delayed changes are released with AfterFrame::pump(). The last test works on the shared app
 * container and a static project source, which it resets before it ends.
 */
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/change_notifier.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/platform/orvane_window_bar.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_toolbar_action_cluster.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "app/ui/orvane_toolbar_hover.h"
#include "app/ui/orvane_toolbar_lone_chip.h"
#include "app/ui/orvane_toolbar_metrics.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "app/ui/theme_values.h"
#include "tests/ui/ui_test_helpers.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Alpha is part of the comparison, so the 0x00000000 expected for an unfilled control is told
// apart from opaque black.
QRgb argbOf(const QColor &c) { return c.rgba(); }

// A window whose content sits either inside the window-bar marker or not.
struct ToolbarHost {
    // Adding the content to the layout makes it a child of the window, directly or through the
    // marker. It must therefore be created with new, must not be deleted by the test, and is gone
    // once the host leaves its scope.
    explicit ToolbarHost(QWidget *content, bool inWindowBar)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(inWindowBar ? new OrvaneWindowBarStyle(content) : content);
        window.resize(400, 60);
        showAndActivate(&window);
    }
    // Held by value, so the end of the host destroys the window and, with it, the widgets under
    // test.
    QWidget window;
};

} // namespace

TEST(ToolbarTest, MetricsFollowTheWindowBar)
{
    for (bool inBar : {false, true}) {
        SCOPED_TRACE(inBar);
        auto *probe = new QWidget;
        // The metrics depend on where the widget sits, so the probe has to be in its host before
        // they are asked for.
        ToolbarHost host(probe, inBar);
        EXPECT_EQ(OrvaneToolbarMetrics::controlHeightOf(probe), inBar ? 28.0 : 34.0);
        EXPECT_EQ(OrvaneToolbarMetrics::controlIconSizeOf(probe), 16.0);
        EXPECT_EQ(OrvaneToolbarMetrics::controlVerticalPaddingOf(probe), inBar ? 0.0 : 8.0);
        // The label size is pinned to 13 inside the bar only; the back button test further down
        // accepts a range from 12 to 14 outside it.
        if (inBar) {
            EXPECT_EQ(OrvaneToolbarMetrics::labelSizeOf(probe), 13.0);
        }
        // The bar takes away the top and bottom insets and leaves the sides alone: (6, 4, 8, 4)
        // becomes (6, 0, 8, 0).
        EXPECT_EQ(OrvaneToolbarMetrics::windowBarPadding(probe, QMarginsF(6, 4, 8, 4)),
                  inBar ? QMarginsF(6, 0, 8, 0) : QMarginsF(6, 4, 8, 4));
    }
}

TEST(ToolbarTest, SegmentButtonColoursFollowHoverSelectionAndEnablement)
{
    struct Case {
        bool enabled, selected, hover;
        QRgb expected;
    };
    // With the button enabled, hover deepens the selected fill from 0.22 to 0.3 of the accent and
    // gives an unselected button a fill it otherwise lacks. For example, 0.22 × 255 = 56.1, so the
    // resting selected fill has alpha 56.
    const Case cases[] = {
        {true, true, true, withAlpha(OrvaneColors::accent, 0.3)},
        {true, false, true, withAlpha(0xFF242736, 0.78)},
        {true, true, false, withAlpha(OrvaneColors::accent, 0.22)},
        {true, false, false, 0x00000000},
        // A disabled button never takes the hover look.
        {false, true, true, withAlpha(OrvaneColors::accent, 0.22)},
        {false, false, true, 0x00000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.selected << c.hover);
        // Declared before the host, so the counter outlives the button whose callback refers to
        // it.
        int taps = 0;
        auto *button = new OrvaneToolbarSegmentButton(new QLabel(QStringLiteral("Run")),
                                                      c.enabled ? std::function<void()>([&taps] { ++taps; }) : nullptr,
                                                      QStringLiteral("Run the app"), QMarginsF(10, 8, 10, 8),
                                                      c.selected);
        ToolbarHost host(button, false);
        // The offscreen pointer may rest over the new window: set the hover
        // state explicitly.
        sendLeave(button->inkWell());
        if (c.hover)
            sendEnter(button->inkWell());
        EXPECT_EQ(argbOf(button->backgroundColor()), c.expected);
        EXPECT_EQ(button->inkWell()->cursor().shape(), c.enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
        QTest::mouseClick(button->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
        // The click is sent in each case, so a disabled button has to swallow it: the count stays
        // at 0.
        EXPECT_EQ(taps, c.enabled ? 1 : 0);
        // A tap clears the hover look at once.
        EXPECT_FALSE(button->isToolbarHovered());
        EXPECT_EQ(button->tooltipText(), QStringLiteral("Run the app"));
        EXPECT_EQ(button->sizeHint().height(), 34);
    }
}

TEST(ToolbarTest, ButtonUnderADialogRouteNeverHighlightsAndAStaleHoverClearsAFrameLater)
{
    // Stacks a page and a dialog route to check that hover depends on the route being on top. Once
    // covered, the button loses its mark a frame later and ignores new enter events; after the
    // dialog has closed, it reacts again.
    Navigator nav;
    // Filled in by the route's builder, which runs when the page is pushed, hence the null check
    // before the first use.
    OrvaneToolbarSegmentButton *button = nullptr;
    nav.setRoute(QStringLiteral("/ProjectEditorView"), [&button](const QVariant &) {
        auto *page = new QWidget;
        auto *row = new QHBoxLayout(page);
        button = new OrvaneToolbarSegmentButton(new QLabel(QStringLiteral("Save")), [] {});
        row->addWidget(button);
        return page;
    });
    nav.pushNamed(QStringLiteral("/ProjectEditorView"));
    nav.resize(300, 100);
    showAndActivate(&nav);
    ASSERT_NE(button, nullptr);

    sendEnter(button->inkWell());
    ASSERT_TRUE(button->isToolbarHovered());

    QDialog dialog;
    // The page stops being the current route as soon as the popup route is attached; the dialog
    // has not even been shown yet.
    nav.attachPopupRoute(&dialog, {QStringLiteral("dialog"), {}});
    EXPECT_FALSE(button->hoverState()->routeIsCurrent());
    // Still marked until the frame ends.
    EXPECT_TRUE(button->isToolbarHovered());
    EXPECT_TRUE(button->hoverState()->isHoverClearScheduled());
    // Runs the clearing that was put off to the end of the frame. Without it the old mark would
    // still be set, and the checks below would not show that new events are refused.
    AfterFrame::pump();
    EXPECT_FALSE(button->isToolbarHovered());

    // Leave comes before enter so that the button gets a fresh entry and not a repeat of the hover
    // it already had.
    sendLeave(button->inkWell());
    sendEnter(button->inkWell());
    EXPECT_FALSE(button->isToolbarHovered());
    EXPECT_EQ(argbOf(button->backgroundColor()), 0x00000000u);

    dialog.show();
    // Finishing the dialog takes its route off again, which makes the page current. The next enter
    // event must then count.
    dialog.done(0);
    sendLeave(button->inkWell());
    sendEnter(button->inkWell());
    EXPECT_TRUE(button->isToolbarHovered());
}

TEST(ToolbarTest, ActionClusterFramesOnlyTwoOrMoreVisibleButtons)
{
    // Makes a new button on each call, since a widget can sit in one cluster only. The empty
    // lambda is still a callback, so the buttons are enabled.
    const auto button = [] { return new OrvaneToolbarSegmentButton(new QLabel(QStringLiteral("B")), [] {}); };
    {
        auto *cluster = new OrvaneToolbarActionCluster(
            {OrvaneToolbarActionCluster::hiddenPlaceholder(), OrvaneToolbarActionCluster::hiddenPlaceholder()});
        ToolbarHost host(cluster, false);
        // With nothing visible the cluster takes no room at all, and its real size is zero too,
        // although the host window is 400 by 60.
        EXPECT_EQ(cluster->sizeHint(), QSize(0, 0));
        EXPECT_EQ(cluster->size(), QSize(0, 0));
    }
    {
        auto *cluster = new OrvaneToolbarActionCluster({OrvaneToolbarActionCluster::hiddenPlaceholder(), button()});
        ToolbarHost host(cluster, false);
        // A placeholder does not count as a button: one visible child is left, so there is neither
        // a frame nor a divider.
        EXPECT_FALSE(cluster->isFramed());
        EXPECT_EQ(cluster->dividerCount(), 0);
        EXPECT_FALSE(cluster->frameBorder().has_value());
    }
    {
        auto *cluster = new OrvaneToolbarActionCluster(
            {button(), OrvaneToolbarActionCluster::hiddenPlaceholder(), button(), button()});
        ToolbarHost host(cluster, false);
        EXPECT_TRUE(cluster->isFramed());
        // Four children with one placeholder leave three visible, and dividers go between visible
        // neighbours: 3 − 1 = 2. A divider per given child would draw one next to an empty place.
        EXPECT_EQ(cluster->visibleChildren().size(), 3);
        EXPECT_EQ(cluster->dividerCount(), 2);
        EXPECT_EQ(argbOf(cluster->frameBackground()), withAlpha(OrvaneColors::baseSurface, 0.72));
        EXPECT_EQ(argbOf(*cluster->frameBorder()), OrvaneColors::line);
        EXPECT_EQ(cluster->height(), 34);
    }
    {
        auto *cluster = new OrvaneToolbarActionCluster({button(), button()}, Qt::Vertical);
        ToolbarHost host(cluster, false);
        // In a vertical cluster the fixed measure of 34 moves from the height to the width.
        EXPECT_EQ(cluster->width(), 34);
    }
}

TEST(ToolbarTest, InsideTheWindowBarClusterAndChipDropFrameAndVerticalInsets)
{
    // Left and right insets differ, 10 and 12, so the check on effectivePadding() below would
    // notice if the two sides were swapped or evened out.
    auto *first = new OrvaneToolbarSegmentButton(new QLabel(QStringLiteral("A")), [] {}, {}, QMarginsF(10, 8, 12, 8));
    auto *cluster = new OrvaneToolbarActionCluster({first, new OrvaneToolbarSegmentButton(new QLabel("B"), [] {})});
    auto *chip = new OrvaneToolbarLoneChip(new QLabel(QStringLiteral("C")), [] {}, {}, QMarginsF(8, 8, 8, 8));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->addWidget(cluster);
    layout->addWidget(chip);
    ToolbarHost host(row, true);

    EXPECT_EQ(argbOf(cluster->frameBackground()), 0x00000000u);
    EXPECT_FALSE(cluster->frameBorder().has_value());
    EXPECT_EQ(first->effectivePadding(), QMarginsF(10, 0, 12, 0));
    // Natural height inside the bar, not the 34 px control height.
    EXPECT_EQ(chip->height(), chip->sizeHint().height());
    EXPECT_LT(chip->height(), 28);
    EXPECT_EQ(argbOf(chip->backgroundColor()), 0x00000000u);
    EXPECT_FALSE(chip->borderColor().has_value());
    // At rest the chip has no fill in the bar; the raised fill appears with the pointer.
    sendEnter(chip->inkWell());
    EXPECT_EQ(argbOf(chip->backgroundColor()), withAlpha(OrvaneColors::raisedSurface, 0.9));
    renderIfAsked(&host.window, QStringLiteral("toolbar_window_bar"));
}

TEST(ToolbarTest, LoneChipOutsideTheBarHasARaisedFillAndBorder)
{
    // The last argument fixes the width at 120. The second chip passes std::nullopt there to reach
    // the border colour that follows it.
    auto *plain = new OrvaneToolbarLoneChip(new QLabel(QStringLiteral("C")), [] {}, {}, QMarginsF(8, 8, 8, 8), 120.0);
    auto *tinted = new OrvaneToolbarLoneChip(new QLabel(QStringLiteral("D")), [] {}, {}, QMarginsF(8, 8, 8, 8),
                                             std::nullopt, QColor::fromRgba(0xFF00FF00));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->addWidget(plain);
    layout->addWidget(tinted);
    ToolbarHost host(row, false);
    EXPECT_EQ(plain->width(), 120);
    EXPECT_EQ(argbOf(plain->backgroundColor()), OrvaneColors::raisedSurface);
    EXPECT_EQ(argbOf(*plain->borderColor()), OrvaneColors::line);
    EXPECT_EQ(argbOf(*tinted->borderColor()), 0xFF00FF00u);
    sendEnter(tinted->inkWell());
    // Hover replaces the chip's own border colour with the common hairline, so the green is a
    // resting look only.
    EXPECT_EQ(argbOf(*tinted->borderColor()), OrvaneColors::hairline);
    EXPECT_EQ(argbOf(tinted->backgroundColor()), withAlpha(OrvaneColors::raisedSurface, 0.9));
    renderIfAsked(&host.window, QStringLiteral("toolbar_lone_chips"));
}

TEST(ToolbarTest, BackButtonIsCompactInTheWindowBar)
{
    auto *inBar = new OrvaneToolbarBackButton(QStringLiteral("Projects"), [] {});
    ToolbarHost bar(inBar, true);
    EXPECT_EQ(inBar->arrowSize(), 16.0);
    EXPECT_EQ(inBar->labelSize(), 13.0);
    EXPECT_EQ(inBar->sizeHint().height(), 28);
    EXPECT_EQ(inBar->buttonStyle().padding, QMarginsF(6, 0, 6, 0));
    // No tooltip text was given, so the label stands in for it.
    EXPECT_EQ(inBar->tooltipText(), QStringLiteral("Projects"));

    int taps = 0;
    // The label and the tooltip both contain markup characters, as a name typed by a user might.
    auto *outside = new OrvaneToolbarBackButton(QStringLiteral("<b>x</b>"), [&taps] { ++taps; },
                                                QStringLiteral("Back to <b>x</b>"));
    ToolbarHost plain(outside, false);
    EXPECT_EQ(outside->arrowSize(), 18.0);
    EXPECT_GE(outside->labelSize(), 12.0);
    EXPECT_LE(outside->labelSize(), 14.0);
    EXPECT_EQ(outside->buttonStyle().padding, QMarginsF(6, 4, 8, 4));
    // Markup in a name shows as typed.
    EXPECT_EQ(outside->toolTip(), orvanePlainToolTip(QStringLiteral("Back to <b>x</b>")));
    // Qt may show a tooltip that looks like markup as rich text, so the angle brackets have to
    // arrive escaped.
    EXPECT_TRUE(outside->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// The program's font carries letter spacing the label's own font leaves
// open: the button asks for the room its label takes as drawn.
TEST(ToolbarTest, BackButtonMeasuresItsLabelWithTheSpacingItIsDrawnWith)
{
    auto *button = new OrvaneToolbarBackButton(QStringLiteral("pay_walk"), [] {});
    QFont spaced = button->font();
    // Two pixels after each character of the eight-letter label add about 16 px, enough for a
    // measurement without spacing to come out short.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    button->setFont(spaced);
    QFont drawn = orvaneFont(button->labelSize(), 500);
    drawn.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    const QMarginsF pad = button->buttonStyle().padding;
    // Padding and arrow are taken off the hint, and what remains must hold the drawn label. It may
    // be wider, for instance by a gap next to the arrow, so the check is a lower bound.
    EXPECT_GE(button->sizeHint().width() - pad.left() - pad.right() - button->arrowSize(),
              QFontMetricsF(drawn).horizontalAdvance(button->text()));
    // The button was never given a parent, so nothing else deletes it.
    delete button;
}

TEST(ToolbarTest, SubviewBackLabelFollowsTheRouteStackAndTheOpenProject)
{
    appContainer().resetForTest();
    ChangeNotifier projectChanges;
    // The spaces around the name must not reach the label, which is expected to read "Shop app".
    std::optional<QString> projectName = QStringLiteral("  Shop app  ");
    // The source is static, while its callbacks refer to local variables of this test. It
    // therefore has to be cleared again before they go out of scope.
    OrvaneDashboardSubviewToolbar::setOpenProjectSource(
        {[&projectName] { return projectName; }, [&projectChanges]() -> ChangeNotifier * { return &projectChanges; }});

    auto &navigator = appContainer().read<ControllerNavigator>();
    // The label names the view under the current one. Here that is the dashboard, so it reads
    // "Projects" even though a project is open.
    navigator.goToDashboardView(nullptr);
    navigator.goToBillingView(nullptr);
    {
        OrvaneToolbarBackBar bar([] {});
        EXPECT_EQ(bar.backButton()->label(), QStringLiteral("Projects"));
        EXPECT_EQ(bar.backButton()->tooltipText(), QStringLiteral("Back to Projects"));
    }

    // Now the editor lies under the billing view, and the open project's name is used.
    navigator.goToProjectEditorView(nullptr);
    navigator.goToBillingView(nullptr);
    int backs = 0;
    OrvaneDashboardSubviewToolbar toolbar([&backs] { ++backs; }, new QLabel(QStringLiteral("Tabs")),
                                          {new QLabel(QStringLiteral("Action"))});
    EXPECT_EQ(toolbar.backButton()->label(), QStringLiteral("Shop app"));
    EXPECT_EQ(toolbar.backButton()->tooltipText(), QStringLiteral("Back to Shop app"));
    // The button sits in the window bar: compact.
    EXPECT_EQ(toolbar.backButton()->arrowSize(), 16.0);

    // A name of spaces counts as no name, and the label falls back to "Editor". Changing the
    // variable is not enough; the toolbar reads the name again when the notifier fires.
    projectName = QStringLiteral("   ");
    projectChanges.notifyListeners();
    EXPECT_EQ(toolbar.backButton()->label(), QStringLiteral("Editor"));

    // The same toolbar object has to follow the route stack, without being built anew.
    navigator.goToDashboardView(nullptr);
    EXPECT_EQ(toolbar.backButton()->label(), QStringLiteral("Projects"));
    QTest::mouseClick(toolbar.backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);

    // Drops the callbacks into this test's locals, then empties the shared container for whichever
    // test runs next.
    OrvaneDashboardSubviewToolbar::setOpenProjectSource({});
    appContainer().resetForTest();
}
