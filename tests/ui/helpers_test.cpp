/*
 * Exercises the shared UI helpers: guards that stop an action from running twice, anchored popups,
 * list and text helpers, and the snack bar queue. Asynchronous calls go through observe(), whose
 * result exposes done, value and error, so a test can inspect a coroutine while it is still
 * suspended. Tests that depend on delays move a FakeClock forward by hand, whereas the popup test
 * pumps events until its result arrives.
 */
#include "app/core/guarded_zone.h"
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/async_action_guard.h"
#include "app/ui/guarded_buttons.h"
#include "app/ui/list_reorder_helper.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_user_copy.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ui/ui_test_helpers.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(ActionGuardTest, TwoQuickPressesRunTheActionOnce)
{
    // Declared before the button so that it is destroyed after it, as locals are destroyed in
    // reverse order.
    FakeClock clock;
    int runs = 0;
    GuardedElevatedButton button(
        [&]() -> QCoro::Task<void> {
            ++runs;
            // Keeps the action suspended, so the second click arrives while the first run is still
            // in progress.
            co_await Clock::delay(1000);
        },
        QStringLiteral("Save"));
    button.resize(120, 40);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(button.guard().isBusy());
    clock.advance(1000);
    EXPECT_FALSE(button.guard().isBusy());
    // A click after the release must run the action again, which shows that the guard blocks
    // overlapping runs and not later ones.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    clock.advance(1000);
    EXPECT_FALSE(button.guard().isBusy());

    // A button without an action is disabled from the start.
    GuardedOutlinedButton none(nullptr, QStringLiteral("Nothing"));
    EXPECT_FALSE(none.isEnabled());
}

TEST(ActionGuardTest, BusyGuardRefusesAndFailuresRelease)
{
    FakeClock clock;
    AsyncActionGuard guard;
    int calls = 0;
    auto slow = observe(guard.run<int>([&]() -> QCoro::Task<int> {
        ++calls;
        co_await Clock::delay(100);
        co_return 42;
    }));
    // This body would raise calls to 2 if it were started; the count of 1 checked below proves
    // that a refused action is never entered.
    auto refused = observe(guard.run<int>([&]() -> QCoro::Task<int> {
        ++calls;
        co_return 7;
    }));
    EXPECT_TRUE(refused->done);
    // There are two layers here: the observed value exists because run() completed, and the
    // optional inside it is empty because the guard refused.
    EXPECT_FALSE(refused->value->has_value());
    clock.advance(100);
    ASSERT_TRUE(slow->done);
    EXPECT_EQ(slow->value->value(), 42);
    EXPECT_EQ(calls, 1);

    auto failing = observe(guard.run(std::function<QCoro::Task<void>()>([]() -> QCoro::Task<void> {
        co_await Clock::delay(10);
        throw std::runtime_error("disk full");
    })));
    // Resumes the coroutine, which then throws. The exception must reach the caller and the guard
    // must still be released, or every later action would be refused.
    clock.advance(10);
    ASSERT_TRUE(failing->done);
    EXPECT_TRUE(failing->error);
    EXPECT_FALSE(guard.isBusy());

    // A second native file dialog while one is open gets no value at once.
    auto first = observe(GlobalActionGuards::filePicker().run<QStringList>([]() -> QCoro::Task<QStringList> {
        co_await Clock::delay(500);
        co_return QStringList{QStringLiteral("a.png")};
    }));
    auto second = observe(GlobalActionGuards::filePicker().run<QStringList>([]() -> QCoro::Task<QStringList> {
        co_return QStringList{QStringLiteral("b.png")};
    }));
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(second->value->has_value());
    clock.advance(500);
    // The refused request leaves the first one alone, which still delivers its own file.
    EXPECT_EQ(first->value->value(), QStringList{QStringLiteral("a.png")});
}

TEST(AnchoredPopupTest, PlacementNumbers)
{
    struct Case {
        QRectF anchor;
        bool preferAbove;
        double maxHeight;
        bool above;
        double left, height;
    };
    const QSizeF window(1000, 800);
    // Free space is measured after an 8-pixel gap, and the height loses another 8 at the window
    // edge. In the second row there are 800 - 730 - 8 = 62 pixels below and 700 - 8 = 692 above,
    // so the popup opens above with 692 - 8 = 684. A preferred side is not simply the larger one:
    // the fifth row stays above with 292 although 462 are free below, while the third gives up its
    // 92.
    const Case cases[] = {
        {QRectF(100, 700, 80, 30), false, 520, true, 100, 520},  // 62 below: opens above
        {QRectF(100, 700, 80, 30), false, 900, true, 100, 684},  // bound by the space above
        {QRectF(100, 100, 80, 30), true, 900, false, 100, 654},  // 92 above, 662 below
        {QRectF(100, 100, 80, 30), true, 320, false, 100, 320},
        {QRectF(950, 300, 40, 30), true, 320, true, 1000 - 300 - 8, 284}, // pulled in from the right edge
        {QRectF(2, 400, 40, 30), true, 500, true, 8, 384},
    };
    for (const Case &c : cases) {
        const AnchoredPopupPlacement p = AnchoredPopupHelper::place(c.anchor, window, c.maxHeight, 300, c.preferAbove, 8);
        EXPECT_EQ(p.above, c.above) << c.anchor.y();
        EXPECT_DOUBLE_EQ(p.left, c.left) << c.anchor.x();
        EXPECT_DOUBLE_EQ(p.maxHeight, c.height) << c.anchor.y() << " " << c.maxHeight;
    }
    EXPECT_DOUBLE_EQ(AnchoredPopupHelper::place(QRectF(100, 700, 80, 30), window, 520, 300, false, 8).spaceBelow, 62);
    // A window narrower than the popup: the left edge stays at 8.
    EXPECT_DOUBLE_EQ(AnchoredPopupHelper::place(QRectF(50, 100, 20, 20), QSizeF(250, 800), 300, 300, true, 8).left, 8);
}

TEST(AnchoredPopupTest, OpensNextToItsAnchorAndBarrierDismisses)
{
    QWidget window;
    window.resize(800, 600);
    auto *anchor = new QLabel(QStringLiteral("Model"), &window);
    // The anchor ends at y = 550 in a window 600 high, which leaves 42 pixels below after the gap
    // and forces the popup above.
    anchor->setGeometry(40, 520, 100, 30);
    showAndActivate(&window);
    auto result = observe(AnchoredPopupHelper::show(
        [](OrvaneModalRoute *) {
            auto *panel = new QLabel(QStringLiteral("Popup"));
            panel->setMinimumHeight(200);
            return panel;
        },
        anchor, 320, 260));
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
    ASSERT_NE(route, nullptr);
    const QRect box = route->content()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge.
    EXPECT_EQ(box.bottom() + 1, 520 - 8); // above the anchor with the gap
    EXPECT_EQ(box.left(), 40);
    EXPECT_EQ(box.width(), 260);
    // The popup spans x from 40 to 299, so this point hits the barrier around it.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(700, 50));
    ASSERT_TRUE(pumpUntil([&] { return result->done; }));
    EXPECT_FALSE(result->value->has_value());

    // The label is never shown, so there is nothing to anchor to and the call completes at once
    // without a popup.
    QLabel hidden;
    auto nothing = observe(AnchoredPopupHelper::show([](OrvaneModalRoute *) { return new QLabel; }, &hidden, 320, 260));
    EXPECT_TRUE(nothing->done);
}

TEST(ListHelpersTest, ReorderDedupeAndSanitize)
{
    QList<QString> list{"a", "b", "c", "d"};
    // The target is the item's index after the move: "a" ends up at position 2, behind "b" and
    // "c".
    EXPECT_TRUE(ListReorderHelper::reorderInPlace(list, 0, 2));
    EXPECT_EQ(list, (QList<QString>{"b", "c", "a", "d"}));
    // Equal, negative and past-the-end indices are refused and leave the list as it was; 4 is
    // already out of range for four items.
    for (auto [from, to] : {std::pair{1, 1}, {-1, 2}, {0, 4}, {4, 0}}) {
        EXPECT_FALSE(ListReorderHelper::reorderInPlace(list, from, to)) << from << "->" << to;
        EXPECT_EQ(list, (QList<QString>{"b", "c", "a", "d"}));
    }
    const QList<QString> items{"a", "b", "a", "c", "b"};
    EXPECT_EQ(ListReorderHelper::dedupePreservingOrder(items), (QList<QString>{"a", "b", "c"}));
    QList<int> numbers{3, 1, 3, 3, 2, 1};
    ListReorderHelper::dedupePreservingOrderInPlace(numbers);
    EXPECT_EQ(numbers, (QList<int>{3, 1, 2}));

    // The longer phrase must be replaced as a whole, since swapping its first word alone would
    // leave "AI AI".
    EXPECT_EQ(OrvaneUserCopy::sanitize(QStringLiteral("Vertex AI quota reached")), QStringLiteral("Orvane AI quota reached"));
    EXPECT_EQ(OrvaneUserCopy::sanitize(QStringLiteral("Firebase AI Logic and Vertex")),
              QStringLiteral("Orvane AI and Orvane AI"));
    EXPECT_EQ(OrvaneUserCopy::sanitize(QStringLiteral("plain text")), QStringLiteral("plain text"));
    // Passing true turns the replacement off.
    EXPECT_EQ(OrvaneUserCopy::sanitize(QStringLiteral("Vertex AI"), true), QStringLiteral("Vertex AI"));
}

TEST(ScaffoldMessengerTest, EverySnackBarShowsForFiveSecondsInTheThemeLook)
{
    FakeClock clock;
    OrvaneScaffoldMessenger messenger(new QLabel(QStringLiteral("Page")));
    messenger.resize(600, 400);
    messenger.show();
    auto *inner = messenger.findChild<QLabel *>();
    EXPECT_EQ(OrvaneScaffoldMessenger::of(inner), &messenger);

    // The requested 4000 ms and red background are both overridden: the checks below expect 5000
    // ms and the theme colour. An action label does not make the bar persistent either.
    messenger.showSnackBar({.key = QStringLiteral("saved"), .content = QStringLiteral("Saved."), .durationMs = 4000,
                            .backgroundColor = QColor(Qt::red), .actionLabel = QStringLiteral("Undo")});
    messenger.showSnackBar({.key = QStringLiteral("fixed"), .content = QStringLiteral("Offline."),
                            .behavior = SnackBarBehavior::Fixed});
    ASSERT_TRUE(messenger.current().has_value());
    EXPECT_EQ(messenger.current()->key, QStringLiteral("saved"));
    EXPECT_EQ(messenger.current()->durationMs, 5000);
    EXPECT_EQ(messenger.current()->behavior, SnackBarBehavior::Floating);
    EXPECT_FALSE(messenger.current()->persistent);
    // The bar on screen is not counted as queued.
    EXPECT_EQ(messenger.queued(), 1);
    renderIfAsked(&messenger, QStringLiteral("snack_bar"));
    const QImage picture = messenger.snackBarWidget()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3).rgba(), 0xFF242736u);

    clock.advance(4999);
    EXPECT_EQ(messenger.current()->key, QStringLiteral("saved"));
    clock.advance(1);
    ASSERT_TRUE(messenger.current().has_value());
    EXPECT_EQ(messenger.current()->key, QStringLiteral("fixed"));
    EXPECT_EQ(messenger.current()->behavior, SnackBarBehavior::Fixed);
    // The second bar gets its own full five seconds, counted from when it appears and not from
    // when it was queued.
    clock.advance(5000);
    EXPECT_FALSE(messenger.current().has_value());
}
