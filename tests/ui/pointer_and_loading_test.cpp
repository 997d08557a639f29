/*
 * Drives pointer, text and loading widgets with hand-made events and a fake clock, then reads back
 * their cursors, signals, colours and timer counts. Pointer tests send events straight to a
 * widget. Text tests run queued work with AfterFrame::pump() before looking at what it sets up.
 * Loading tests create a FakeClock before any animated widget, so that the animation runs on it,
 * and step it by hand instead of waiting.
 */
#include "app/core/after_frame.h"
#include "app/ui/ide_selection_highlight.h"
#include "app/ui/macos_control_click_tracker.h"
#include "app/ui/orvane_hover_region.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_selectable_text.h"
#include "app/ui/orvane_selection_area.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_skeleton.h"
#include "app/ui/theme_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ui/ui_test_helpers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace orvane;
using namespace orvane::test;

TEST(PointerTest, HandAndForbiddenCursors)
{
    // An explicit cursor wins over the clickable flag; with none, the flag alone picks between the
    // hand and the forbidden sign.
    EXPECT_EQ(orvaneCursorFor(std::nullopt, true), Qt::PointingHandCursor);
    EXPECT_EQ(orvaneCursorFor(std::nullopt, false), Qt::ForbiddenCursor);
    EXPECT_EQ(orvaneCursorFor(Qt::IBeamCursor, false), Qt::IBeamCursor);

    OrvaneInkWell well(new QLabel(QStringLiteral("Open")));
    EXPECT_EQ(well.cursor().shape(), Qt::ForbiddenCursor);
    QSignalSpy hover(&well, &OrvaneInkWell::hoverChanged);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&well, &enter);
    EXPECT_EQ(hover.count(), 1); // hover is reported without a tap action too
    // Connecting a receiver to tapped is what turns the forbidden cursor into the hand; no setter
    // is called on the well in between.
    int taps = 0;
    QObject::connect(&well, &OrvaneInkWell::tapped, [&] { ++taps; });
    EXPECT_EQ(well.cursor().shape(), Qt::PointingHandCursor);
    well.setMouseCursor(Qt::SizeAllCursor);
    EXPECT_EQ(well.cursor().shape(), Qt::SizeAllCursor);

    OrvaneClickable clickable(new QLabel(QStringLiteral("Row")));
    EXPECT_EQ(clickable.cursor().shape(), Qt::ForbiddenCursor);
    // Unlike the well, the region is told whether it is clickable, and setClickable must update
    // the cursor at once.
    OrvaneHoverRegion region(new QLabel, true);
    EXPECT_EQ(region.cursor().shape(), Qt::PointingHandCursor);
    region.setClickable(false);
    EXPECT_EQ(region.cursor().shape(), Qt::ForbiddenCursor);
}

TEST(PointerTest, TapsHighlightsAndSecondaryClicks)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *well = new OrvaneInkWell(new QLabel(QStringLiteral("Project")));
    auto *clickable = new OrvaneClickable(new QLabel(QStringLiteral("Entry")));
    layout->addWidget(well);
    layout->addWidget(clickable);
    window.resize(200, 120);
    showAndActivate(&window);

    QSignalSpy taps(well, &OrvaneInkWell::tapped);
    QSignalSpy highlight(well, &OrvaneInkWell::highlightChanged);
    QSignalSpy secondaryUp(well, &OrvaneInkWell::secondaryTapUp);
    QTest::mousePress(well, Qt::LeftButton, {}, QPoint(5, 5));
    // No highlight colour given: nothing is painted while pressed.
    EXPECT_EQ(well->currentInkColor().alpha(), 0);
    QTest::mouseRelease(well, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(taps.count(), 1);
    // One change for the press and one for the release: the signal follows the button even while
    // there is no colour to paint.
    EXPECT_EQ(highlight.count(), 2);
    well->setHighlightColor(QColor::fromRgba(0x33FFFFFF));
    QTest::mousePress(well, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(well->currentInkColor().rgba(), 0x33FFFFFFu);
    QTest::mouseRelease(well, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(well, Qt::RightButton, {}, QPoint(6, 6));
    EXPECT_EQ(secondaryUp.count(), 1);
    EXPECT_EQ(taps.count(), 2);

    QSignalSpy clickTaps(clickable, &OrvaneClickable::tapped);
    QSignalSpy down(clickable, &OrvaneClickable::secondaryTapDown);
    QTest::mouseClick(clickable, Qt::RightButton, {}, QPoint(7, 3));
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down[0][0].toPointF(), QPointF(clickable->mapToGlobal(QPoint(7, 3))));
    EXPECT_EQ(clickTaps.count(), 0);
    // Off macOS a Control-click is a plain primary tap.
    QTest::mouseClick(clickable, Qt::LeftButton, Qt::ControlModifier, QPoint(7, 3));
    EXPECT_EQ(clickTaps.count(), 1);
    EXPECT_EQ(down.count(), 1);
}

TEST(SelectableTextTest, KeepsSelectionForTheSameTextAndResetsForNew)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *text = new OrvaneSelectableText(QStringLiteral("Build failed: missing file\nlib/main.dart"));
    layout->addWidget(text);
    window.resize(360, 120);
    showAndActivate(&window);
    text->editor()->setFocus();
    QTest::keyClick(text->editor(), Qt::Key_A, Qt::ControlModifier);
    // 26 characters, the line break and 13 more make 40, so the range covers the whole text.
    EXPECT_EQ(text->controller()->selection(), (TextSelection{0, 40}));
    QTest::keyClicks(text->editor(), QStringLiteral("xyz"));
    EXPECT_EQ(text->text(), QStringLiteral("Build failed: missing file\nlib/main.dart"));
    // The highlight is looked up only after queued frame work has run. It then has one box for
    // each of the two lines.
    AfterFrame::pump();
    ASSERT_NE(text->selectionHighlight(), nullptr);
    EXPECT_EQ(text->selectionHighlight()->boxes().size(), 2);
    renderIfAsked(&window, QStringLiteral("selectable_text"));

    // Setting equal text is not a reset, so the selection stays. Different text collapses it to 0;
    // the old end, 40, would lie past the 15 characters of the new text.
    text->setText(QStringLiteral("Build failed: missing file\nlib/main.dart"));
    EXPECT_EQ(text->controller()->selection(), (TextSelection{0, 40}));
    text->setText(QStringLiteral("Build succeeded"));
    EXPECT_EQ(text->controller()->selection(), TextSelection::collapsed(0));

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    auto *paragraph = new QLabel(QStringLiteral("Summary of the turn"));
    columnLayout->addWidget(paragraph);
    OrvaneSelectionArea area(column);
    // The area prepares its labels in work queued for after the frame. Until the pump the label
    // keeps its plain flags, so code that relies on selection has to wait for isReady().
    EXPECT_FALSE(area.isReady());
    EXPECT_FALSE(paragraph->textInteractionFlags() & Qt::TextSelectableByMouse);
    AfterFrame::pump();
    EXPECT_TRUE(area.isReady());
    EXPECT_TRUE(paragraph->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(LoadingTest, SkeletonPulseColoursAndShimmerBand)
{
    EXPECT_EQ(orvaneSkeletonColor(0).rgba(), 0xFF2A2D3Au);
    EXPECT_EQ(orvaneSkeletonColor(1).rgba(), 0xFF4A5068u);
    // Checks the shape of the curve, not its formula: a linear ramp would give exactly 0.1 at 0.1
    // and gain exactly 0.2 over the middle fifth.
    EXPECT_NEAR(orvaneSkeletonEase(0.5), 0.5, 0.01);
    EXPECT_LT(orvaneSkeletonEase(0.1), 0.1); // slow at the ends
    EXPECT_GT(orvaneSkeletonEase(0.6) - orvaneSkeletonEase(0.4), 0.2); // fast in the middle

    FakeClock clock;
    OrvaneSkeletonList list(4);
    list.resize(400, 200);
    list.show();
    EXPECT_EQ(list.pulseColor().rgba(), 0xFF2A2D3Au);
    // Exact colours can be compared because each advance lands on an end of the pulse, where one
    // of the two end colours shows unmixed.
    clock.advance(OrvaneSkeletonPulse::halfCycleMs);
    EXPECT_EQ(list.pulseColor().rgba(), 0xFF4A5068u); // top of the upward half
    clock.advance(OrvaneSkeletonPulse::halfCycleMs);
    EXPECT_EQ(list.pulseColor().rgba(), 0xFF2A2D3Au); // and back down
    EXPECT_DOUBLE_EQ(OrvaneSkeletonList::rowFraction(0), 0.42);
    EXPECT_DOUBLE_EQ(OrvaneSkeletonList::rowFraction(1), 0.58);
    EXPECT_DOUBLE_EQ(OrvaneSkeletonList::rowFraction(2), 0.74);
    EXPECT_DOUBLE_EQ(OrvaneSkeletonList::rowFraction(3), 0.42);
    EXPECT_EQ(OrvaneSkeletonList(0).sizeHint().height(), 44); // only its padding
    renderIfAsked(&list, QStringLiteral("skeleton_list"));
    OrvaneSkeletonCards cards(4);
    cards.resize(480, 300);
    renderIfAsked(&cards, QStringLiteral("skeleton_cards"));

    // The band starts 1.2 box widths left of centre: the left edge is only just lit.
    EXPECT_DOUBLE_EQ(OrvaneShimmer::bandOffset(0), -1.2);
    // For a box 100 wide the span is 80 px with its middle at -10. That is 60 px left of the box
    // centre at 50, or 1.2 times half the width. Only the part from 0 to 30 overlaps the box.
    const auto [x0, x1] = OrvaneShimmer::gradientSpan(0, 100);
    EXPECT_DOUBLE_EQ(x0, -50.0);
    EXPECT_DOUBLE_EQ(x1, 30.0);
    auto *shimmer = new OrvaneShimmerText(QStringLiteral("Signing in"));
    shimmer->label()->setFont(orvaneFont(28, 700));
    shimmer->resize(240, 50);
    shimmer->show();
    EXPECT_TRUE(shimmer->isTicking());
    // 800 ms is half of a 1600 ms cycle. The next 800 ms wrap the value round to about 0 instead
    // of leaving it at 1.
    clock.advance(800);
    EXPECT_NEAR(shimmer->value(), 0.5, 0.02);
    renderIfAsked(shimmer, QStringLiteral("shimmer_text"));
    clock.advance(800);
    EXPECT_LT(shimmer->value(), 0.02); // a new cycle from the left again
    delete shimmer; // its ticker goes with it
    // The skeleton list is still shown and may keep a timer of its own, so the count is compared
    // with the one just after the delete, not with zero.
    const int pending = clock.pendingTimers();
    clock.advance(100);
    EXPECT_LE(clock.pendingTimers(), pending);
}

TEST(LoadingTest, ShimmersAndPulsesWakeTheProgramOnlyWhileTheyAreShown)
{
    // Holds a factory, not a finished widget, because each widget has to be built after its own
    // round's clock and page.
    struct Case {
        const char *what;
        std::function<QWidget *(QWidget *parent)> make;
    };
    const std::vector<Case> cases{
        {"shimmer", [](QWidget *parent) { return new OrvaneShimmerText(QStringLiteral("Thinking"), parent); }},
        {"busy mark", [](QWidget *parent) { return new OrvaneBusyMark(16, parent); }},
        {"skeleton", [](QWidget *parent) { return new OrvaneSkeletonList(3, 18, parent); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh clock per round lets the pending timers be compared with exact numbers. Declared
        // before the page, it outlives the page and the widget in it.
        FakeClock clock;
        QWidget page;
        page.resize(300, 200);
        auto *widget = c.make(&page);
        widget->resize(200, 40);
        EXPECT_EQ(clock.pendingTimers(), 0) << "built, never shown";
        // Showing or hiding the page has to start or stop the child, though nothing is called on
        // the child itself.
        page.show();
        EXPECT_EQ(clock.pendingTimers(), 1) << "shown";
        page.hide();
        EXPECT_EQ(clock.pendingTimers(), 0) << "its page hidden";
        page.show();
        widget->hide();
        EXPECT_EQ(clock.pendingTimers(), 0) << "hidden itself";
        widget->show();
        EXPECT_EQ(clock.pendingTimers(), 1) << "shown again";
    }
}

namespace {

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    // Returning false lets the paint go on to the label; returning true would swallow it, and the
    // grabbed picture would lack the text.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST(LoadingTest, AShimmeringLabelIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    FakeClock clock;
    OrvaneShimmerText shimmer(QStringLiteral("Thinking"));
    shimmer.resize(200, 30);
    shimmer.show();
    PaintCounter counter;
    // Watches the label, not the shimmer around it: only the label's own paints tell whether its
    // kept picture was reused. Paints before this point are not counted.
    shimmer.label()->installEventFilter(&counter);
    const QImage first = shimmer.grab().toImage();
    ASSERT_EQ(counter.paints, 1);
    // The band moves on: the label's picture is kept, the band drawn anew.
    clock.advance(800);
    const QImage moved = shimmer.grab().toImage();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_NE(first, moved);

    struct Change {
        const char *what;
        std::function<void()> apply;
    };
    // Each change stays in place for those after it, so every round compares with the count taken
    // just before it.
    const std::vector<Change> changes{
        {"text", [&] { shimmer.label()->setText(QStringLiteral("Reading files")); }},
        {"size", [&] { shimmer.resize(260, 30); }},
        {"font", [&] { shimmer.label()->setFont(orvaneFont(18, 700)); }},
        {"colour", [&] {
             QPalette palette = shimmer.label()->palette();
             palette.setColor(QPalette::WindowText, Qt::red);
             shimmer.label()->setPalette(palette);
         }},
        {"enabled", [&] { shimmer.label()->setEnabled(false); }},
    };
    for (const Change &change : changes) {
        const int before = counter.paints;
        change.apply();
        // The first grab must paint the label once to renew the kept picture, and the second must
        // reuse it. Asking for exactly one more paint catches both a stale picture and one that is
        // never kept.
        shimmer.grab();
        EXPECT_EQ(counter.paints, before + 1) << change.what;
        shimmer.grab();
        EXPECT_EQ(counter.paints, before + 1) << change.what << ", drawn twice";
    }
}
