/*
 * Checks which lines a fold hides, how fold ranges shift when lines are added or removed, and how
 * a deletion on a collapsed header grows to take the hidden body along. Folds are kept in a map
 * whose key is the fold's start line. The fixture's tests mostly work through the editor
 * controller, while the helper's functions are also called directly with maps built by hand.
 */
#include "scrivet/core/scrivet_fold_edit_helper.h"
#include "tests/scrivet/controller_harness.h"

using namespace orvane;

namespace {

class FoldingModelTest : public test::ControllerHarness {
protected:
    // Lines "l0" .. "l<n-1>".
    void numberedLines(int n, qint64 caret = 0)
    {
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("l%1").arg(i);
        setDocument(lines.join(QLatin1Char('\n')), caret);
    }
};

// Flattens the map for comparison and checks that each key equals its fold's start line. A shift
// has to change both together, or lookups by line would miss the fold.
std::vector<std::pair<qint64, qint64>> foldLines(const FoldMap &map)
{
    std::vector<std::pair<qint64, qint64>> out;
    for (const auto &[key, fold] : map) {
        EXPECT_EQ(key, fold->startLine);
        out.emplace_back(fold->startLine, fold->endLine);
    }
    return out;
}

} // namespace

TEST_F(FoldingModelTest, FoldedRangeHidesTheLinesAfterItsHeader)
{
    numberedLines(30);
    controller->setFoldings({{10, FoldRange::make(10, 20, true)}, {2, FoldRange::make(2, 4, false)}});
    struct Case {
        qint64 line;
        bool hidden;
    };
    for (const Case &c : {Case{10, false}, Case{11, true}, Case{20, true}, Case{21, false}, Case{3, false}})
        EXPECT_EQ(controller->isLineInFoldedRegion(c.line), c.hidden) << c.line;
    EXPECT_EQ(controller->getFoldStartForLine(15), 10);
    // An open fold is not reported as the fold of the lines inside it.
    EXPECT_FALSE(controller->getFoldStartForLine(3).has_value());
}

TEST_F(FoldingModelTest, NestedFoldsAndTheScanBound)
{
    numberedLines(10);
    // An outer fold hides an inner one's lines whether the inner one is folded or not.
    controller->setFoldings({{1, FoldRange::make(1, 8, true)}, {3, FoldRange::make(3, 5, false)}});
    EXPECT_TRUE(controller->isLineInFoldedRegion(4));
    EXPECT_TRUE(controller->isLineInFoldedRegion(8));
    // Starts further than 100,000 lines above are not searched.
    controller->setFoldings({{0, FoldRange::make(0, 300000, true)}});
    EXPECT_TRUE(controller->isLineInFoldedRegion(100000));
    EXPECT_FALSE(controller->isLineInFoldedRegion(100001));
}

TEST(ScrivetFoldEditHelperTest, AdjustForLineChanges)
{
    auto map = [](std::initializer_list<std::pair<qint64, qint64>> ranges) {
        FoldMap m;
        for (auto [s, e] : ranges)
            m[s] = FoldRange::make(s, e, true);
        return m;
    };
    struct Case {
        qint64 line, delta;
        FoldMap before;
        std::vector<std::pair<qint64, qint64>> after;
    };
    const Case cases[] = {
        {5, -3, map({{5, 9}, {2, 9}, {12, 15}, {0, 3}}), {{0, 3}, {2, 6}, {9, 12}}},
        {4, 2, map({{4, 8}, {1, 6}}), {{1, 8}, {6, 10}}},
        {4, 0, map({{4, 8}}), {{4, 8}}},
        // Shrunk to nothing: dropped.
        {3, -3, map({{1, 3}}), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(foldLines(ScrivetFoldEditHelper::adjustFoldRangesForLineChange(c.line, c.before, c.delta)), c.after)
            << c.line << " " << c.delta;
    // Moved ranges keep their state and share the children list.
    FoldMap m = map({{4, 8}});
    m[4]->originallyFoldedChildren->append(FoldRange::make(5, 6));
    const FoldMap moved = ScrivetFoldEditHelper::adjustFoldRangesForLineChange(0, m, 1);
    EXPECT_TRUE(moved.at(5)->isFolded);
    EXPECT_EQ(moved.at(5)->originallyFoldedChildren, m[4]->originallyFoldedChildren);
}

TEST_F(FoldingModelTest, DeletingACollapsedHeaderTakesItsBody)
{
    setDocument(QStringLiteral("head {\n  a\n  b\n}\ntail"), 0);
    controller->setFoldings({{0, FoldRange::make(0, 3, true)}});
    controller->replaceRange(0, 6, QString());
    EXPECT_EQ(controller->text(), QStringLiteral("tail"));
    EXPECT_TRUE(controller->foldings().empty());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(controller->text(), QStringLiteral("head {\n  a\n  b\n}\ntail"));

    // At the end of the document no break follows the body.
    setDocument(QStringLiteral("x\nhead\n  a"), 2);
    controller->setFoldings({{1, FoldRange::make(1, 2, true)}});
    // Deletes only "head", and the hidden line goes with it. The break after "x" lies before the
    // range and stays.
    controller->replaceRange(2, 6, QString());
    EXPECT_EQ(controller->text(), QStringLiteral("x\n"));
}

TEST_F(FoldingModelTest, WideningNearTheEndOfTheHeader)
{
    setDocument(QStringLiteral("head\n a\nz"), 0);
    FoldMap folds{{0, FoldRange::make(0, 1, true)}};
    const auto start = [this](qint64 l) { return controller->getLineStartOffset(l); };
    const auto text = [this](qint64 l) { return controller->getLineText(l); };
    // Ends one character before the end of the header: widened.
    EXPECT_EQ(ScrivetFoldEditHelper::expandOffsetsOverCollapsedFolds(9, 3, folds, start, text, 0),
              std::make_optional(std::make_pair<qint64, qint64>(0, 8)));
    // Two characters before: left alone.
    EXPECT_FALSE(ScrivetFoldEditHelper::expandOffsetsOverCollapsedFolds(9, 2, folds, start, text, 0).has_value());
    // Starting after the header's break: left alone.
    EXPECT_FALSE(ScrivetFoldEditHelper::expandOffsetsOverCollapsedFolds(9, 8, folds, start, text, 6).has_value());
    EXPECT_EQ(ScrivetFoldEditHelper::exclusiveEndOffset(9, 1, start, text), 8);
    EXPECT_EQ(ScrivetFoldEditHelper::exclusiveEndOffset(9, 2, start, text), 9);
}

TEST_F(FoldingModelTest, ForgottenFoldsLeaveTheChildListsOfOthers)
{
    numberedLines(10);
    FoldRange::Ptr inner = FoldRange::make(3, 4, true);
    FoldRange::Ptr outer = FoldRange::make(1, 6, false);
    // A separate object with the same lines as inner, not inner itself, so the entry can only be
    // found by comparing lines and not pointers.
    outer->originallyFoldedChildren->append(FoldRange::make(3, 4));
    controller->setFoldings({{1, outer}, {3, inner}});
    const qint64 lineStart = controller->getLineStartOffset(3);
    // Covers the two characters of "l3", the header line of the inner fold. The outer fold itself
    // stays but must lose its record of the child.
    controller->_forgetFoldsOverlappingDeletedRange(lineStart, lineStart + 2);
    EXPECT_EQ(controller->foldings().count(3), 0u);
    EXPECT_TRUE(outer->originallyFoldedChildren->isEmpty());
}
