/*
 * Presses, drags and clicks the mouse on a live editor view and checks the selection, the added
 * cursors, the folds, the context menu and the pointer's shape. The fixture opens one fixed text,
 * and the tests name places in it by offset; xOf turns an offset into a horizontal position and at
 * turns that into a point in the view. Double clicks are two separate clicks with the harness
 * clock moved on between them, so time and distance are under the test's control. The last test
 * calls the helper that finds word ranges and judges double clicks, with no view.
 */
#include "scrivet/view/scrivet_pointer_select_helper.h"
#include "tests/scrivet/scrivet_view_harness.h"

namespace orvane::test {
namespace {

// "alpha longidentifier beta.gamma" on line 0.
class ScrivetPointerInputTest : public ScrivetViewHarness {
protected:
    void SetUp() override
    {
        ScrivetViewHarness::SetUp();
        // Offsets used below: "alpha" is 0 to 5, "longidentifier" 6 to 20, "beta" 21 to 25, the
        // full stop 25 and "gamma" 26 to 31.
        makeView(QStringLiteral("alpha longidentifier beta.gamma\nsecond line here\nthird"));
        focusView();
    }
    // View point of a text content x on a line's middle.
    QPoint at(double x, qint64 line = 0) const
    {
        const double lh = renderer().lineHeight();
        return QPoint(qRound(renderer().gutterWidth() + Scrivet::kInnerPaddingLeft + x), qRound(line * lh + lh / 2));
    }
    // Positions are read from the renderer, so the tests do not depend on the width of a
    // character. Callers add a pixel or two to land inside the character and not on its left edge.
    double xOf(qint64 offset) { return renderer()._getCaretInfoAtOffset(offset).x; }
    void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        // Double clicks are made by calling this twice; no test here sends Qt's own double-click
        // event, so it is the view that has to recognise the pair.
        QTest::mousePress(view->codeField(), button, mods, p);
        QTest::mouseRelease(view->codeField(), button, mods, p);
    }
    EditorSelection selection() { return controller->selection(); }
};

struct SecondPressCase {
    const char *name;
    qint64 firstOffset;
    // dx and dy shift the second press from the first, in pixels.
    double dx;
    double dy;
    qint64 delayMs;
    bool selectsWord;
};

TEST_F(ScrivetPointerInputTest, ASecondPressSelectsTheWordOnlyWithinTimeAndDistance)
{
    // A pair must be neither too fast nor too slow: 39 ms and 650 ms both fail where 300 ms
    // passes. Distance has an exception: 40 px apart still counts when both presses fall in the
    // same identifier, while a similar gap that ends on another word does not.
    const std::vector<SecondPressCase> cases = {
        {"300 ms and 20 px apart on one row", 8, 20, 0, 300, true},
        {"650 ms apart", 8, 0, 0, 650, false},
        {"39 ms apart", 8, 0, 0, 39, false},
        {"12 px lower", 8, 0, 12, 300, false},
        {"40 px apart in one identifier", 7, 40, 0, 300, true},
        {"40 px apart on another word", 1, 45, 0, 300, false},
    };
    for (const SecondPressCase &c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(2000); // no memory of the case before
        click(QPoint(0, 0) + at(xOf(c.firstOffset) + 2));
        ASSERT_TRUE(selection().isCollapsed());
        // Time moves between the clicks, as the gap between the two presses is what is judged.
        clock.advance(c.delayMs);
        const QPoint second = at(xOf(c.firstOffset) + 2 + c.dx) + QPoint(0, qRound(c.dy));
        click(second);
        if (c.selectsWord) {
            EXPECT_EQ(selection(), EditorSelection(6, 20));
        } else {
            EXPECT_TRUE(selection().isCollapsed());
        }
    }
    // A third press right after a double-click places the caret.
    clock.advance(2000);
    click(at(xOf(8) + 2));
    clock.advance(200);
    click(at(xOf(8) + 2));
    ASSERT_EQ(selection(), EditorSelection(6, 20));
    clock.advance(200);
    // The pair is used up by the second press. The third comes only 200 ms later, yet it neither
    // keeps the word nor selects it again.
    click(at(xOf(8) + 2));
    EXPECT_TRUE(selection().isCollapsed());
}

TEST_F(ScrivetPointerInputTest, ADoubleClickOnPunctuationOrSpaceSelectsItsRun)
{
    clock.advance(2000);
    // Offset 25 is the full stop between "beta" and "gamma"; neither word may be drawn into the
    // selection.
    const QPoint dot = at(xOf(25) + 1);
    click(dot);
    clock.advance(200);
    click(dot);
    EXPECT_EQ(selection(), EditorSelection(25, 26)) << "only the full stop";
}

TEST_F(ScrivetPointerInputTest, FivePixelsOfDragKeepTheCaretAndSixSelect)
{
    const QPoint press = at(xOf(6) + 1);
    QTest::mousePress(view->codeField(), Qt::LeftButton, Qt::NoModifier, press);
    // The anchor is read back after the press, since the press decides where the drag starts.
    const qint64 anchor = selection().baseOffset;
    QTest::mouseMove(view->codeField(), press + QPoint(5, 0));
    EXPECT_TRUE(selection().isCollapsed());
    // The notifier may hold no value at all. The fallback is the opposite of what is expected,
    // here and in the checks below, so a missing value fails too.
    EXPECT_FALSE(view->selectionActiveNotifier().value().value_or(true));
    QTest::mouseMove(view->codeField(), press + QPoint(60, 0));
    EXPECT_EQ(selection().baseOffset, anchor);
    EXPECT_GT(selection().extentOffset, anchor);
    EXPECT_TRUE(view->selectionActiveNotifier().value().value_or(false));
    // No wheel scrolling while a drag selects.
    vscroll.attach(kHeight, 1000);
    // One notch downwards, with the left button still held. The scroll controller has just been
    // attached, so a position of 0 means that the wheel was ignored.
    QWheelEvent wheel(QPointF(press), view->codeField()->mapToGlobal(QPointF(press)), QPoint(), QPoint(0, -120),
                      Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->codeField(), &wheel);
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), 0.0);
    QTest::mouseRelease(view->codeField(), Qt::LeftButton, Qt::NoModifier, press + QPoint(60, 0));
    EXPECT_FALSE(view->selectionActiveNotifier().value().value_or(true));
}

TEST_F(ScrivetPointerInputTest, AltPressAddsACursorAndAltDoubleClickSelectsTheWord)
{
    controller->setSelection(EditorSelection::collapsed(0));
    clock.advance(2000);
    click(at(xOf(10) + 1), Qt::AltModifier);
    // The Alt press leaves the main caret at 0 and puts its cursor at character 10. Only the
    // second Alt press, 300 ms later, changes the main selection.
    EXPECT_EQ(selection(), EditorSelection::collapsed(0));
    ASSERT_EQ(controller->multiCursors().size(), 1);
    EXPECT_EQ(controller->multiCursors().front().character, 10);
    clock.advance(300);
    click(at(xOf(10) + 1), Qt::AltModifier);
    EXPECT_EQ(selection(), EditorSelection(6, 20));
}

TEST_F(ScrivetPointerInputTest, AGutterPressTogglesTheFoldAndLeavesTheCaret)
{
    // The test keeps its own pointer to the range, so the fold state set by the view can be read
    // from it directly.
    auto range = FoldRange::make(0, 2, false);
    renderer().replaceFoldRanges({{0, range}});
    controller->setSelection(EditorSelection::collapsed(3));
    // The new ranges are laid out before the click, which depends on where the rows are.
    view->codeField()->layoutIfNeeded();
    click(QPoint(10, qRound(renderer().lineHeight() / 2)));
    EXPECT_TRUE(range->isFolded);
    EXPECT_EQ(selection(), EditorSelection::collapsed(3));
    EXPECT_EQ(controller->foldings().size(), 1u);
    QTest::mouseMove(view->codeField(), QPoint(10, 5));
    EXPECT_EQ(view->codeField()->cursor().shape(), Qt::PointingHandCursor);
    click(QPoint(10, qRound(renderer().lineHeight() / 2)));
    EXPECT_FALSE(range->isFolded);
    // A line without a range: nothing, and the deferring cursor.
    click(QPoint(10, qRound(renderer().lineHeight() * 1.5)));
    EXPECT_EQ(selection(), EditorSelection::collapsed(3));
    QTest::mouseMove(view->codeField(), QPoint(10, qRound(renderer().lineHeight() * 1.5)));
    // The attribute is off when a widget has no cursor of its own and shows its parent's.
    EXPECT_FALSE(view->codeField()->testAttribute(Qt::WA_SetCursor));
    QTest::mouseMove(view->codeField(), at(20));
    EXPECT_EQ(view->codeField()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(ScrivetPointerInputTest, ASecondaryPressKeepsASelectionItHitsAndOpensTheMenuAtThePointer)
{
    controller->setSelection(EditorSelection(6, 20));
    const QPoint inside = at(xOf(10) + 1);
    QTest::mousePress(view->codeField(), Qt::RightButton, Qt::NoModifier, inside);
    EXPECT_EQ(selection(), EditorSelection(6, 20));
    // Opening is tied to the press, as the release has not been sent yet.
    ASSERT_TRUE(view->contextMenuOffsetNotifier().has_value());
    EXPECT_EQ(*view->contextMenuOffsetNotifier(), QPointF(inside));
    QTest::mouseRelease(view->codeField(), Qt::RightButton, Qt::NoModifier, inside);

    const QPoint outside = at(xOf(22) + 1);
    QTest::mousePress(view->codeField(), Qt::RightButton, Qt::NoModifier, outside);
    // A press outside the selection replaces it with the word under the pointer, here "beta", so
    // the menu acts on what was clicked.
    EXPECT_EQ(selection(), EditorSelection(21, 25));
    EXPECT_EQ(*view->contextMenuOffsetNotifier(), QPointF(outside));
    QTest::mouseRelease(view->codeField(), Qt::RightButton, Qt::NoModifier, outside);
    // A primary press closes it.
    click(at(2));
    // This point, which lies outside the view, is the value for a closed menu.
    EXPECT_EQ(*view->contextMenuOffsetNotifier(), QPointF(-1, -1));
}

TEST_F(ScrivetPointerInputTest, AClickDoesNotRestartTheBlink)
{
    clock.advance(250);
    const double before = blink();
    ASSERT_LT(before, 0.6);
    click(at(xOf(12) + 1));
    EXPECT_EQ(selection(), EditorSelection::collapsed(12));
    // The clock stands still during the click, so the value must be exactly the same although the
    // caret moved to 12. A key press, by contrast, sets it back to full.
    EXPECT_DOUBLE_EQ(blink(), before);
}

TEST_F(ScrivetPointerInputTest, ReadOnlyPressesMoveTheCaretWithoutNotifyingOnRelease)
{
    config.readOnly = true;
    // The view already exists, made in SetUp, so a change to config has to be handed over.
    view->setConfiguration(config);
    const int before = notifications;
    QTest::mousePress(view->codeField(), Qt::LeftButton, Qt::NoModifier, at(xOf(4) + 1));
    // Counting between press and release tells the two apart: the press has to notify, the release
    // must add nothing.
    const int afterPress = notifications;
    EXPECT_EQ(selection(), EditorSelection::collapsed(4));
    QTest::mouseRelease(view->codeField(), Qt::LeftButton, Qt::NoModifier, at(xOf(4) + 1));
    EXPECT_EQ(notifications, afterPress);
    EXPECT_GT(afterPress, before);
}

TEST(ScrivetPointerSelectHelperTest, WordRanges)
{
    const auto word = [](char32_t c) { return ScrivetPointerSelectHelper::isWordChar(c); };
    struct Case {
        const char *name;
        QString text;
        // The text is passed as UTF-32, so offsets count code points: the emoji takes the range 1
        // to 2, although it fills two units of a QString.
        qint64 offset;
        std::optional<std::pair<qint64, qint64>> expected;
    };
    // A space, or the end of the text, falls back on the word before it: offset 2 in "ab cd" gives
    // 0 to 2. With no word before it there is no range, and neither is there one past the end, as
    // for offset 3 in "ab".
    const std::vector<Case> cases = {
        {"identifier", QStringLiteral("foo_bar1 x"), 2, std::pair<qint64, qint64>(0, 8)},
        {"full stop", QStringLiteral("a.b"), 1, std::pair<qint64, qint64>(1, 2)},
        {"space takes the word before", QStringLiteral("ab cd"), 2, std::pair<qint64, qint64>(0, 2)},
        {"leading space at start", QStringLiteral("  ab"), 0, std::nullopt},
        {"line end", QStringLiteral("ab"), 2, std::pair<qint64, qint64>(0, 2)},
        {"CJK run", QStringLiteral("漢字かな!"), 1, std::pair<qint64, qint64>(0, 4)},
        {"Hebrew", QStringLiteral("שלום עולם"), 6, std::pair<qint64, qint64>(5, 9)},
        {"emoji is not a word character", QStringLiteral("a\U0001F600b"), 1, std::pair<qint64, qint64>(1, 2)},
        {"out of range", QStringLiteral("ab"), 3, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrivetPointerSelectHelper::wordSelectionRange(word, c.offset, c.text.toStdU32String()), c.expected);
    }
    EXPECT_TRUE(ScrivetPointerSelectHelper::isPrimarySelectionClick(0));
    EXPECT_TRUE(ScrivetPointerSelectHelper::isPrimarySelectionClick(1));
    EXPECT_FALSE(ScrivetPointerSelectHelper::isPrimarySelectionClick(3));
    EXPECT_FALSE(ScrivetPointerSelectHelper::isPrimarySelectionClick(4));
    // U+FEFF is invisible but has no white space property in Unicode, so a plain library test for
    // spaces would miss it.
    EXPECT_TRUE(ScrivetPointerSelectHelper::_isWhitespace(0xFEFF));
    EXPECT_DOUBLE_EQ(ScrivetPointerSelectHelper::colorBoxOffsetForColumn({}, 5, 10), 0.0);
    // Boxes at columns 1 and 5 count for column 5, the one at 9 does not: two boxes of width 10
    // make 20.
    EXPECT_DOUBLE_EQ(ScrivetPointerSelectHelper::colorBoxOffsetForColumn({1, 5, 9}, 5, 10), 20.0);
    // Bounds of the double-click window are inclusive.
    const std::u32string text = U"abc def";
    // Times are in microseconds. Both presses are at the same point on the same letter, so time
    // alone decides.
    for (const auto &[us, expected] : std::vector<std::pair<qint64, bool>>{{39'999, false}, {40'000, true}, {600'000, true}, {600'001, false}})
        EXPECT_EQ(ScrivetPointerSelectHelper::isWordDoubleClick(word, us, 1, QPointF(0, 0), 0, 1, QPointF(0, 0), text), expected) << us;
}

} // namespace
} // namespace orvane::test
