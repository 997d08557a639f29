#include "scrivet/input/widget_text_input_connection.h"
#include "tests/scrivet/scrivet_view_harness.h"

#include <QKeyEvent>

namespace orvane::test {
namespace {

class ScrivetViewStateTest : public ScrivetViewHarness {};

TEST_F(ScrivetViewStateTest, TypedLineBreakRestartsTheBlinkAndACaretMoveDoesNot)
{
    makeView(QStringLiteral("alpha\nbeta"), 5);
    focusView();
    ASSERT_DOUBLE_EQ(blink(), 1.0);
    clock.advance(250);
    ASSERT_LT(blink(), 0.6);

    QTest::keyClick(view->codeField(), Qt::Key_Return);
    EXPECT_EQ(controller->text(), QStringLiteral("alpha\n\nbeta"));
    EXPECT_DOUBLE_EQ(blink(), 1.0);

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
    clock.advance(496);
    EXPECT_LT(blink(), 0.05);
    clock.advance(500);
    EXPECT_GT(blink(), 0.95);
}

TEST_F(ScrivetViewStateTest, FocusedReadOnlyEditorOpensNoConnectionAndShowsNoCaret)
{
    config.readOnly = true;
    makeView(QStringLiteral("read only"));
    focusView();
    EXPECT_EQ(view->connection(), nullptr);
    EXPECT_EQ(controller->inputConnection(), nullptr);
    EXPECT_DOUBLE_EQ(blink(), 0.0);
    clock.advance(1000);
    EXPECT_DOUBLE_EQ(blink(), 0.0);
    (void)view->codeField()->grab();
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
    std::weak_ptr<WidgetTextInputConnection> old = view->connection();

    view->codeField()->clearFocus();
    EXPECT_EQ(view->connection(), nullptr);
    EXPECT_EQ(controller->inputConnection(), nullptr);
    EXPECT_TRUE(old.expired());
    EXPECT_DOUBLE_EQ(blink(), 0.0);
    clock.advance(600);
    EXPECT_DOUBLE_EQ(blink(), 0.0);
}

TEST_F(ScrivetViewStateTest, ReadOnlyWhileFocusedClosesTheConnectionAndEditableReopensIt)
{
    makeView(QStringLiteral("text"));
    focusView();
    ASSERT_NE(view->connection(), nullptr);

    config.readOnly = true;
    view->setConfiguration(config);
    EXPECT_EQ(view->connection(), nullptr);
    EXPECT_EQ(controller->inputConnection(), nullptr);
    EXPECT_TRUE(controller->readOnly);
    EXPECT_DOUBLE_EQ(blink(), 0.0);
    QTest::keyClick(view->codeField(), Qt::Key_A);
    EXPECT_EQ(controller->text(), QStringLiteral("text"));

    config.readOnly = false;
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
    file.close();
    config.filePath = path;
    makeView(QString());
    EXPECT_EQ(controller->openedFile(), path);
    EXPECT_EQ(controller->text(), QStringLiteral("void main() {}\n"));
}

TEST_F(ScrivetViewStateTest, DisposalRemovesWhatTheViewInstalled)
{
    makeView(QStringLiteral("abc"));
    focusView();
    window.reset();
    AfterFrame::pump();
    EXPECT_EQ(controller->inputConnection(), nullptr);
    // The controller outlives the view and still edits and notifies.
    controller->replaceRange(0, 0, QStringLiteral("x"));
    controller->notifyListeners();
    vscroll.jumpTo(5);
    clock.advance(2000);
    EXPECT_EQ(controller->text(), QStringLiteral("xabc"));
}

} // namespace
} // namespace orvane::test
