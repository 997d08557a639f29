/*
 * Presses caret keys on a controller and compares the selection that results, given as base and
 * extent offsets counted in characters. A test loads a text with setDocument(), may place the
 * selection with select(), and then presses keys in turn, so a later expectation starts from where
 * the earlier key left the caret. Where a key must do nothing, the notification count is checked
 * instead, and it has to be zero before the press.
 */
#include "tests/scrivet/controller_harness.h"

using namespace orvane;

namespace {

class CaretCommandsTest : public test::ControllerHarness {
protected:
    void SetUp() override
    {
        ControllerHarness::SetUp();
        // The lambda reads the member when the controller asks, so a test can set alt halfway
        // through and the next key press sees it.
        controller->setAltPressedProvider([this] { return alt; });
    }
    void select(qint64 base, qint64 extent)
    {
        controller->setSelectionSilently(EditorSelection(base, extent));
        // Cleared after the selection is placed, so a following check for zero counts just the key
        // press.
        notifications = 0;
    }
    bool alt = false;
};

} // namespace

TEST_F(CaretCommandsTest, HorizontalMovesAndTheirEnds)
{
    // The emoji takes two UTF-16 units but one offset: the text has offsets 0 to 3, and Right from
    // 1 lands on 2, past the whole character.
    setDocument(QStringLiteral("a\U0001F600c"), 0);
    controller->pressLetfArrowKey();
    EXPECT_EQ(notifications, 0);
    controller->pressRightArrowKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(1));
    controller->pressRightArrowKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(2));
    select(3, 3);
    controller->pressRightArrowKey();
    EXPECT_EQ(notifications, 0);

    struct Case {
        EditorSelection from;
        int key; // 0 left, 1 right
        bool shift;
        EditorSelection to;
    };
    // Without Shift a range collapses to its edge on the key's side. With Shift the base stays and
    // the extent moves by one: {3, 1} and Right give {3, 2}.
    const Case cases[] = {
        {{1, 3}, 1, false, EditorSelection::collapsed(3)},
        {{1, 3}, 0, false, EditorSelection::collapsed(1)},
        {{3, 1}, 1, true, {3, 2}},
        {{3, 1}, 0, true, {3, 0}},
    };
    for (const Case &c : cases) {
        select(c.from.baseOffset, c.from.extentOffset);
        c.key ? controller->pressRightArrowKey(c.shift) : controller->pressLetfArrowKey(c.shift);
        EXPECT_EQ(controller->selection(), c.to);
    }
}

TEST_F(CaretCommandsTest, VerticalMovesKeepNoColumn)
{
    // The lines start at 0, 13 and 17. Down from column 10 is cut to the end of "xyz", 13 + 3 =
    // 16, and the next Down goes on from column 3, 17 + 3 = 20.
    setDocument(QStringLiteral("0123456789ab\nxyz\n0123456789ab"), 10);
    controller->pressDownArrowKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(16));
    controller->pressDownArrowKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(20));
    // No line lies below, so the extent goes to the document's end, 17 + 12 = 29.
    controller->pressDownArrowKey(true);
    EXPECT_EQ(controller->selection(), EditorSelection(20, 29));
    select(5, 5);
    controller->pressUpArrowKey(true);
    EXPECT_EQ(controller->selection(), EditorSelection(5, 0));
    // With Alt held the vertical keys belong to adding cursors.
    alt = true;
    notifications = 0;
    controller->pressDownArrowKey();
    controller->pressUpArrowKey();
    EXPECT_EQ(notifications, 0);
}

TEST_F(CaretCommandsTest, VerticalMovesSkipCollapsedFolds)
{
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("line%1").arg(i);
    setDocument(lines.join(QLatin1Char('\n')), 0);
    // 2..8 folded with a folded 4..6 inside; 9..11 folded to the end.
    controller->setFoldings({{2, FoldRange::make(2, 8, true)}, {4, FoldRange::make(4, 6, true)}});
    select(controller->getLineStartOffset(2) + 3, controller->getLineStartOffset(2) + 3);
    controller->pressDownArrowKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(controller->getLineStartOffset(9) + 3));
    controller->pressUpArrowKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(controller->getLineStartOffset(2) + 3));
    // From above the fold, Down stops on the header.
    select(controller->getLineStartOffset(1), controller->getLineStartOffset(1));
    controller->pressDownArrowKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(controller->getLineStartOffset(2)));
    // Everything below folded: the document end.
    controller->setFoldings({{8, FoldRange::make(8, 11, true)}});
    select(controller->getLineStartOffset(8), controller->getLineStartOffset(8));
    controller->pressDownArrowKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(controller->length()));
}

TEST_F(CaretCommandsTest, HomeEndAndDocumentKeys)
{
    setDocument(QStringLiteral("x\n\t\tindented\nlast"), 7);
    controller->pressHomeKey();
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(2));
    controller->pressEndKey(true);
    EXPECT_EQ(controller->selection(), EditorSelection(2, 12));
    controller->pressDocumentEndKey(false);
    EXPECT_EQ(controller->selection(), EditorSelection::collapsed(17));
    controller->pressDocumentHomeKey(true);
    EXPECT_EQ(controller->selection(), EditorSelection(17, 0));
}

TEST_F(CaretCommandsTest, HorizontalKeysCloseSuggestionsVerticalOnesKeepThem)
{
    setDocument(QStringLiteral("ab\ncd"), 1);
    controller->suggestionsNotifier = QVariantList{QStringLiteral("x")};
    // Down has to come before End, which clears the value that both checks look at.
    controller->pressDownArrowKey();
    EXPECT_TRUE(controller->suggestionsNotifier.has_value());
    controller->pressEndKey();
    EXPECT_FALSE(controller->suggestionsNotifier.has_value());
}
