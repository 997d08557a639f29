/*
 * Checks the marks a controller stores for the view: line bands, gutter bars and blocks of removed
 * text. One call with diff ranges produces all three, and a later call replaces them while marks
 * added by others stay. The tests read the lists back through the getters and watch the
 * notification count and the change flag, which a view would use to refresh.
 */
#include "tests/scrivet/controller_harness.h"

using namespace orvane;

namespace {

class DecorationsTest : public test::ControllerHarness {
protected:
    // Returns the ids in stored order, so a comparison also shows that foreign marks keep their
    // place before the diff marks.
    std::vector<QString> lineIds() const
    {
        std::vector<QString> out;
        for (const LineDecoration &d : controller->lineDecorations())
            out.push_back(d.id);
        return out;
    }
    std::vector<QString> gutterIds() const
    {
        std::vector<QString> out;
        for (const GutterDecoration &d : controller->gutterDecorations())
            out.push_back(d.id);
        return out;
    }
};

} // namespace

TEST_F(DecorationsTest, DiffRangesBecomeBandsBarsAndSortedRemovedBlocks)
{
    setDocument(QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7"), 0);
    // Added ranges are first and last line, both inclusive and counted from 0. Each removed block
    // names the line it follows, so -1 places it before the first line.
    controller->setGitDiffDecorations({{2, 4}, {7, 7}},
                                      {{5, QStringLiteral("five")}, {-1, QStringLiteral("a\nb")}, {5, QStringLiteral("six")}});
    // Three kinds of marks change, but the listeners hear of it once.
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(controller->virtualRemovedBlocksChanged);

    const QList<LineDecoration> lines = controller->lineDecorations();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].id, QStringLiteral("git-add-line-0"));
    EXPECT_EQ(std::make_pair(lines[0].startLine, lines[0].endLine), std::make_pair(qint64(2), qint64(4)));
    EXPECT_EQ(lines[1].id, QStringLiteral("git-add-line-1"));
    EXPECT_EQ(std::make_pair(lines[1].startLine, lines[1].endLine), std::make_pair(qint64(7), qint64(7)));
    EXPECT_EQ(lines[0].type, LineDecorationType::background);
    // QColor::rgb() leaves out the real alpha and reports an opaque value, so the transparency
    // needs its own check.
    EXPECT_EQ(lines[0].color.rgb(), QColor::fromRgba(0xFF4CAF50).rgb());
    EXPECT_EQ(lines[0].color.alpha(), 38);
    EXPECT_EQ(lines[0].priority, 3);

    const QList<GutterDecoration> gutter = controller->gutterDecorations();
    ASSERT_EQ(gutter.size(), 2);
    EXPECT_EQ(gutter[1].id, QStringLiteral("git-add-gutter-1"));
    EXPECT_EQ(gutter[1].type, GutterDecorationType::colorBar);
    // The gutter bar keeps the full colour, so here the whole value is compared, alpha included.
    EXPECT_EQ(gutter[1].color, QColor::fromRgba(0xFF4CAF50));
    EXPECT_EQ(std::make_pair(gutter[1].startLine, gutter[1].endLine), std::make_pair(qint64(7), qint64(7)));

    // Stored by the line they follow; two after the same line keep their order.
    const QList<VirtualRemovedBlock> blocks = controller->virtualRemovedBlocks();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(std::make_pair(blocks[0].afterLine, blocks[0].content), std::make_pair(qint64(-1), QStringLiteral("a\nb")));
    EXPECT_EQ(std::make_pair(blocks[1].afterLine, blocks[1].content), std::make_pair(qint64(5), QStringLiteral("five")));
    EXPECT_EQ(std::make_pair(blocks[2].afterLine, blocks[2].content), std::make_pair(qint64(5), QStringLiteral("six")));
    EXPECT_EQ(blocks[0].backgroundColor.rgb(), QColor::fromRgba(0xFFE53935).rgb());
    EXPECT_EQ(blocks[0].backgroundColor.alpha(), 38);
    EXPECT_EQ(blocks[0].textStyle.color.rgb(), QColor::fromRgba(0xFFE53935).rgb());
    EXPECT_EQ(blocks[0].textStyle.color.alpha(), 179);
    EXPECT_TRUE(controller->documentHighlights().isEmpty());
    EXPECT_TRUE(controller->documentColors().isEmpty());
}

TEST_F(DecorationsTest, EachDiffCallReplacesOnlyTheDiffMarksAndEarlierCopiesStayAsTheyWere)
{
    setDocument(QStringLiteral("a\nb\nc\nd"), 0);
    // These marks do not come from the diff and must survive every call that follows.
    controller->addLineDecoration({QStringLiteral("lint-1"), 1, 1, LineDecorationType::background, Qt::red, 1});
    controller->addGutterDecoration({QStringLiteral("lint-1"), 1, 1, GutterDecorationType::colorBar, Qt::red, 1});
    controller->setGitDiffDecorations({{0, 0}, {1, 2}, {3, 3}}, {{0, QStringLiteral("x")}});
    // Copies taken before the next call; they are checked again afterwards, to show that replacing
    // the marks does not reach into lists already handed out. One foreign mark and three ranges
    // make 4.
    const QList<LineDecoration> firstCopy = controller->lineDecorations();
    const QList<VirtualRemovedBlock> firstBlocks = controller->virtualRemovedBlocks();
    ASSERT_EQ(firstCopy.size(), 4);

    notifications = 0;
    controller->virtualRemovedBlocksChanged = false;
    controller->setGitDiffDecorations({{2, 3}}, {});
    // Numbering starts again at 0 with each call, so the ids 1 and 2 of the first call must be
    // gone.
    EXPECT_EQ(lineIds(), (std::vector<QString>{QStringLiteral("lint-1"), QStringLiteral("git-add-line-0")}));
    EXPECT_EQ(gutterIds(), (std::vector<QString>{QStringLiteral("lint-1"), QStringLiteral("git-add-gutter-0")}));
    // The new mark has the same id as an old one, so only the start line, 2 instead of 0, proves
    // that it was replaced.
    EXPECT_EQ(controller->lineDecorations()[1].startLine, 2);
    EXPECT_TRUE(controller->virtualRemovedBlocks().isEmpty());
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(controller->virtualRemovedBlocksChanged);
    EXPECT_EQ(firstCopy.size(), 4);
    EXPECT_EQ(firstCopy[3].id, QStringLiteral("git-add-line-2"));
    EXPECT_EQ(firstBlocks.size(), 1);

    // Empty lists still clear the old diff marks and notify; so does clear.
    for (const bool viaClear : {false, true}) {
        // Sets marks anew in both rounds, so that the second has something to clear too; count and
        // flag are then reset to isolate the clearing call.
        controller->setGitDiffDecorations({{0, 1}}, {{1, QStringLiteral("y")}});
        notifications = 0;
        controller->virtualRemovedBlocksChanged = false;
        viaClear ? controller->clearGitDiffDecorations() : controller->setGitDiffDecorations({}, {});
        EXPECT_EQ(lineIds(), std::vector<QString>{QStringLiteral("lint-1")}) << viaClear;
        EXPECT_EQ(gutterIds(), std::vector<QString>{QStringLiteral("lint-1")}) << viaClear;
        EXPECT_TRUE(controller->virtualRemovedBlocks().isEmpty()) << viaClear;
        EXPECT_EQ(notifications, 1) << viaClear;
        EXPECT_TRUE(controller->virtualRemovedBlocksChanged) << viaClear;
    }
}

TEST_F(DecorationsTest, EqualityIsIdAndLines)
{
    const LineDecoration a{QStringLiteral("k"), 1, 2, LineDecorationType::background, Qt::red, 1};
    LineDecoration b = a;
    b.color = Qt::blue;
    b.priority = 9;
    // Colour and priority do not take part in equality. Comparing whole decorations therefore
    // misses a wrong colour, which has to be checked field by field.
    EXPECT_EQ(a, b);
    b.endLine = 3;
    EXPECT_FALSE(a == b);
    const GutterDecoration g{QStringLiteral("k"), 1, 2, GutterDecorationType::colorBar, Qt::red, 1};
    GutterDecoration h = g;
    // With the lines equal, a different id alone is enough to make two decorations unequal.
    h.id = QStringLiteral("other");
    EXPECT_FALSE(g == h);
}

TEST_F(DecorationsTest, ClearingAbsentDocumentHighlightsNeitherFlagsNorNotifies)
{
    setDocument(QStringLiteral("a\nb"), 0);
    // Clearing when nothing is set must leave both the count and the cleared flag alone, so a view
    // gets no cause to repaint.
    const int before = notifications;
    controller->clearDocumentHighlights();
    EXPECT_EQ(notifications, before);
    EXPECT_FALSE(controller->documentHighlightsCleared);
    EXPECT_TRUE(controller->documentHighlights().isEmpty());
}
