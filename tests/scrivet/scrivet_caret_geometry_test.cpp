/*
 * Checks how caret offsets and pixels map onto each other, and what moves the scroll position. The
 * fixture turns an offset into a caret position and a point back into an offset, and the tests
 * compare both directions across scripts, wrapped rows and points outside the text. Other tests
 * change the selection or ask for a line and read the vertical scroll offset; there the test clock
 * drives animations and the after-frame pump runs postponed work. The last one compares the
 * geometry sent to the input method with what was painted.
 */
#include "scrivet/input/widget_text_input_connection.h"
#include "scrivet/view/scrivet_caret_hit_helper.h"
#include "scrivet/view/scrivet_caret_reveal_helper.h"
#include "tests/scrivet/scrivet_view_harness.h"

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>

namespace orvane::test {
namespace {

class ScrivetCaretGeometryTest : public ScrivetViewHarness {
protected:
    // Text content x of the caret before scalar `column` of line 0.
    double caretX(qint64 column) { return renderer()._getCaretInfoAtOffset(column).x; }
    // The default y of 2 lies inside the first row. With snap set the result is the start of the
    // character under x, without it the nearest gap.
    qint64 hit(double x, double y = 2, bool snap = false)
    {
        return renderer()._getTextOffsetFromPosition(QPointF(x, y), snap);
    }
};

struct HitCase {
    const char *name;
    QString text;
    // False skips the checks that rely on x growing with the offset; in Hebrew and Arabic a later
    // character stands further left.
    bool leftToRight;
};

TEST_F(ScrivetCaretGeometryTest, HitTestingSnapsToWholeCharactersAndTheLineEnd)
{
    const std::vector<HitCase> cases = {
        {"emoji", QStringLiteral("a\U0001F600\U0001F600"), true},
        {"CJK", QStringLiteral("漢字かな"), true},
        {"Hebrew", QStringLiteral("שלום"), false},
        {"Arabic", QStringLiteral("مرحبا"), false},
    };
    for (const HitCase &c : cases) {
        SCOPED_TRACE(c.name);
        makeView(c.text);
        // Counts Unicode scalars, not UTF-16 units: the emoji case is 5 units long but gives 3, so
        // its columns run from 0 to 3.
        const qint64 scalars = controller->length();
        const double end = caretX(scalars);
        ASSERT_GT(end, 0.0);
        // Beyond the text, and on the right edge of the line, the line end.
        EXPECT_EQ(hit(end + 40), scalars);
        EXPECT_EQ(hit(end - 0.5), scalars);
        if (c.leftToRight) {
            const double before = caretX(scalars - 1);
            // The last glyph spans before to end. For edges of 20 and 30 the middle is 25: x =
            // 25.5 gives the gap after the glyph, x = 24 the gap in front of it, and with snap set
            // 25.5 still gives the glyph's own start.
            const double middle = (before + end) / 2;
            EXPECT_EQ(hit(middle + 0.5), scalars) << "past the middle of the last glyph";
            EXPECT_EQ(hit(middle - 1), scalars - 1);
            EXPECT_EQ(hit(middle + 0.5, 2, true), scalars - 1) << "the glyph under x, not the nearest gap";
            EXPECT_EQ(hit(before + 0.5, 2, true), scalars - 1);
        }
        // Every x maps into the document, and the caret geometry counts a
        // character above U+FFFF once.
        double lastX = -1;
        for (qint64 column = 0; column <= scalars; ++column) {
            const CodeFieldRenderer::CaretInfo info = renderer()._getCaretInfoAtOffset(column);
            EXPECT_EQ(info.columnIndex, column);
            EXPECT_EQ(info.lineIndex, 0);
            if (c.leftToRight) {
                EXPECT_GT(info.x, lastX);
                lastX = info.x;
            }
        }
        for (double x = -5; x < end + 10; x += 1.0) {
            const qint64 offset = hit(x);
            EXPECT_GE(offset, 0);
            EXPECT_LE(offset, scalars);
        }
        window.reset();
        AfterFrame::pump();
    }
}

TEST_F(ScrivetCaretGeometryTest, OutOfRangePointsClamp)
{
    // Line starts are at offsets 0, 4 and 8 and the length is 13. A y of 1.5 line heights is the
    // middle of row 1, whose text covers 4 to 7, so a far right x gives 7.
    makeView(QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(hit(-100, -100), 0);
    EXPECT_EQ(hit(1e6, 1e6), controller->length());
    EXPECT_EQ(hit(1e6, renderer().lineHeight() * 1.5), 7) << "the end of line 1";
    EXPECT_EQ(renderer()._getCaretInfoAtOffset(10'000).lineIndex, 2);
}

TEST_F(ScrivetCaretGeometryTest, CaretAtTheStartOfAContinuationRowSitsAtTheEndOfTheRowAbove)
{
    config.lineWrap = true;
    makeView(QString(QStringLiteral("word ")).repeated(120));
    (void)view->codeField()->grab();
    const double lh = renderer().lineHeight();
    const qint64 n = controller->length();
    // Stays -1 if the text does not wrap, which the ASSERT_GT after the loop turns into a failure
    // before the offset is used.
    qint64 firstOnRowTwo = -1;
    double rowOneMaxX = 0;
    for (qint64 offset = 0; offset <= n; ++offset) {
        const CodeFieldRenderer::CaretInfo info = renderer()._getCaretInfoAtOffset(offset);
        EXPECT_DOUBLE_EQ(info.height, lh);
        if (info.y > 0) {
            EXPECT_GT(info.x, 0.0) << "no caret starts a continuation row, offset " << offset;
            if (firstOnRowTwo < 0)
                firstOnRowTwo = offset;
        } else {
            rowOneMaxX = std::max(rowOneMaxX, info.x);
        }
    }
    ASSERT_GT(firstOnRowTwo, 1);
    // A wrap boundary could be drawn at the end of one row or at the start of the next, and the
    // upper row wins. If the first row held 60 characters, offset 60 would sit at its right end
    // and offset 61 would be the first with y > 0.
    const CodeFieldRenderer::CaretInfo boundary = renderer()._getCaretInfoAtOffset(firstOnRowTwo - 1);
    EXPECT_DOUBLE_EQ(boundary.y, 0.0);
    EXPECT_DOUBLE_EQ(boundary.x, rowOneMaxX);
    EXPECT_DOUBLE_EQ(renderer()._getCaretInfoAtOffset(firstOnRowTwo).y, lh);
}

TEST_F(ScrivetCaretGeometryTest, SelectAllDoesNotScrollAndAllButTheLastCharacterDoes)
{
    makeView(numberedLines(400));
    vscroll.jumpTo(1000);
    focusView();
    controller->selectAll();
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), 1000.0);
    controller->setSelection(EditorSelection(0, controller->length() - 1));
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), vscroll.ruruvMaxScrollExtent());
}

TEST_F(ScrivetCaretGeometryTest, RevealStopsAtTheTopEdgeAndScrollsExactlyForTheBottom)
{
    makeView(numberedLines(400));
    const double lh = renderer().lineHeight();
    vscroll.jumpTo(lh * 10);
    controller->setSelection(EditorSelection::collapsed(controller->getLineStartOffset(10)));
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), lh * 10) << "a caret at the top edge stays";
    // A line that starts below the bottom edge. With a height of 600 and rows of 20 it is 10 + 30
    // + 1 = 41, and the view scrolls from 200 to 42 * 20 - 600 = 240, which puts the bottom of
    // that row on the bottom edge.
    const qint64 below = 10 + qint64(kHeight / lh) + 1;
    controller->setSelection(EditorSelection::collapsed(controller->getLineStartOffset(below)));
    EXPECT_NEAR(vscroll.ruruvPixels(), (below + 1) * lh - kHeight, 1e-6);
    // The viewport hold keeps the view where it is.
    controller->autoScrollHold = true;
    controller->setSelection(EditorSelection::collapsed(0));
    EXPECT_NEAR(vscroll.ruruvPixels(), (below + 1) * lh - kHeight, 1e-6);
    controller->autoScrollHold = false;
}

TEST_F(ScrivetCaretGeometryTest, ScrollToLineAnimatesWithinAViewportAndJumpsBeyondIt)
{
    makeView(numberedLines(2000));
    const double lh = renderer().lineHeight();
    const double near = 40 * lh + lh / 2 - kHeight / 2.0;

    controller->scrollToLine(40);
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), 0.0);
    // The test clock moves the animation, so the scroll is caught part way at 150; at 310 in total
    // it has ended and the flash has begun.
    clock.advance(150);
    EXPECT_GT(vscroll.ruruvPixels(), 0.0);
    EXPECT_LT(vscroll.ruruvPixels(), near);
    EXPECT_FALSE(renderer().flashLine().has_value()) << "the flash follows the animation";
    clock.advance(160);
    EXPECT_NEAR(vscroll.ruruvPixels(), near, 1e-6);
    ASSERT_TRUE(renderer().flashLine().has_value());
    EXPECT_EQ(*renderer().flashLine(), 40);
    EXPECT_TRUE(view->lineHighlightController().isAnimating());

    controller->scrollToLine(1500);
    EXPECT_NEAR(vscroll.ruruvPixels(), 1500 * lh + lh / 2 - kHeight / 2.0, 1e-6) << "far targets jump";
    EXPECT_EQ(*renderer().flashLine(), 1500);

    controller->scrollToLine(1000, false);
    EXPECT_NEAR(vscroll.ruruvPixels(), 1000 * lh + lh / 2 - kHeight / 2.0, 1e-6);
    EXPECT_FALSE(renderer().flashLine().has_value()) << "a jump without flash";
}

TEST_F(ScrivetCaretGeometryTest, AHiddenTargetUnfoldsWithItsChildrenAndScrollsAfterTheFrame)
{
    makeView(numberedLines(2000));
    auto outer = FoldRange::make(100, 900, true);
    auto inner = FoldRange::make(200, 300, false);
    outer->originallyFoldedChildren->append(inner);
    renderer().replaceFoldRanges({{100, outer}, {200, inner}});
    view->codeField()->layoutIfNeeded();

    controller->scrollToLine(800);
    EXPECT_FALSE(outer->isFolded);
    EXPECT_TRUE(inner->isFolded) << "the child folded before is folded again";
    EXPECT_EQ(controller->foldings().size(), 2u);
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), 0.0) << "nothing before the new layout";
    AfterFrame::pump();
    const double lh = renderer().lineHeight();
    const double top = (800 - 100) * lh; // lines 201..300 stay hidden
    EXPECT_NEAR(vscroll.ruruvPixels(), top + lh / 2 - kHeight / 2.0, 1e-6);
}

TEST(ScrivetCaretHitHelperTest, Rules)
{
    const QString emoji = QStringLiteral("a\U0001F600");
    // The start of the last character in UTF-16 units. The emoji takes units 1 and 2, so the
    // result is 1 and not 2, the middle of a surrogate pair.
    EXPECT_EQ(ScrivetCaretHitHelper::lastUtf16Start(QString()), 0);
    EXPECT_EQ(ScrivetCaretHitHelper::lastUtf16Start(QStringLiteral("x")), 0);
    EXPECT_EQ(ScrivetCaretHitHelper::lastUtf16Start(emoji), 1);
    EXPECT_EQ(ScrivetCaretHitHelper::lastUtf16Start(QStringLiteral("ab")), 1);
    // The last glyph covers 10 up to but not including 20. At 15 the end column 3 becomes the
    // glyph's start 1; at 20 it stays 3. Column 0 is not the end and comes back unchanged.
    EXPECT_EQ(ScrivetCaretHitHelper::utf16IndexUnderX(3, emoji, 15, 10, 20), 1);
    EXPECT_EQ(ScrivetCaretHitHelper::utf16IndexUnderX(3, emoji, 20, 10, 20), 3);
    EXPECT_EQ(ScrivetCaretHitHelper::utf16IndexUnderX(0, emoji, 15, 10, 20), 0);
    EXPECT_EQ(ScrivetCaretHitHelper::snapUtf16Column(3, 1, 10, 20, 15), 3);
    EXPECT_EQ(ScrivetCaretHitHelper::snapUtf16Column(3, 1, 10, 20, 14.9), 1);
    EXPECT_EQ(ScrivetCaretHitHelper::snapUtf16Column(0, 1, 10, 20, 15), 0);
    const EditorSelection all(0, 10);
    // A selection from 0 to the text length is the whole document and does not scroll; one that
    // ends at 9 of 10 does. In the last two checks a set flag holds the scroll back.
    EXPECT_FALSE(ScrivetCaretRevealHelper::shouldScrollToCaret(10, all, false, false));
    EXPECT_TRUE(ScrivetCaretRevealHelper::shouldScrollToCaret(10, EditorSelection(0, 9), false, false));
    EXPECT_TRUE(ScrivetCaretRevealHelper::shouldScrollToCaret(0, all, false, false));
    EXPECT_FALSE(ScrivetCaretRevealHelper::shouldScrollToCaret(0, all, true, false));
    EXPECT_FALSE(ScrivetCaretRevealHelper::shouldScrollToCaret(10, EditorSelection::collapsed(3), false, true));
}

TEST_F(ScrivetCaretGeometryTest, TheInputMethodHearsTheCaretAndCompositionAfterPaint)
{
    // Offset 15 is 10 characters, the line break and 4 spaces, so the caret stands in front of
    // "let".
    makeView(QStringLiteral("first line\n    let value = 1;"), 15);
    // Off the window's origin, so box and window coordinates differ.
    view->setGeometry(30, 40, kWidth - 60, kHeight - 80);
    focusView();
    AfterFrame::pump();
    const std::shared_ptr<WidgetTextInputConnection> connection = view->connection();
    ASSERT_TRUE(connection);
    (void)view->codeField()->grab();
    // The paint is what sends the geometry, so the grab has to come before these reads.
    ASSERT_TRUE(connection->caretRect().has_value());
    ASSERT_FALSE(renderer().stats().paintedCarets.isEmpty());
    const QRectF painted = renderer().stats().paintedCarets.first();
    const QRectF caret = *connection->caretRect();
    EXPECT_DOUBLE_EQ(caret.left(), painted.left()) << "where the caret is drawn";
    EXPECT_DOUBLE_EQ(caret.top(), painted.top());
    EXPECT_DOUBLE_EQ(caret.height(), painted.height());
    EXPECT_DOUBLE_EQ(caret.width(), 2.0);
    EXPECT_EQ(connection->composingRect(), caret) << "nothing composed";
    EXPECT_EQ(connection->editableSize(), renderer().size());
    EXPECT_EQ(connection->boxToWindow().map(QPointF(0, 0)), QPointF(30, 40));

    // The platform's query answers in the focused widget's own coordinates.
    QInputMethodQueryEvent query(Qt::ImCursorRectangle);
    QApplication::sendEvent(view->codeField(), &query);
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRectF(), caret);

    // An unchanged paint sends nothing again.
    const int sent = connection->geometryUpdates();
    (void)view->codeField()->grab();
    EXPECT_EQ(connection->geometryUpdates(), sent);

    // Composing: the caret moves inside the composed text, the composing
    // rectangle spans it from the insertion point.
    QList<QInputMethodEvent::Attribute> attrs;
    // The cursor stands after the second of the three characters, and the non-zero length makes it
    // visible. That is why the caret offset checked below must lie strictly between 0 and the full
    // width.
    attrs.append({QInputMethodEvent::Cursor, 2, 1, QVariant()});
    QInputMethodEvent compose(QStringLiteral("日本語"), attrs);
    QApplication::sendEvent(view->codeField(), &compose);
    ASSERT_TRUE(controller->imeComposition().has_value());
    (void)view->codeField()->grab();
    EXPECT_GT(connection->geometryUpdates(), sent);
    const double width = renderer().imeCompositionWidth();
    const double inside = renderer().imeCompositionCaretX();
    ASSERT_GT(width, 0.0);
    ASSERT_GT(inside, 0.0);
    ASSERT_LT(inside, width);
    const QRectF composing = connection->composingRect();
    EXPECT_DOUBLE_EQ(composing.left(), caret.left());
    EXPECT_DOUBLE_EQ(composing.width(), width);
    EXPECT_DOUBLE_EQ(connection->caretRect()->left(), caret.left() + inside);
    QInputMethodQueryEvent during(Qt::ImCursorRectangle);
    QApplication::sendEvent(view->codeField(), &during);
    EXPECT_DOUBLE_EQ(during.value(Qt::ImCursorRectangle).toRectF().left(), caret.left() + inside);
}

} // namespace
} // namespace orvane::test
