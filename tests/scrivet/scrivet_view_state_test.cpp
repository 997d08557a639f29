/*
 * Drives a shown editor through focus, keys, wheel, mouse and configuration changes, and checks
 * the caret blink, the input connection, the read-only flag and the scrollbars. The first fixture
 * covers the state of the view, the second adds a wheel helper for scrolling. Time is moved by
 * hand with clock.advance, and results that the view publishes after a frame need AfterFrame::pump
 * before they can be read, so the order of advance, pump and expectation matters.
 */
#include "scrivet/input/widget_text_input_connection.h"
#include "scrivet/view/scrivet_scrollbar.h"
#include "tests/scrivet/scrivet_view_harness.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace orvane::test {
namespace {

class ScrivetViewStateTest : public ScrivetViewHarness {};

TEST_F(ScrivetViewStateTest, TypedLineBreakRestartsTheBlinkAndACaretMoveDoesNot)
{
    makeView(QStringLiteral("alpha\nbeta"), 5);
    focusView();
    ASSERT_DOUBLE_EQ(blink(), 1.0);
    // A quarter second is about half of the 500 ms downward sweep, so the value is well below 1.0
    // and a restart can be told from no change.
    clock.advance(250);
    ASSERT_LT(blink(), 0.6);

    QTest::keyClick(view->codeField(), Qt::Key_Return);
    EXPECT_EQ(controller->text(), QStringLiteral("alpha\n\nbeta"));
    EXPECT_DOUBLE_EQ(blink(), 1.0);

    // The fade has to be under way again here, since at 1.0 a restarted blink would look the same
    // as an untouched one. No time passes during the caret move, so the value has to stay exactly
    // as it was.
    clock.advance(250);
    const double beforeMove = blink();
    ASSERT_LT(beforeMove, 0.6);
    controller->setSelection(EditorSelection::collapsed(0));
    EXPECT_DOUBLE_EQ(blink(), beforeMove);
}

TEST_F(ScrivetViewStateTest, BlinkSweepsDownAndBackEvery500Ms)
{
    makeView(QStringLiteral("x"));
    focusView();
    // This is 4 ms short of the low point at 500 ms. The next 500 ms end at 996 ms, just as close
    // to the top of the sweep back.
    clock.advance(496);
    EXPECT_LT(blink(), 0.05);
    clock.advance(500);
    EXPECT_GT(blink(), 0.95);
}

TEST_F(ScrivetViewStateTest, FocusedReadOnlyEditorOpensNoConnectionAndShowsNoCaret)
{
    // Set before makeView, because the view gets its configuration in the constructor.
    config.readOnly = true;
    makeView(QStringLiteral("read only"));
    focusView();
    EXPECT_EQ(view->connection(), nullptr);
    EXPECT_EQ(controller->inputConnection(), nullptr);
    EXPECT_DOUBLE_EQ(blink(), 0.0);
    clock.advance(1000);
    EXPECT_DOUBLE_EQ(blink(), 0.0);
    (void)view->codeField()->grab();
    // The grab above forces a paint, so the empty list means that a paint drew no caret, not that
    // nothing was painted yet.
    EXPECT_TRUE(renderer().stats().paintedCarets.isEmpty());
    EXPECT_TRUE(controller->readOnly);
}

TEST_F(ScrivetViewStateTest, FocusGainOpensTheConnectionAndFocusLossClosesIt)
{
    makeView(QStringLiteral("text"));
    focusView();
    ASSERT_NE(view->connection(), nullptr);
    EXPECT_EQ(controller->inputConnection(), view->connection());
    EXPECT_TRUE(view->connection()->attached());
    EXPECT_GE(view->connection()->sentStateCount(), 1);
    // A weak pointer does not keep the connection alive, so it expires only once the view and the
    // controller have both let go of it.
    std::weak_ptr<WidgetTextInputConnection> old = view->connection();

    view->codeField()->clearFocus();
    EXPECT_EQ(view->connection(), nullptr);
    EXPECT_EQ(controller->inputConnection(), nullptr);
    EXPECT_TRUE(old.expired());
    EXPECT_DOUBLE_EQ(blink(), 0.0);
    // Longer than one 500 ms sweep, to show that the blink stays stopped and does not merely start
    // again from zero.
    clock.advance(600);
    EXPECT_DOUBLE_EQ(blink(), 0.0);
}

TEST_F(ScrivetViewStateTest, ReadOnlyWhileFocusedClosesTheConnectionAndEditableReopensIt)
{
    makeView(QStringLiteral("text"));
    focusView();
    ASSERT_NE(view->connection(), nullptr);

    config.readOnly = true;
    // The switch is made while the field keeps its focus, so there is no focus event that could
    // close the connection.
    view->setConfiguration(config);
    EXPECT_EQ(view->connection(), nullptr);
    EXPECT_EQ(controller->inputConnection(), nullptr);
    EXPECT_TRUE(controller->readOnly);
    EXPECT_DOUBLE_EQ(blink(), 0.0);
    QTest::keyClick(view->codeField(), Qt::Key_A);
    EXPECT_EQ(controller->text(), QStringLiteral("text"));

    config.readOnly = false;
    // Focus was never lost, so the connection has to come back without a new focus event, and the
    // blink starts from full again.
    view->setConfiguration(config);
    ASSERT_NE(view->connection(), nullptr);
    EXPECT_EQ(controller->inputConnection(), view->connection());
    EXPECT_FALSE(controller->readOnly);
    EXPECT_DOUBLE_EQ(blink(), 1.0);
}

TEST_F(ScrivetViewStateTest, ControllerReadOnlyIsTakenOverOnTheNextEditNotOnASelectionChange)
{
    makeView(QStringLiteral("abc"));
    focusView();
    // Writing the flag notifies nobody. The selection change that follows leaves the view
    // editable; the text edit with its notification makes the view read-only, and the renderer's
    // configuration with it.
    controller->readOnly = true;
    controller->setSelection(EditorSelection::collapsed(1));
    EXPECT_FALSE(view->isReadOnly());
    controller->replaceRange(0, 0, QStringLiteral("x"));
    controller->notifyListeners();
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_TRUE(renderer().config().readOnly);
}

TEST_F(ScrivetViewStateTest, ThumbsShowOnScrollAndHide900MsAfterUnlessHovered)
{
    for (const bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "hovered" : "not hovered");
        makeView(numberedLines(400));
        ASSERT_GT(vscroll.ruruvMaxScrollExtent(), 0.0);
        // Where an earlier test left the pointer is no part of this one.
        view->_pointerLeft();
        // Runs out any pulse that building the view may have started, so that the thumbs are
        // hidden at the start.
        clock.advance(1000);
        AfterFrame::pump();
        ASSERT_FALSE(view->thumbsShown());
        vscroll.jumpTo(120);
        EXPECT_FALSE(view->thumbsShown()) << "published after the frame";
        AfterFrame::pump();
        EXPECT_TRUE(view->thumbsShown());
        if (hovered) {
            view->_pointerEntered();
            AfterFrame::pump();
        }
        // 899 ms and then 1 ms test the 900 ms limit from both sides: still shown at 899, hidden
        // at 900 unless the pointer is over the view.
        clock.advance(899);
        AfterFrame::pump();
        EXPECT_TRUE(view->thumbsShown());
        clock.advance(1);
        AfterFrame::pump();
        EXPECT_EQ(view->thumbsShown(), hovered);
        if (hovered) {
            // Leaving keeps the pulse of the cancelled timer until the next
            // scroll has been idle for 900 ms.
            view->_pointerLeft();
            AfterFrame::pump();
            EXPECT_TRUE(view->thumbsShown());
            hscroll.jumpTo(0);
            vscroll.jumpTo(10);
            AfterFrame::pump();
            clock.advance(900);
            AfterFrame::pump();
            EXPECT_FALSE(view->thumbsShown());
        }
        // Ends this round's view before the loop builds the next one on the same controller and
        // scroll controllers.
        window.reset();
        AfterFrame::pump();
    }
}

TEST_F(ScrivetViewStateTest, APathTheControllerIsNotBoundToIsLoaded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("main.dart"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("void main() {}\n");
    // Closed before the view is built, so that the buffered text is written out when the view
    // loads the path.
    file.close();
    config.filePath = path;
    // The document starts empty, so the text expected below can only come from loading the file.
    makeView(QString());
    EXPECT_EQ(controller->openedFile(), path);
    EXPECT_EQ(controller->text(), QStringLiteral("void main() {}\n"));
}

TEST_F(ScrivetViewStateTest, DisposalRemovesWhatTheViewInstalled)
{
    makeView(QStringLiteral("abc"));
    focusView();
    // The view is destroyed while it has focus and an open connection, the state in which it has
    // the most to undo.
    window.reset();
    AfterFrame::pump();
    EXPECT_EQ(controller->inputConnection(), nullptr);
    // The controller outlives the view and still edits and notifies.
    controller->replaceRange(0, 0, QStringLiteral("x"));
    controller->notifyListeners();
    // The scroll controllers belong to the fixture and outlive the view too. Moving one and
    // running the clock for two seconds would reach a listener or timer that the view had left
    // behind.
    vscroll.jumpTo(5);
    clock.advance(2000);
    EXPECT_EQ(controller->text(), QStringLiteral("xabc"));
}

// ---------------------------------------------------------------- scrolling chrome

class ScrivetScrollingChromeTest : public ScrivetViewHarness {
protected:
    // The angle is in Qt's eighths of a degree: 120 is one wheel notch, and a positive y scrolls
    // up. The event is sent straight to the field, so it does not depend on where the real pointer
    // is.
    void wheel(QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF at(400, 300);
        QWheelEvent event(at, view->codeField()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->codeField(), &event);
    }
};

TEST_F(ScrivetScrollingChromeTest, ExtentsFollowTheContent)
{
    makeView(QStringLiteral("short"));
    EXPECT_DOUBLE_EQ(vscroll.ruruvMaxScrollExtent(), 0.0) << "shorter than the viewport";
    EXPECT_DOUBLE_EQ(vscroll.ruruvViewportDimension(), double(kHeight));
    window.reset();

    // 400 characters without a break are wider than the 1200 pixel view. The scroll range is the
    // content width less the view width.
    makeView(QString(400, QLatin1Char('x')));
    const double content = renderer().size().width();
    ASSERT_GT(content, double(kWidth));
    EXPECT_DOUBLE_EQ(hscroll.ruruvMaxScrollExtent(), content - kWidth);
    window.reset();

    config.lineWrap = true;
    makeView(QString(400, QLatin1Char('x')));
    EXPECT_DOUBLE_EQ(hscroll.ruruvMaxScrollExtent(), 0.0) << "wrapped lines never scroll sideways";
}

TEST_F(ScrivetScrollingChromeTest, WheelScrollingIsClamped)
{
    makeView(numberedLines(100));
    wheel(QPoint(0, 120));
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), 0.0);
    wheel(QPoint(0, -120));
    EXPECT_NEAR(vscroll.ruruvPixels(), 3 * renderer().lineHeight(), 1e-6);
    // One notch moves three lines, so 100 notches ask for 300 lines in a document of 100, and the
    // offset has to stop at the end of the range.
    for (int i = 0; i < 100; ++i)
        wheel(QPoint(0, -120));
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), vscroll.ruruvMaxScrollExtent());
}

TEST_F(ScrivetScrollingChromeTest, ThumbsFadeAfterScrollingAndStayWhileForced)
{
    makeView(numberedLines(400));
    ScrivetScrollbar &bar = *view->verticalScrollbar();
    view->_pointerLeft();
    clock.advance(2000);
    AfterFrame::pump();
    ASSERT_DOUBLE_EQ(bar.opacity(), 0.0);
    // The bar itself reacts to the scroll at once, but the view's forcing of the thumb is
    // published after the frame, hence the pump that follows.
    vscroll.jumpTo(300);
    EXPECT_DOUBLE_EQ(bar.opacity(), 1.0);
    AfterFrame::pump(); // the pulse forces the thumb for 900 ms
    clock.advance(900);
    AfterFrame::pump();
    EXPECT_FALSE(view->thumbsShown());
    clock.advance(599);
    EXPECT_DOUBLE_EQ(bar.opacity(), 1.0) << "600 ms before the fade starts";
    // 599 + 151 = 750 ms after the pulse ended: 600 ms of waiting and 150 of the 300 ms fade, so
    // about half is left. The next 200 ms go past the end of the fade at 900 ms.
    clock.advance(151);
    EXPECT_NEAR(bar.opacity(), 0.5, 0.06) << "then fading over 300 ms";
    clock.advance(200);
    EXPECT_DOUBLE_EQ(bar.opacity(), 0.0);

    view->_pointerEntered();
    AfterFrame::pump();
    EXPECT_DOUBLE_EQ(bar.opacity(), 1.0);
    clock.advance(5000);
    EXPECT_DOUBLE_EQ(bar.opacity(), 1.0);
    const QImage image = bar.grab().toImage();
    const QRectF thumb = bar.thumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    EXPECT_EQ(image.pixelColor(thumb.center().toPoint()).alpha(), 100) << "unset colour: grey at alpha 100";
    EXPECT_EQ(bar.thumbColor(), QColor(0x9E, 0x9E, 0x9E, 100));
}

TEST_F(ScrivetScrollingChromeTest, DraggingTheThumbScrollsAndTheStripShowsGrabbing)
{
    // The long first line overflows the width and the 400 lines overflow the height, so both bars
    // have a thumb to grab.
    makeView(QString(3000, QLatin1Char('x')) + QLatin1Char('\n') + numberedLines(400));
    ScrivetScrollbar &vbar = *view->verticalScrollbar();
    const QRectF thumb = vbar.thumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    EXPECT_GE(thumb.height(), 48.0);
    const QPoint grip = thumb.center().toPoint();
    QTest::mousePress(&vbar, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(&vbar, grip + QPoint(0, 200));
    EXPECT_GT(vscroll.ruruvPixels(), 0.0);
    QTest::mouseRelease(&vbar, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 200));

    ScrivetScrollbar &hbar = *view->horizontalScrollbar();
    EXPECT_EQ(hbar.x(), 72) << "the horizontal strip starts after the gutter";
    EXPECT_EQ(hbar.height(), 24);
    const QPoint hgrip = hbar.thumbRect().center().toPoint();
    EXPECT_EQ(hbar.cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(&hbar, Qt::LeftButton, Qt::NoModifier, hgrip);
    EXPECT_TRUE(hbar.isThumbDragging());
    EXPECT_EQ(hbar.cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(&hbar, hgrip + QPoint(100, 0));
    EXPECT_GT(hscroll.ruruvPixels(), 0.0);
    QTest::mouseRelease(&hbar, Qt::LeftButton, Qt::NoModifier, hgrip + QPoint(100, 0));
    EXPECT_EQ(hbar.cursor().shape(), Qt::OpenHandCursor);

    // Off the thumb, the strip lets the press through to the text.
    hscroll.jumpTo(0);
    // The caret at 5 is the mark: it moves if the press reaches the text under the strip.
    // Scrolling back to 0 first leaves the right end of the strip free of the thumb.
    controller->setSelection(EditorSelection::collapsed(5));
    const QPoint offThumb(hbar.width() - 2, 2);
    ASSERT_LT(hbar.thumbRect().right(), offThumb.x());
    QTest::mousePress(&hbar, Qt::LeftButton, Qt::NoModifier, offThumb);
    QTest::mouseRelease(&hbar, Qt::LeftButton, Qt::NoModifier, offThumb);
    EXPECT_NE(controller->selection(), EditorSelection::collapsed(5));
}

TEST_F(ScrivetScrollingChromeTest, EachScrollIsHeardToEndOnceAtRest)
{
    makeView(numberedLines(400));
    int ends = 0;
    const int listener = vscroll.addScrollEndListener([&] { ++ends; });
    struct Step {
        const char *what;
        std::function<void()> run;
        int ends;
    };
    ScrivetScrollbar &bar = *view->verticalScrollbar();
    // The steps share one view and run in order, each from the offset the last one left: the jump
    // to 600 is repeated to get a jump that moves nothing. A step that needs a jump as preparation
    // sets ends back to 0 itself, so that this jump is not counted.
    const QList<Step> steps{
        {"a wheel notch", [&] { wheel(QPoint(0, -120)); }, 1},
        {"a jump that moves", [&] { vscroll.jumpTo(600); }, 1},
        {"a jump to where it is", [&] { vscroll.jumpTo(600); }, 0},
        {"a wheel at the top edge", [&] { vscroll.jumpTo(0); ends = 0; wheel(QPoint(0, 120)); }, 0},
        {"an animation, heard at its end only",
         [&] {
             // The animation lasts 100 ms. It is checked at 50 ms while it moves, and the clock
             // stands at 150 ms when the step is counted.
             vscroll.animateTo(900, 100);
             clock.advance(50);
             EXPECT_EQ(ends, 0) << "still moving";
             clock.advance(100);
         },
         1},
        {"an animation cut short by a jump",
         [&] {
             // The jump at 40 ms cuts the animation off. The 200 ms after it run past the planned
             // end, so a second report from the old animation would be counted.
             vscroll.animateTo(100, 100);
             clock.advance(40);
             vscroll.jumpTo(50);
             clock.advance(200);
         },
         1},
        {"a thumb drag, heard on release",
         [&] {
             const QPoint grip = bar.thumbRect().center().toPoint();
             QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, grip);
             QTest::mouseMove(&bar, grip + QPoint(0, 40));
             // Two moves within one press, so a report for each move would already show in ends.
             QTest::mouseMove(&bar, grip + QPoint(0, 80));
             EXPECT_EQ(ends, 0) << "the drag is still one scroll";
             QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 80));
         },
         1},
        {"a grab of the thumb that never moves",
         [&] {
             const QPoint grip = bar.thumbRect().center().toPoint();
             QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, grip);
             QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, grip);
         },
         0},
        {"content that shrinks under the offset", [&] { vscroll.jumpTo(5000); ends = 0; vscroll.setMaxScrollExtent(100); }, 0},
    };
    for (const Step &step : steps) {
        ends = 0;
        step.run();
        EXPECT_EQ(ends, step.ends) << step.what;
    }
    // The listener refers to the local ends, while vscroll lives on in the fixture after this body
    // returns.
    vscroll.removeScrollEndListener(listener);
}

} // namespace
} // namespace orvane::test
