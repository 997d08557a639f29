/*
 * Checks the rectangles the selection overlay computes: their pixel edges, their row and their
 * number. A test loads text with show(), sets offsets with select() and then asks the overlay for
 * boxes, in that order. Expected x positions come from advance(), which measures the text with a
 * Qt layout of its own.
 */
#include "app/ide/editor/ruruv_editor_theme_mapper.h"
#include "app/ide/editor/ruruv_ide_selection_overlay.h"
#include "tests/ide/editor/ruruv_editor_fixture.h"

#include <QTextLayout>

using namespace orvane;
using namespace orvane::test;

namespace {

class RuruvSelectionOverlayTest : public RuruvEditorTest {
protected:
    // Dereferences the pointer unchecked, so show() has to run first.
    RuruvIdeSelectionOverlay &overlay() const { return *editor->selectionOverlay(); }
    void show(const QString &text)
    {
        bind(QStringLiteral("lib/a.dart"), text);
        frames(4);
        ASSERT_TRUE(editor->selectionOverlay());
    }
    void select(qint64 from, qint64 to) { doc().setSelectionSilently(EditorSelection(from, to)); }
    // Lays the text out on one line and returns the x of a cursor position. The index counts
    // UTF-16 units; from the end of the text on, the natural width is returned. Font family, size
    // and letter spacing must match the overlay's for the 0.5 px tolerances to hold.
    double advance(const QString &text, int index) const
    {
        QFont font(RuruvEditorThemeMapper::fontFamily);
        font.setPixelSize(13);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        return index >= text.size() ? line.naturalTextWidth() : line.cursorToX(index);
    }
    static constexpr double x0 = RuruvIdeSelectionOverlay::kGutterWidth + RuruvIdeSelectionOverlay::kPaddingLeft;
    static constexpr double h = RuruvIdeSelectionOverlay::kLineHeight;
};

TEST_F(RuruvSelectionOverlayTest, FromTheMiddleOfALineToTheNextLineStartMarksTheLineBreakOnly)
{
    show(QStringLiteral("one\ntwo\nthree line\nfour\n"));
    EXPECT_TRUE(editor->editor()->configuration().selectionStyle->selectionColor.alpha() == 0)
        << "the view paints no selection of its own";
    select(0, 0);
    EXPECT_TRUE(overlay().boxes().isEmpty());

    const qint64 line3 = doc().getLineStartOffset(2);
    select(line3 + 6, doc().getLineStartOffset(3));
    bool multi = false;
    const QList<SelectionBox> boxes = overlay().boxes(&multi);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(multi);
    const QRectF band = boxes[0].rect;
    EXPECT_NEAR(band.top(), 2 * h, 0.01);
    EXPECT_NEAR(band.height(), h, 0.01);
    EXPECT_NEAR(band.left(), x0 + advance(QStringLiteral("three line"), 6), 0.5);
    EXPECT_NEAR(band.right(), x0 + advance(QStringLiteral("three line"), 10) + 1.12 * overlay().spaceAdvance(), 0.5);
}

TEST_F(RuruvSelectionOverlayTest, AnEmptyLineInsideASelectionGetsOneSpace)
{
    show(QStringLiteral("abc\n\ndef"));
    select(1, 7); // from "bc" to "de"
    const QList<SelectionBox> boxes = overlay().boxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_NEAR(boxes[1].rect.left(), x0, 0.01);
    EXPECT_NEAR(boxes[1].rect.width(), overlay().spaceAdvance(), 0.01);
    EXPECT_NEAR(boxes[2].rect.right(), x0 + advance(QStringLiteral("def"), 2), 0.5);
}

TEST_F(RuruvSelectionOverlayTest, ACharacterAboveTheBasicPlaneCountsAsOneColumn)
{
    // The emoji is two UTF-16 units but one document column: offset 1 is string index 2, and
    // offset 3 is index 4.
    const QString line = QString::fromUtf8("\xF0\x9F\x98\x80" "abc");
    show(line);
    select(1, 3); // "ab", after the emoji
    const QList<SelectionBox> boxes = overlay().boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_NEAR(boxes[0].rect.left(), x0 + advance(line, 2), 0.5);
    EXPECT_NEAR(boxes[0].rect.right(), x0 + advance(line, 4), 0.5);
    EXPECT_GT(boxes[0].rect.left(), x0);
}

TEST_F(RuruvSelectionOverlayTest, FoldedLinesAreSkippedAndOnlyTheViewportIsLaidOut)
{
    show(lines(3000));
    FoldMap folds;
    folds[1] = FoldRange::make(1, 4, true);
    doc().setFoldings(folds);
    select(doc().getLineStartOffset(0), doc().getLineStartOffset(7) + 3);
    QList<SelectionBox> boxes = overlay().boxes();
    // Lines 0, 1, 5, 6 and 7 show; line 5 sits on the third row.
    ASSERT_EQ(boxes.size(), 5);
    EXPECT_NEAR(boxes[2].rect.top(), 2 * h, 0.01);
    EXPECT_NEAR(boxes[4].rect.top(), 4 * h, 0.01);

    doc().setFoldings({});
    // Read before the selection grows, so the difference counts the layouts made for it. Some 3000
    // lines are selected, but the work must follow the visible rows.
    const int before = overlay().layoutCount();
    select(0, doc().length());
    boxes = overlay().boxes();
    EXPECT_LT(overlay().layoutCount() - before, 80);
    EXPECT_LT(boxes.size(), 80);
    EXPECT_GT(boxes.size(), 10);
}

} // namespace
