/*
 * Covers smooth wheel scrolling, flings, the overflow scrollbar, edge fades and the overflow hint.
 * The smooth-scroll tests drive a bare position: a wheel step moves a target, clock advances carry
 * the pixels towards it, and signal spies count how often a run starts and ends. The widget tests
 * show a real window, where layout has to run before the after-frame work is pumped, because the
 * scrollbar and the hint depend on the laid-out extents. Many expected values are worked out from
 * fixed rates, caps and timer steps, so changing one of those constants breaks the tests that use
 * it.
 */
#include "app/core/after_frame.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_desktop_smooth_scroll_helper.h"
#include "app/ui/orvane_desktop_smooth_scroll_physics.h"
#include "app/ui/orvane_scroll_behavior.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_edge_fade.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_scrollable.h"
#include "app/ui/orvane_scrollable_overflow_hint.h"
#include "app/ui/orvane_smooth_scroll_position.h"
#include "app/ui/safe_scrollbar.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ui/ui_test_helpers.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using namespace orvane::test;

namespace {

// A smooth position laid out over 1000 px of content (no widget needed).
struct SmoothFixture {
    // Members initialise in this order: the position is built from the physics, and the spies need
    // the finished position. The spies listen before the constructor body sets the dimensions, so
    // signals raised there would be counted too.
    std::shared_ptr<const OrvaneScrollPhysics> physics = std::make_shared<OrvaneDesktopSmoothScrollPhysics>();
    OrvaneSmoothScrollPosition position{physics, Qt::Vertical};
    QSignalSpy started{&position, &OrvaneScrollPosition::scrollStarted};
    QSignalSpy updated{&position, &OrvaneScrollPosition::scrollUpdated};
    QSignalSpy ended{&position, &OrvaneScrollPosition::scrollEnded};

    SmoothFixture(double max = 1000.0)
    {
        position.applyViewportDimension(400);
        // `max` is the furthest scroll offset, not the content height: a value of 120 with the 400
        // px viewport still lets the position reach 120.
        position.applyContentDimensions(0, max);
    }
    double pixels() const { return *position.pixels(); }
};

} // namespace

TEST(SmoothScrollTest, WheelDeltasFollowTheDesktopCurve)
{
    struct Case {
        double delta, scaled;
    };
    // The 5 and 8 px deltas pass unchanged, 10 and 28 are multiplied by 0.78 (28 * 0.78 = 21.84)
    // and 100 by 0.52. Negative deltas mirror the positive ones.
    const Case cases[] = {{5, 5}, {8, 8}, {-8, -8}, {10, 7.8}, {-10, -7.8}, {28, 21.84}, {100, 52}, {-100, -52}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(OrvaneDesktopSmoothScrollHelper::scalePointerDelta(c.delta), c.scaled) << c.delta;
    EXPECT_EQ(OrvaneDesktopSmoothScrollHelper::capBallisticVelocity(5000), 2600);
    EXPECT_EQ(OrvaneDesktopSmoothScrollHelper::capBallisticVelocity(-9000), -2600);

    FakeClock clock;
    SmoothFixture f;
    // Steps that stay within 8 px of the target apply in the same event.
    f.position.pointerScroll(10);
    EXPECT_DOUBLE_EQ(f.pixels(), 7.8);
    f.position.pointerScroll(5);
    EXPECT_DOUBLE_EQ(f.pixels(), 12.8);
    EXPECT_FALSE(f.position.isGliding());

    f.position.pointerScroll(100);
    // The step adds its scaled delta to where the last one ended: 12.8 + 52 = 64.8. That is more
    // than 8 px away, so it glides.
    EXPECT_DOUBLE_EQ(f.position.wheelTargetPixels(), 64.8);
    EXPECT_TRUE(f.position.isGliding());
    EXPECT_DOUBLE_EQ(f.pixels(), 12.8); // the glide moves on frames, not on events
    clock.advance(16);
    // The remaining distance decays at a rate of 22 per second, so 16 ms covers about 30% of the
    // 52 px and lands near 28.2. Splitting the same time into several frames gives the same
    // result.
    EXPECT_NEAR(f.pixels(), 12.8 + 52.0 * (1 - std::exp(-22 * 0.016)), 1e-9);
    clock.advance(2000);
    EXPECT_DOUBLE_EQ(f.pixels(), 64.8);
    EXPECT_FALSE(f.position.isWheelRunActive());
}

TEST(SmoothScrollTest, ThreeQuickWheelStepsMakeOneRunEndingAfterTheGlideSettles)
{
    FakeClock clock;
    SmoothFixture f;
    const qint64 t0 = clock.nowMs();
    qint64 settledAt = -1, endedAt = -1;
    QObject::connect(&f.position, &OrvaneScrollPosition::scrollUpdated, [&] {
        // Only the first arrival at the target is recorded, hence the check for -1. Each wheel
        // step moves the target on, so being this close means the glide has caught up with all
        // steps so far.
        if (std::abs(f.pixels() - f.position.wheelTargetPixels()) < 1e-9 && settledAt < 0)
            settledAt = clock.nowMs() - t0;
    });
    QObject::connect(&f.position, &OrvaneScrollPosition::scrollEnded, [&] { endedAt = clock.nowMs() - t0; });
    f.position.pointerScroll(100);
    clock.advance(20);
    f.position.pointerScroll(100);
    clock.advance(20);
    f.position.pointerScroll(100);
    clock.advance(1000);

    // The later steps arrive while the run is active and extend it instead of starting another, so
    // three steps of 52 px end at 156 with one start and one end.
    EXPECT_EQ(f.started.count(), 1);
    EXPECT_EQ(f.ended.count(), 1);
    EXPECT_GT(f.updated.count(), 3);
    EXPECT_DOUBLE_EQ(f.pixels(), 156.0);
    ASSERT_GT(settledAt, 40 + 90); // the glide outlasts the first idle timer
    EXPECT_GT(endedAt, settledAt);
    EXPECT_LE(endedAt, settledAt + 90);
    // With the last event at 40 ms, the timer fires at 130, 220, 310 and so on. A glide settling
    // at 200, say, keeps the run alive at 130 and lets it end at 220.
    EXPECT_EQ((endedAt - 40) % 90, 0); // the idle timer re-arms in 90 ms steps after the last event
}

TEST(SmoothScrollTest, EdgesJumpsAndDrags)
{
    FakeClock clock;
    {
        // Already at the top: an upward step does nothing, not even notify.
        SmoothFixture f;
        f.position.pointerScroll(-100);
        EXPECT_EQ(f.started.count(), 0);
        EXPECT_FALSE(f.position.isWheelRunActive());
    }
    {
        // A frame gap of 200 ms advances as if 50 ms had passed.
        SmoothFixture f;
        f.position.pointerScroll(100);
        // Ticks are given in microseconds. The rate of 22 times the capped 0.05 s gives the
        // exponent 1.1, so about 34.7 px are covered; uncapped, the exponent would be 4.4 and the
        // view would leap to about 51.4.
        f.position.onTick(200'000);
        EXPECT_NEAR(f.pixels(), 52.0 * (1 - std::exp(-1.1)), 1e-9);
    }
    {
        // jumpTo stops the glide where it is, without applying the target.
        SmoothFixture f;
        f.position.pointerScroll(100);
        clock.advance(32);
        f.position.jumpTo(300);
        EXPECT_DOUBLE_EQ(f.pixels(), 300.0);
        EXPECT_FALSE(f.position.isWheelRunActive());
        EXPECT_EQ(f.ended.count(), 2); // the run's end, then the jump's own
        // Time goes on after the jump to show that no leftover frame of the glide pulls the pixels
        // back towards 52.
        clock.advance(500);
        EXPECT_DOUBLE_EQ(f.pixels(), 300.0);
    }
    {
        // A drag first lands the glide on its target.
        SmoothFixture f;
        f.position.pointerScroll(100);
        clock.advance(16);
        f.position.drag();
        EXPECT_DOUBLE_EQ(f.pixels(), 52.0);
        EXPECT_EQ(f.position.activity(), OrvaneScrollPosition::Activity::Drag);
    }
    {
        // Content shrinking during a glide: the target is re-clamped.
        SmoothFixture f(200);
        f.position.pointerScroll(100);
        f.position.pointerScroll(100);
        f.position.pointerScroll(100);
        // Steps add up on the target, not on the pixels, which have not moved yet: 3 * 52 = 156,
        // still within 200. The shrink comes afterwards, so only re-clamping can bring the glide
        // to rest at 120.
        EXPECT_DOUBLE_EQ(f.position.wheelTargetPixels(), 156.0);
        f.position.applyContentDimensions(0, 120);
        clock.advance(1000);
        EXPECT_DOUBLE_EQ(f.pixels(), 120.0);
    }
}

TEST(SmoothScrollTest, FlingsAreCappedAndStopAtTheEnd)
{
    FakeClock clock;
    SmoothFixture f(5000);
    const OrvaneDesktopSmoothScrollPhysics physics;
    // forcePixels sets the offset without clamping, which the 5100 case further down depends on.
    f.position.forcePixels(500);
    auto fling = physics.createBallisticSimulation(f.position, 5000);
    ASSERT_NE(fling, nullptr);
    EXPECT_DOUBLE_EQ(fling->dx(0), 2600.0);
    // Speed falls to 3.4% of its value each second, from 2600 to 88.4 px/s after the first.
    EXPECT_NEAR(fling->dx(1.0), 2600.0 * 0.034, 1e-9);
    EXPECT_LE(fling->x(100), 5000.0);
    EXPECT_EQ(physics.createBallisticSimulation(f.position, 5), nullptr); // below the tolerance

    // At the end, a push outwards has nowhere to go and yields no simulation, while a push back
    // into the content does.
    f.position.forcePixels(5000);
    EXPECT_EQ(physics.createBallisticSimulation(f.position, 800), nullptr);
    EXPECT_NE(physics.createBallisticSimulation(f.position, -800), nullptr);

    f.position.forcePixels(5100); // out of range: springs back to the end
    auto spring = physics.createBallisticSimulation(f.position, 0);
    ASSERT_NE(spring, nullptr);
    EXPECT_NEAR(spring->x(5), 5000.0, 1.0);

    f.position.forcePixels(500);
    f.position.goBallistic(5000);
    // Slowing from 2600 to 20 px/s takes ln(130) / 3.38, about 1.4 s, so 3 s is enough to reach
    // Idle.
    clock.advance(3000);
    EXPECT_EQ(f.position.activity(), OrvaneScrollPosition::Activity::Idle);
    // The fling stops once slower than the tolerance (20 px/s), under 6 px short.
    const double full = 500 + 2600 / -std::log(0.034);
    // Left to run forever, the fling would cover 2600 / 3.38, about 769 px, and approach 1269.
    // Stopping at 20 px/s leaves 20 / 3.38, about 5.9 px, untravelled, hence the bound of 6.
    EXPECT_GT(f.pixels(), full - 6.0);
    EXPECT_LT(f.pixels(), full);
}

TEST(ScrollControllerTest, SafeScrollbarAndSinglePositionGetters)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    OrvaneScrollController controller;
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setMinimumHeight(50);
    area->setWidget(content);
    auto *scrollable = new OrvaneScrollable(area, &controller);
    QWidget *decorated = OrvaneScrollBehavior().buildScrollbar(area, &controller, Qt::Vertical);
    layout->addWidget(decorated);
    window.resize(300, 200);
    window.show();
    // Processing events lays out the widgets; the pump then runs the queued after-frame work,
    // which can see the finished sizes.
    test::processEvents();
    AfterFrame::pump();
    auto *safe = area->findChild<SafeScrollbar *>();
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(OrvaneScrollControllerX::laidOutPositionOrNull(&controller), scrollable->position());
    EXPECT_FALSE(safe->canPaint());
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QSignalSpy switched(safe, &SafeScrollbar::canPaintChanged);
    content->setMinimumHeight(800);
    test::processEvents();
    AfterFrame::pump();
    // Counting the signal also catches a scrollbar that flickers on and off while the layout
    // settles.
    EXPECT_EQ(switched.count(), 1);
    EXPECT_TRUE(safe->canPaint());
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // A second scrollable on the same controller: no single position.
    auto *other = new QScrollArea;
    other->setWidget(new QWidget);
    layout->addWidget(other);
    OrvaneScrollable second(other, &controller);
    EXPECT_EQ(OrvaneScrollControllerX::singlePositionOrNull(&controller), nullptr);
    EXPECT_EQ(OrvaneScrollControllerX::laidOutPositionOrNull(&controller), nullptr);
    // With two positions attached there is no single one for the bar to show, so it stops painting
    // once the after-frame work has run.
    AfterFrame::pump();
    EXPECT_FALSE(safe->canPaint());
}

TEST(ScrollEdgeFadeTest, FadeStopsAndFlags)
{
    const auto fifty = OrvaneScrollEdgeFade::gradientStops(true, true, 50, 36);
    ASSERT_EQ(fifty.size(), 4);
    // 36 of 50 px would be 0.72, so the fade is capped at 0.4 from each side, which keeps the two
    // from crossing.
    EXPECT_DOUBLE_EQ(fifty[1].first, 0.4);
    EXPECT_DOUBLE_EQ(fifty[2].first, 0.6);
    EXPECT_EQ(fifty[0].second.rgba(), 0x00FFFFFFu);
    EXPECT_EQ(fifty[1].second.rgba(), 0xFFFFFFFFu);

    const auto tall = OrvaneScrollEdgeFade::gradientStops(true, true, 3000, 36);
    // 36 / 3000 is 0.012, raised to the floor of 0.02. The 400 px case below needs no limit: 36 /
    // 400 = 0.09 puts the end fade at 0.91, and without a start fade there is one stop fewer.
    EXPECT_DOUBLE_EQ(tall[1].first, 0.02);
    EXPECT_DOUBLE_EQ(tall[2].first, 0.98);
    const auto endOnly = OrvaneScrollEdgeFade::gradientStops(false, true, 400, 36);
    ASSERT_EQ(endOnly.size(), 3);
    EXPECT_DOUBLE_EQ(endOnly[1].first, 0.91);
    EXPECT_EQ(endOnly[2].second.rgba(), 0x00FFFFFFu);
    EXPECT_TRUE(OrvaneScrollEdgeFade::gradientStops(false, false, 400, 36).isEmpty());
    EXPECT_TRUE(OrvaneScrollEdgeFade::gradientStops(true, true, 0, 36).isEmpty());

    OrvaneScrollController controller;
    OrvaneScrollEdgeFade fade(new QWidget, &controller);
    OrvaneScrollPosition position(nullptr, Qt::Vertical);
    controller.attach(&position);
    struct Case {
        double max, pixels;
        bool start, end;
    };
    // Half a pixel or less from an edge counts as being there: at 899.6 of 900 the end fade is
    // off, and at 0.4 the start fade is.
    const Case cases[] = {{0, 0, false, false},   {0.5, 0, false, false}, {900, 0, false, true},
                          {900, 400, true, true}, {900, 899.6, true, false}, {900, 0.4, false, true}};
    for (const Case &c : cases) {
        position.applyContentDimensions(0, c.max);
        position.forcePixels(c.pixels);
        EXPECT_EQ(fade.showStartFade(), c.start) << c.max << " " << c.pixels;
        EXPECT_EQ(fade.showEndFade(), c.end) << c.max << " " << c.pixels;
    }
    // A horizontal position does not move a vertical fade.
    OrvaneScrollPosition sideways(nullptr, Qt::Horizontal);
    sideways.applyContentDimensions(0, 500);
    sideways.forcePixels(200);
    fade.applyMetrics(sideways);
    // The last case left the start fade off, so a horizontal offset of 200 leaking in would turn
    // it on.
    EXPECT_FALSE(fade.showStartFade());
}

TEST(ScrollEdgeFadeTest, NewContentPullsThePositionBackAndHintFollows)
{
    FakeClock clock;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    for (int i = 0; i < 24; ++i)
        columnLayout->addWidget(new QLabel(QStringLiteral("Row %1 of the form").arg(i + 1)));
    auto *hint = new OrvaneScrollableOverflowHint(column, QStringLiteral("Scroll for Web and other stacks"),
                                                  withAlphaColor(0xFF242736, 0.45), 1);
    layout->addWidget(hint);
    window.resize(320, 240);
    window.show();
    test::processEvents();
    AfterFrame::pump();
    EXPECT_TRUE(hint->showHint());
    // The flag is already set while the opacity still follows over fadeMs; the extra 20 ms carries
    // the clock past the end of the fade.
    clock.advance(OrvaneScrollableOverflowHint::fadeMs + 20);
    EXPECT_DOUBLE_EQ(hint->hintOpacity(), 1.0);
    EXPECT_TRUE(hint->hintBar()->testAttribute(Qt::WA_TransparentForMouseEvents));
    renderIfAsked(&window, QStringLiteral("scroll_overflow_hint"));

    OrvaneScrollPosition *p = OrvaneScrollControllerX::laidOutPositionOrNull(hint->scrollController());
    ASSERT_NE(p, nullptr);
    p->jumpTo(*p->maxScrollExtent());
    EXPECT_FALSE(hint->showHint());
    clock.advance(OrvaneScrollableOverflowHint::fadeMs + 20);
    EXPECT_DOUBLE_EQ(hint->hintOpacity(), 0.0);

    // New content that is shorter: the position is pulled into range.
    p->jumpTo(*p->maxScrollExtent());
    // Hidden rows stay in the layout, so the indices hold during the loop. Eight of the 24 rows
    // remain visible, which leaves the old offset too large.
    for (int i = 0; i < 16; ++i)
        columnLayout->itemAt(i)->widget()->hide();
    // Hiding a row only posts a layout request, which has to be processed before the smaller
    // extent is known.
    test::processEvents();
    hint->setContentKey(2);
    test::processEvents();
    AfterFrame::pump();
    EXPECT_LE(*p->pixels(), *p->maxScrollExtent());
    // The scroll bar holds whole pixels and the position a double, so the two are compared after
    // rounding.
    EXPECT_EQ(hint->scrollArea()->verticalScrollBar()->value(), int(std::lround(*p->pixels())));
}
