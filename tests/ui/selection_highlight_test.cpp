/*
 * Checks how a text selection becomes rounded outlines, first as pure geometry and then through a
 * live text field. The geometry tests hand line boxes to the painter's static functions and
 * compare vertices, radii and seams with exact numbers. The last test sets the controller's
 * selection, pumps the frame queue so the highlight catches up, and feeds the boxes it reads from
 * the field to the same outline function.
 */
#include "app/core/after_frame.h"
#include "app/ui/ide_selection_highlight.h"
#include "app/ui/ide_selection_highlight_painter.h"
#include "app/ui/orvane_text_field.h"
#include "tests/ui/ui_test_helpers.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using Painter = IdeSelectionHighlightPainter;

namespace {

// Takes the four edges, not a width and height: box(10, 0, 110, 20) is 100 wide and 20 high.
SelectionBox box(double l, double t, double r, double b) { return SelectionBox{QRectF(QPointF(l, t), QPointF(r, b))}; }

} // namespace

TEST(SelectionHighlightPainterTest, OneLineIsOneRoundedRectangle)
{
    const auto wide = Painter::outlines({box(10, 0, 110, 20)});
    ASSERT_EQ(wide.size(), 1);
    ASSERT_EQ(wide[0].corners.size(), 4);
    for (const auto &c : wide[0].corners)
        EXPECT_DOUBLE_EQ(c.radius, 5.0);
    // Padded by 1 on every side.
    EXPECT_EQ(wide[0].path.boundingRect(), QRectF(QPointF(9, -1), QPointF(111, 21)));
    // Inside the bounding rectangle but outside the arc: the corner's centre is (14, 4), and this
    // point is about 6.8 away from it, more than the radius of 5.
    EXPECT_FALSE(wide[0].path.contains(QPointF(9.2, -0.8)));
    EXPECT_TRUE(wide[0].path.contains(QPointF(60, 10)));

    // A very thin selection gets corners of half its width.
    const auto thin = Painter::outlines({box(10, 0, 14, 20)});
    ASSERT_EQ(thin.size(), 1);
    // Padding comes before the halving: 4 wide grows to 6, and half of that is 3.
    EXPECT_DOUBLE_EQ(thin[0].corners[0].radius, 3.0);
    EXPECT_TRUE(Painter::outlines({}).isEmpty());
}

TEST(SelectionHighlightPainterTest, ThreeLinesStartingAndEndingMidLineGiveOneOutlineWithEightCorners)
{
    const auto outlines = Painter::outlines({box(40, 0, 200, 20), box(0, 20, 200, 40), box(0, 40, 80, 60)});
    ASSERT_EQ(outlines.size(), 1);
    const auto &o = outlines[0];
    // Order and starting point count: clockwise from the top left. The seams at 20 and 40 both
    // land one unit higher, at 19 and 39, while the outer bottom edge moves down from 60 to 61.
    const QList<QPointF> expected{{39, -1}, {201, -1}, {201, 39}, {81, 39}, {81, 61}, {-1, 61}, {-1, 19}, {39, 19}};
    EXPECT_EQ(o.vertices, expected);
    ASSERT_EQ(o.corners.size(), 8);
    int concave = 0;
    for (const auto &c : o.corners) {
        EXPECT_GT(c.radius, 0.0);
        EXPECT_LE(c.radius, 5.0);
        concave += c.clockwise ? 0 : 1;
    }
    EXPECT_EQ(concave, 2); // the two inner notches
    EXPECT_TRUE(o.path.contains(QPointF(100, 30)));
    EXPECT_FALSE(o.path.contains(QPointF(10, 5)));   // left of where the selection starts
    EXPECT_FALSE(o.path.contains(QPointF(150, 55))); // right of where it ends
}

TEST(SelectionHighlightPainterTest, SmallStepsMakeNoStep)
{
    const auto half = Painter::outlines({box(0, 0, 100, 20), box(0, 20, 100.5, 40)});
    ASSERT_EQ(half.size(), 1);
    EXPECT_EQ(half[0].vertices.size(), 4);

    const auto step = Painter::outlines({box(0, 0, 100, 20), box(0, 20, 100.6, 40)});
    ASSERT_EQ(step.size(), 1);
    EXPECT_EQ(step[0].vertices.size(), 6);
    ASSERT_EQ(step[0].corners.size(), 6);
    int small = 0;
    // The short edge is 0.6 long, so the corners at its two ends get half of it, 0.3. The
    // tolerance absorbs the rounding in 100.6 - 100.
    for (const auto &c : step[0].corners)
        small += std::abs(c.radius - 0.3) < 1e-9 ? 1 : 0;
    EXPECT_EQ(small, 2);
}

TEST(SelectionHighlightPainterTest, DistantLinesFormSeparateOutlinesUnlessForced)
{
    const QList<SelectionBox> boxes{box(0, 0, 100, 20), box(0, 40, 100, 60)};
    // The lines repeat every 40, so a gap of up to 16 would be bridged; this one is 20.
    EXPECT_EQ(Painter::outlines(boxes).size(), 2);
    const auto forced = Painter::outlines(boxes, true);
    ASSERT_EQ(forced.size(), 1);
    // Seams meet in the middle of the gap, then both grow by the padding.
    EXPECT_EQ(forced[0].path.boundingRect(), QRectF(QPointF(-1, -1), QPointF(101, 61)));

    // A gap of 0.4 x pitch or less keeps the lines together.
    EXPECT_EQ(Painter::outlines({box(0, 0, 100, 20), box(0, 28, 100, 48)}).size(), 1);

    // Boxes of one line at slightly different heights (mixed fonts) merge.
    EXPECT_EQ(Painter::mergeBoxesByLine({box(0, 0, 50, 20), box(50, 3, 90, 17)}).size(), 1);
    EXPECT_EQ(Painter::estimateLinePitch({QRectF(0, 0, 1, 10), QRectF(0, 10, 1, 10), QRectF(0, 30, 1, 10)}), 20.0);
}

TEST(IdeSelectionHighlightTest, FollowsTheFieldSelection)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    OrvaneTextController controller(QStringLiteral("alpha beta gamma\nalpha beta gamma\nalpha beta gamma"));
    auto *field = new OrvaneTextField(&controller);
    field->setMaxLines(std::nullopt).setRoundedSelection(true);
    layout->addWidget(field);
    window.resize(420, 160);
    window.show();
    AfterFrame::pump();
    ASSERT_NE(field->selectionHighlight(), nullptr);
    EXPECT_TRUE(field->selectionHighlight()->boxes().isEmpty());

    // Each full line takes 17 characters with its break, so 6 is the start of "beta" on the first
    // line and 40 = 34 + 6 is the same column on the third.
    controller.setSelection(TextSelection{6, 40});
    AfterFrame::pump();
    const auto &boxes = field->selectionHighlight()->boxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_LT(boxes[0].rect.top(), boxes[1].rect.top());
    EXPECT_GT(boxes[0].rect.left(), boxes[1].rect.left());
    const auto outlines = Painter::outlines(boxes);
    ASSERT_EQ(outlines.size(), 1);
    EXPECT_EQ(outlines[0].corners.size(), 8);
    test::renderIfAsked(&window, QStringLiteral("text_field_rounded_selection"));

    controller.setSelection(TextSelection::collapsed(4));
    AfterFrame::pump();
    EXPECT_TRUE(field->selectionHighlight()->boxes().isEmpty());
}
