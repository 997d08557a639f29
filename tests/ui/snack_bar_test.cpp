#include "app/ai/composer/orvane_composer_notice_helper.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ui/ui_test_helpers.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using namespace orvane::test;

namespace {

struct MessengerWindow {
    QLabel *page = new QLabel(QStringLiteral("Page"));
    OrvaneScaffoldMessenger messenger{page};
    QSignalSpy shown{&messenger, &OrvaneScaffoldMessenger::snackBarShown};
    QSignalSpy hidden{&messenger, &OrvaneScaffoldMessenger::snackBarHidden};
    MessengerWindow()
    {
        messenger.resize(600, 400);
        messenger.show();
    }
    QString currentKey() const { return messenger.current() ? messenger.current()->key : QStringLiteral("<none>"); }
    int barHeight() const { return messenger.snackBarWidget()->height(); }
};

// A sentence repeated until it needs many lines at any snack-bar width.
QString longText()
{
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("The preview build stopped because the workspace ran out of memory.");
    return words.join(QLatin1Char(' '));
}

} // namespace

TEST(SnackBarTransitionTest, FloatingBarIsRevealedFromItsBottomAndFadesInTheMiddleFifths)
{
    FakeClock clock;
    MessengerWindow w;
    w.messenger.showSnackBar({.key = QStringLiteral("saved"), .content = QStringLiteral("Saved.")});
    const int h = w.barHeight();
    const int bottom = 400 - 10; // the default floating margin
    struct Step {
        qint64 atMs;
        double revealed; // of the bar's height, growing from its bottom edge
        double opacity;
    };
    // Entrance, sampled on frames (every 16 ms): the box grows on
    // ease-in-out-quart; the fade runs from 40 % to 60 % of the 250 ms on
    // ease-in-circ.
    const Step entrance[] = {{0, 0.0, 0.0}, {96, 0.1862, 0.0}, {128, 0.6431, 0.1500}, {160, -1, 1.0}, {250, 1.0, 1.0}};
    qint64 now = 0;
    for (const Step &s : entrance) {
        clock.advance(s.atMs - now);
        now = s.atMs;
        SCOPED_TRACE(s.atMs);
        const QRect seen = w.messenger.snackBarVisibleRect();
        EXPECT_EQ(seen.bottom() + 1, bottom);
        if (s.revealed >= 0) {
            EXPECT_NEAR(seen.height(), h * s.revealed, 1.0);
        }
        EXPECT_NEAR(w.messenger.snackBarOpacity(), s.opacity, 0.002);
        // The bar keeps its place; only more of it comes into sight.
        EXPECT_EQ(w.messenger.snackBarWidget()->mapTo(&w.messenger, QPoint(0, 0)).y(), bottom - h);
    }
    renderIfAsked(&w.messenger, QStringLiteral("snack_bar_floating"));

    // Exit inside the 5 s: it starts at 4750 ms at full height and fades
    // between 60 % and 40 % of the way back.
    const Step exit[] = {{4846, 1.0, 1.0}, {4878, 1.0, 0.0924}, {4910, 1.0, 0.0}, {4999, 1.0, 0.0}};
    for (const Step &s : exit) {
        clock.advance(s.atMs - now);
        now = s.atMs;
        SCOPED_TRACE(s.atMs);
        EXPECT_TRUE(w.messenger.isSnackBarLeaving());
        EXPECT_EQ(w.messenger.snackBarVisibleRect().height(), h);
        EXPECT_NEAR(w.messenger.snackBarOpacity(), s.opacity, 0.002);
        EXPECT_EQ(w.currentKey(), QStringLiteral("saved"));
    }
    clock.advance(1);
    EXPECT_FALSE(w.messenger.current().has_value());
    EXPECT_EQ(w.hidden.count(), 1);
}

TEST(SnackBarTransitionTest, FixedBarRisesFromTheBottomEdgeAndSinksBack)
{
    FakeClock clock;
    MessengerWindow w;
    w.messenger.showSnackBar({.key = QStringLiteral("offline"), .content = QStringLiteral("You are offline."),
                              .behavior = SnackBarBehavior::Fixed});
    const int h = w.barHeight();
    auto barTop = [&] { return w.messenger.snackBarWidget()->mapTo(&w.messenger, QPoint(0, 0)).y(); };
    EXPECT_EQ(w.messenger.snackBarWidget()->width(), 600);
    EXPECT_EQ(barTop(), 400); // just below the edge
    clock.advance(128); // the eighth frame
    EXPECT_NEAR(barTop(), 400 - h * 0.7903, 1.0); // fast-out-slow-in
    EXPECT_DOUBLE_EQ(w.messenger.snackBarOpacity(), 1.0);
    clock.advance(122);
    EXPECT_EQ(barTop(), 400 - h);
    clock.advance(4750 - 250 + 128);
    EXPECT_NEAR(barTop(), 400 - h * 0.7600, 1.0); // the same curve back down
    clock.advance(122);
    EXPECT_FALSE(w.messenger.current().has_value());
}

TEST(SnackBarTransitionTest, HideCurrentSendsTheBarOutAndTheNextQueuedOneComesIn)
{
    FakeClock clock;
    MessengerWindow w;
    w.messenger.hideCurrentSnackBar(); // nothing showing: nothing happens
    w.messenger.showSnackBar({.key = QStringLiteral("a"), .content = QStringLiteral("Copied.")});
    w.messenger.showSnackBar({.key = QStringLiteral("b"), .content = QStringLiteral("Saved.")});
    clock.advance(1000);
    w.messenger.hideCurrentSnackBar();
    w.messenger.hideCurrentSnackBar(); // already leaving
    EXPECT_TRUE(w.messenger.isSnackBarLeaving());
    clock.advance(249);
    EXPECT_EQ(w.currentKey(), QStringLiteral("a"));
    clock.advance(1);
    EXPECT_EQ(w.currentKey(), QStringLiteral("b"));
    EXPECT_FALSE(w.messenger.isSnackBarLeaving());
    EXPECT_DOUBLE_EQ(w.messenger.snackBarTransition(), 0.0); // b starts its own entrance
    EXPECT_EQ(w.messenger.queued(), 0);

    // Hidden half-way into its entrance, b goes back from there in 125 ms.
    clock.advance(125);
    w.messenger.hideCurrentSnackBar();
    clock.advance(124);
    EXPECT_EQ(w.currentKey(), QStringLiteral("b"));
    clock.advance(1);
    EXPECT_FALSE(w.messenger.current().has_value());
    EXPECT_EQ(w.shown.count(), 2);
    EXPECT_EQ(w.hidden.count(), 2);
    EXPECT_EQ(w.hidden[0][0].toString(), QStringLiteral("a"));
    EXPECT_EQ(w.hidden[1][0].toString(), QStringLiteral("b"));
}

TEST(SnackBarTransitionTest, ComposerNoticeReplacesTheCurrentBarAndKeepsToThreeLines)
{
    FakeClock clock;
    MessengerWindow w;
    // A plain request wraps onto as many lines as its text needs.
    w.messenger.showSnackBar({.key = QStringLiteral("long"), .content = longText()});
    clock.advance(OrvaneScaffoldMessenger::transitionMs);
    OrvaneParagraph *text = w.messenger.snackBarText();
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->shownLineCount(), 3);
    EXPECT_FALSE(text->isElided());

    // The composer's notice does not queue behind it: the long bar leaves at
    // once and the notice follows 250 ms later.
    OrvaneComposerNoticeHelper::showSnackBar(w.page, longText());
    EXPECT_TRUE(w.messenger.isSnackBarLeaving());
    EXPECT_EQ(w.messenger.queued(), 1);
    clock.advance(OrvaneScaffoldMessenger::transitionMs);
    ASSERT_TRUE(w.messenger.current().has_value());
    EXPECT_EQ(w.messenger.current()->contentMaxLines, 3);
    text = w.messenger.snackBarText();
    EXPECT_EQ(text->shownLineCount(), 3);
    EXPECT_TRUE(text->isElided());
    const QStringList lines = text->shownLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(QChar(0x2026)));
    EXPECT_TRUE(longText().startsWith(lines[0] + QLatin1Char(' ') + lines[1]));
    // Three lines and the padding, at the bar's width inside the 8 px margins.
    EXPECT_EQ(w.messenger.snackBarWidget()->width(), 600 - 16);
    EXPECT_EQ(w.barHeight(), int(std::ceil(3 * text->lineBoxHeight())) + 28);
    clock.advance(OrvaneScaffoldMessenger::transitionMs); // its own entrance
    EXPECT_EQ(w.messenger.snackBarVisibleRect(), QRect(8, 400 - 8 - w.barHeight(), 584, w.barHeight()));
    renderIfAsked(&w.messenger, QStringLiteral("snack_bar_three_lines"));

    // Forced line breaks count too; the third line still ends in an ellipsis.
    OrvaneComposerNoticeHelper::showSnackBar(w.page, QStringLiteral("one\ntwo\nthree\nfour"));
    clock.advance(2 * OrvaneScaffoldMessenger::transitionMs);
    EXPECT_EQ(w.messenger.snackBarText()->shownLines(),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") + QChar(0x2026)}));
}
