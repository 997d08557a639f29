/*
 * Checks the points where the view or platform plugs callbacks into the controller: floating
 * cursor, selectors, focus and undo. Each test installs small lambdas that record their calls,
 * drives the controller and compares the record with its state. The lambdas capture locals by
 * reference, so they are valid only within their test.
 */
#include "tests/scrivet/controller_harness.h"

using namespace orvane;

namespace {

class ControllerHooksTest : public test::ControllerHarness {};

} // namespace

TEST_F(ControllerHooksTest, FloatingCursorMovesTheCaretFromItsOrigin)
{
    setDocument(QStringLiteral("abcdef"), 1);
    std::vector<QPointF> resolved;
    // The first callback gives the origin, the second maps a point to an offset. Origin (10, 5)
    // moved by (30, 0) is (40, 5), and 40 / 10 puts the caret at 4.
    controller->setFloatingCursorCallbacks([] { return std::make_optional(QPointF(10, 5)); },
                                           [&](QPointF at) {
                                               resolved.push_back(at);
                                               return qint64(at.x() / 10);
                                           });
    using State = ScrivetController::FloatingCursorState;
    // No origin yet: an update does nothing.
    controller->updateFloatingCursor(State::Update, QPointF(30, 0));
    EXPECT_TRUE(resolved.empty());
    controller->updateFloatingCursor(State::Start);
    controller->updateFloatingCursor(State::Update, QPointF(30, 0));
    EXPECT_EQ(resolved, std::vector<QPointF>{QPointF(40, 5)});
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(4));
    controller->updateFloatingCursor(State::End);
    // After End the origin is gone. Had it been kept, this update would resolve to x 20 and move
    // the caret to 2.
    controller->updateFloatingCursor(State::Update, QPointF(10, 0));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(4));
    // Read-only editors ignore it altogether.
    controller->readOnly = true;
    controller->updateFloatingCursor(State::Start);
    controller->updateFloatingCursor(State::Update, QPointF(0, 0));
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(4));
}

TEST_F(ControllerHooksTest, SelectorsGoToTheViewsHandler)
{
    QStringList names;
    // With no handler set the selector is dropped, not queued: it must not turn up in names later.
    controller->performSelector(QStringLiteral("moveLeft:"));
    controller->setSelectorHandler([&](const QString &name) { names << name; });
    controller->performSelector(QStringLiteral("deleteBackward:"));
    EXPECT_EQ(names, QStringList{QStringLiteral("deleteBackward:")});
}

TEST_F(ControllerHooksTest, PlatformInputTakesFocusWhenTheEditorLacksIt)
{
    bool focused = false;
    int requests = 0;
    // The callbacks query, request and give up focus. The request sets the flag, so the second key
    // finds the editor focused and asks no more.
    controller->setFocusNode(ScrivetController::FocusNode{[&] { return focused; }, [&] {
                                                              ++requests;
                                                              focused = true;
                                                          },
                                                          [&] { focused = false; }});
    setDocument(QStringLiteral("x"), 1);
    type(QStringLiteral("a"));
    EXPECT_EQ(requests, 1);
    type(QStringLiteral("b"));
    EXPECT_EQ(requests, 1);
}

TEST_F(ControllerHooksTest, ReplacingTheUndoControllerDetachesTheOldOne)
{
    setDocument(QStringLiteral("abc"), 3);
    controller->replaceRange(3, 3, QStringLiteral("d"));
    UndoRedoController other;
    controller->setUndoController(&other);
    EXPECT_FALSE(undo.hasApplyEditCallback());
    // The old history still knows the inserted "d" but can no longer apply anything, so undo
    // reports false and the text stays.
    EXPECT_FALSE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("abcd"));
    controller->replaceRange(0, 0, QStringLiteral("z"));
    // The new history holds only the "z" edit, so undoing stops at "abcd", not at "abc".
    ASSERT_TRUE(other.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("abcd"));
    // The local history dies at the end of this test, before TearDown() resets the controller, so
    // the pointer to it must be cleared here.
    controller->setUndoController(nullptr);
}
