/*
 * Follows dialogs and popups through their entrance and exit, step by step on a fake clock. Each
 * transition test opens a route, moves the clock to chosen moments and reads the progress there,
 * both as computed and as set on the widget's opacity effect. Closing has two stages: the answer
 * arrives and input returns at once, while the layer stays until the fade-out is over. Because
 * nothing moves unless clock.advance() is called, the last millisecond before removal can be
 * checked on its own.
 */
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_curves.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_paragraph.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ui/ui_test_helpers.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// 115 of 255, the alpha of the finished barrier colour 0x731A1A26; partial values are fractions of
// it.
constexpr int barrierAlpha = 0x73;

// Null when the widget has no effect or one of another kind, which the tests read as "not fading".
QGraphicsOpacityEffect *fadeOf(const QWidget *w)
{
    return qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
}

// Queued work and deferred deletes run.
void settle()
{
    processEvents();
    // Handling events alone need not carry out deleteLater(), which Qt ties to the event loop, so
    // the deletions are sent by type. They come second because the queued work may itself ask for
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(CurvesTest, StandardCurvesMatchTheirBeziers)
{
    // Reference values solved independently from the four control points.
    struct Case {
        const char *name;
        OrvaneCurve curve;
        double t, expected;
    };
    const Case cases[] = {
        {"easeOut", &OrvaneCurves::easeOut, 0.5, 0.6846},
        {"ease", &OrvaneCurves::ease, 0.5, 0.8024},
        {"fastOutSlowIn", &OrvaneCurves::fastOutSlowIn, 0.5, 0.7756},
        {"easeInOutQuart", &OrvaneCurves::easeInOutQuart, 0.4, 0.2167},
        {"easeInCirc", &OrvaneCurves::easeInCirc, 0.5, 0.1187},
        {"linear", &OrvaneCurves::linear, 0.3, 0.3},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(c.curve(c.t), c.expected, 0.002) << c.name;
        // The ends must be exact and not merely close, since a finished transition is expected to
        // be exactly at 0 or 1.
        EXPECT_EQ(c.curve(0.0), 0.0) << c.name;
        EXPECT_EQ(c.curve(1.0), 1.0) << c.name;
    }
    // Progress is 0 before the interval and 1 after it, and runs evenly in between: (0.5 − 0.4) /
    // (0.6 − 0.4) = 0.5. A curve, if given, is applied to that rescaled value, which is why the
    // last check meets the easeInCirc row of the table.
    EXPECT_EQ(OrvaneCurves::interval(0.39, 0.4, 0.6), 0.0);
    EXPECT_DOUBLE_EQ(OrvaneCurves::interval(0.5, 0.4, 0.6), 0.5);
    EXPECT_EQ(OrvaneCurves::interval(0.61, 0.4, 0.6), 1.0);
    EXPECT_NEAR(OrvaneCurves::interval(0.5, 0.4, 0.6, &OrvaneCurves::easeInCirc), 0.1187, 0.002);
}

TEST(DialogTransitionTest, FadesInOverItsRouteAndIsRemovedOnlyWhenTheFadeOutEnds)
{
    // Created before the window, so the clock is in place when the first route starts and outlives
    // the widgets.
    FakeClock clock;
    QWidget window;
    window.resize(800, 600);
    auto *behind = new QPushButton(QStringLiteral("Behind"), &window);
    behind->setGeometry(10, 10, 120, 32);
    QSignalSpy behindClicks(behind, &QPushButton::clicked);
    showAndActivate(&window);

    auto answer = observe(showOrvaneConfirmDialog(&window, QStringLiteral("Discard changes?"),
                                                  QStringLiteral("Your edits will be lost."), QStringLiteral("Discard")));
    // A QPointer turns null when the route is deleted, which is how the removal is noticed below.
    QPointer<OrvaneModalRoute> route = OrvaneModalRoutes::instance().topFor(&window);
    ASSERT_NE(route, nullptr);
    auto *dialog = route->findChild<OrvaneConfirmDialog *>();
    ASSERT_NE(dialog, nullptr);

    // Start, middle and end of the 150 ms entrance: content on ease-out,
    // barrier on ease.
    ASSERT_NE(fadeOf(dialog), nullptr);
    // The opacity is already 0 before any time passes; otherwise the dialog would flash up at full
    // strength first.
    EXPECT_DOUBLE_EQ(fadeOf(dialog)->opacity(), 0.0);
    EXPECT_EQ(route->currentBarrierColor().alpha(), 0);
    // 75 of 150 ms is progress 0.5. The content is then at 0.6846, and the barrier alpha at 115 ×
    // 0.8024, about 92, give or take 1 for rounding.
    clock.advance(75);
    EXPECT_DOUBLE_EQ(route->transitionValue(), 0.5);
    EXPECT_NEAR(route->contentOpacity(), 0.6846, 0.002);
    EXPECT_NEAR(route->currentBarrierColor().alpha(), barrierAlpha * 0.8024, 1.0);
    // Only the alpha of the barrier fades; its colour is right from the start.
    EXPECT_EQ(route->currentBarrierColor().rgb(), QColor::fromRgba(0x731A1A26).rgb());
    clock.advance(5); // the fifth frame: what is painted follows the clock
    EXPECT_DOUBLE_EQ(fadeOf(dialog)->opacity(), route->contentOpacity());
    renderIfAsked(&window, QStringLiteral("dialog_entrance_half"));
    // 75 + 5 + 70 = 150 ms, exactly the end of the entrance.
    clock.advance(70);
    EXPECT_DOUBLE_EQ(route->contentOpacity(), 1.0);
    EXPECT_FALSE(route->isTransitioning());
    EXPECT_EQ(dialog->graphicsEffect(), nullptr); // no off-screen pass once it is in
    EXPECT_EQ(route->currentBarrierColor().rgba(), 0x731A1A26u);

    // Closing answers at once and hands input back, but the picture fades
    // for another 150 ms before the layer goes.
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    processEvents();
    ASSERT_TRUE(answer->done);
    EXPECT_TRUE(*answer->value);
    // A closing route no longer counts as the top one, though the object still exists and is
    // visible.
    EXPECT_EQ(OrvaneModalRoutes::instance().topFor(&window), nullptr);
    ASSERT_TRUE(route);
    EXPECT_TRUE(route->isVisible());
    // A real click finds the window's own button through the fading layer.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, behind->geometry().center());
    EXPECT_EQ(behindClicks.count(), 1);
    clock.advance(75);
    // Half-way out, progress is back at 0.5 and gives the same opacity as half-way in. The painted
    // value is renewed frame by frame and lags a little, so below it is a bit higher.
    EXPECT_NEAR(route->contentOpacity(), 0.6846, 0.002);
    ASSERT_NE(fadeOf(dialog), nullptr);
    EXPECT_GT(fadeOf(dialog)->opacity(), 0.6846);
    EXPECT_LT(fadeOf(dialog)->opacity(), 1.0);
    // 149 ms after closing the layer must still be there. settle() comes first, so a deletion
    // already waiting would show up here.
    clock.advance(74);
    settle();
    ASSERT_TRUE(route);
    EXPECT_TRUE(route->isVisible());
    clock.advance(1);
    settle();
    EXPECT_FALSE(route);

    // Closed during its entrance, a dialog goes back from where it stands:
    // 60 ms in, it is gone 60 ms later.
    auto early = observe(showOrvaneConfirmDialog(&window, QStringLiteral("Stop?"), QStringLiteral("The run stops."),
                                                 QStringLiteral("Stop")));
    route = OrvaneModalRoutes::instance().topFor(&window);
    ASSERT_NE(route, nullptr);
    clock.advance(60);
    QTest::keyClick(route->findChild<OrvaneConfirmDialog *>(), Qt::Key_Escape);
    processEvents();
    ASSERT_TRUE(early->done);
    EXPECT_FALSE(*early->value);
    // 60 / 150 = 0.4. The exit starts from that value and not from 1, so it too lasts 60 ms: still
    // present after 59, gone after one more.
    EXPECT_NEAR(route->transitionValue(), 0.4, 1e-9);
    clock.advance(59);
    settle();
    ASSERT_TRUE(route);
    clock.advance(1);
    settle();
    EXPECT_FALSE(route);
}

TEST(DialogTransitionTest, ConfirmMessageLinesAreOneAndAHalfTimesTheSize)
{
    FakeClock clock;
    QWidget window;
    window.resize(800, 1000);
    showAndActivate(&window);
    const QString longMessage = QStringLiteral("Deleting the project removes its files, its chats and its cloud "
                                               "workspace. Collaborators lose access at once. This cannot be undone.");
    for (OrvaneDialogTone tone : {OrvaneDialogTone::neutral, OrvaneDialogTone::warning}) {
        auto answer = observe(showOrvaneConfirmDialog(&window, QStringLiteral("Delete project?"), longMessage,
                                                      QStringLiteral("Delete"), {.tone = tone}));
        // Plays the whole entrance, so the text is measured with the dialog at rest.
        clock.advance(OrvaneModalRoute::dialogTransitionMs);
        processEvents();
        auto *dialog = OrvaneModalRoutes::instance().topFor(&window)->findChild<OrvaneConfirmDialog *>();
        ASSERT_NE(dialog, nullptr);
        OrvaneParagraph *message = dialog->message();
        ASSERT_NE(message, nullptr);
        // Size 13 of a 1000 px window is 15 px; its lines are 22.5 px apart.
        EXPECT_DOUBLE_EQ(message->style().size, 15.0);
        EXPECT_DOUBLE_EQ(message->lineBoxHeight(), 22.5);
        ASSERT_GE(message->shownLineCount(), 2) << int(tone);
        // The height is rounded up to whole pixels so the last line is not cut: three lines need
        // 67.5 and get 68.
        EXPECT_EQ(message->height(), int(std::ceil(message->shownLineCount() * 22.5))) << int(tone);
        // Joining the lines with spaces must give back the message, so wrapping loses and adds
        // nothing.
        EXPECT_EQ(message->shownLines().join(QLatin1Char(' ')), longMessage);
        renderIfAsked(&window, tone == OrvaneDialogTone::warning ? QStringLiteral("dialog_message_warning")
                                                                 : QStringLiteral("dialog_message_neutral"));
        // The text follows the window height while the dialog is open.
        window.resize(800, 600);
        processEvents();
        // Both values scale with the height: 15 × 600 / 1000 = 9 and 22.5 × 0.6 = 13.5, which
        // keeps the ratio of 1.5.
        EXPECT_DOUBLE_EQ(message->style().size, 9.0);
        EXPECT_DOUBLE_EQ(message->lineBoxHeight(), 13.5);
        // Back to the height that the sizes at the top of the loop assume, ready for the second
        // tone.
        window.resize(800, 1000);
        processEvents();
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Lets the exit finish before the next dialog opens on the same window.
        clock.advance(OrvaneModalRoute::dialogTransitionMs);
        ASSERT_TRUE(answer->done);
    }
}

TEST(PopupTransitionTest, FadesLinearlyOverTwoHundredMilliseconds)
{
    FakeClock clock;
    QWidget window;
    window.resize(800, 600);
    auto *anchor = new QLabel(QStringLiteral("Model"), &window);
    anchor->setGeometry(40, 100, 100, 30);
    showAndActivate(&window);
    auto result = observe(AnchoredPopupHelper::show(
        [](OrvaneModalRoute *) {
            auto *panel = new QLabel(QStringLiteral("Popup"));
            panel->setMinimumHeight(160);
            return panel;
        },
        anchor, 320, 260));
    QPointer<OrvaneModalRoute> route = OrvaneModalRoutes::instance().topFor(&window);
    ASSERT_NE(route, nullptr);
    QWidget *panel = route->content();
    struct Step {
        qint64 advanceMs;
        double opacity;
        double barrier; // of the full barrier alpha
    };
    // 0, 112 (the seventh frame) and 200 ms.
    const Step entrance[] = {{0, 0.0, 0.0}, {112, 0.56, 0.8558}, {88, 1.0, 1.0}};
    for (const Step &s : entrance) {
        clock.advance(s.advanceMs);
        EXPECT_NEAR(route->contentOpacity(), s.opacity, 1e-9) << s.advanceMs;
        EXPECT_NEAR(route->currentBarrierColor().alpha(), barrierAlpha * s.barrier, 1.0) << s.advanceMs;
        if (s.opacity < 1.0) {
            // While the panel is still see-through it must carry an effect, and at a whole frame
            // the painted opacity equals the computed one. At full opacity the effect has to be
            // gone.
            ASSERT_NE(fadeOf(panel), nullptr);
            EXPECT_NEAR(fadeOf(panel)->opacity(), s.opacity, 1e-9);
        }
    }
    EXPECT_EQ(panel->graphicsEffect(), nullptr);

    QTest::keyClick(panel, Qt::Key_Escape);
    processEvents();
    ASSERT_TRUE(result->done);
    // Escape does complete the task, but with an empty optional: the popup was closed without a
    // choice.
    EXPECT_FALSE(result->value->has_value());
    clock.advance(100);
    EXPECT_NEAR(route->contentOpacity(), 0.5, 1e-9);
    // 199 of 200 ms: the route is kept for the full length of the fade and goes with the next
    // millisecond.
    clock.advance(99);
    settle();
    EXPECT_TRUE(route);
    clock.advance(1);
    settle();
    EXPECT_FALSE(route);
}
