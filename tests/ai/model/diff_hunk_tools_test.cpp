/*
 * Checks how diff lines are cut into hunks and which character ranges are highlighted inside a
 * changed line. One case feeds hand-made lines, and then the output of TextDiffHelper, to
 * hunksFromLines. The others ask a shared IntraLineDiffHelper for the ranges of an added and
 * removed pair, and for the ranges left once a highlight covers too much of its line.
 */
#include "app/ai/model/diff_hunk_surgery_helper.h"
#include "app/ai/model/intra_line_diff_helper.h"
#include "app/ai/model/text_diff_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

AiDiffLine diffHunkToolsLine(AiDiffLineType type, const char *text)
{
    // The two trailing optionals stay empty: the cases below turn on type and text.
    return {type, QString::fromUtf8(text), std::nullopt, std::nullopt};
}

} // namespace

TEST(DiffHunkSurgeryHelperTest, RunsOfChangedLinesAreNumberedHunks)
{
    using T = AiDiffLineType;
    const QList<AiDiffLine> lines = {diffHunkToolsLine(T::context, "a"), diffHunkToolsLine(T::add, "b"),
                                     diffHunkToolsLine(T::remove, "c"), diffHunkToolsLine(T::context, "d"),
                                     diffHunkToolsLine(T::add, "e")};
    const QList<DiffHunk> hunks = DiffHunkSurgeryHelper::hunksFromLines(lines);
    ASSERT_EQ(hunks.size(), 2);
    EXPECT_EQ(hunks.at(0).index, 0);
    // firstLine counts from zero within the list passed in: "b" is entry 1, and "e" further down
    // is entry 4. A removal next to an addition stays in the same run.
    EXPECT_EQ(hunks.at(0).firstLine, 1);
    EXPECT_EQ(hunks.at(0).lines, (QList<AiDiffLine>{lines.at(1), lines.at(2)}));
    EXPECT_EQ(hunks.at(1).index, 1);
    EXPECT_EQ(hunks.at(1).firstLine, 4);
    EXPECT_EQ(hunks.at(1).lines, QList<AiDiffLine>{lines.at(4)});

    // The engine's separator divides hunks like any context line.
    QString oldText;
    QString newText;
    for (int i = 1; i <= 30; ++i) {
        oldText += QStringLiteral("line %1\n").arg(i);
        newText += (i == 5 || i == 25 ? QStringLiteral("new %1\n") : QStringLiteral("line %1\n")).arg(i);
    }
    const TextDiffResult diff = TextDiffHelper::compute(newText, oldText, 3, 0);
    EXPECT_EQ(DiffHunkSurgeryHelper::hunksFromLines(diff.lines).size(), diff.hunkCount);
    EXPECT_TRUE(DiffHunkSurgeryHelper::hunksFromLines({}).isEmpty());
}

TEST(IntraLineDiffHelperTest, RangesAroundTheChangedPart)
{
    const auto &helper = IntraLineDiffHelper::instance();
    struct Case {
        const char *what;
        const char *added;
        const char *removed;
        IntraLineRanges inRemoved;
        IntraLineRanges inAdded;
    };
    const Case cases[] = {
        {"one word changed in the middle", "final count = total;", "final value = total;", {{6, 11}}, {{6, 11}}},
        {"nothing shared at either end", "abc", "xyz", {}, {}},
        {"pure insertion: a range on the added side only", "let ab = 1;", "let a = 1;", {}, {{5, 6}}},
        {"1 of 10 characters is shown", "abcdeXghij", "abcdefghij", {{5, 6}}, {{5, 6}}},
        {"9 of 10 characters (90%) is not", "aXXXXXXXXX", "aYYYYYYYYY", {}, {}},
        {"identical lines", "same", "same", {}, {}},
    };
    for (const Case &c : cases) {
        // The added text goes in first, but the removed side's ranges come out first. Ranges are
        // half open: "count" follows the six characters of "final ", so it is 6 to 11.
        const auto [inRemoved, inAdded] =
            helper.rangesForPair(QString::fromUtf8(c.added), QString::fromUtf8(c.removed));
        EXPECT_EQ(inRemoved, c.inRemoved) << c.what;
        EXPECT_EQ(inAdded, c.inAdded) << c.what;
    }
}

TEST(IntraLineDiffHelperTest, VisibleRangesDropNearlyWholeLineHighlights)
{
    const auto &helper = IntraLineDiffHelper::instance();
    const QString line = QStringLiteral("0123456789");
    EXPECT_EQ(helper.visibleInlineRanges(line, {{0, 8}}), (IntraLineRanges{{0, 8}}));
    // 8 of 10 characters are still shown above, 9 of 10 are dropped. In the pair below, 10 plus 7
    // is 17 of 20, the share at which the highlight already goes.
    EXPECT_TRUE(helper.visibleInlineRanges(line, {{0, 9}}).isEmpty());
    // Together the two ranges reach 85% exactly.
    EXPECT_TRUE(helper.visibleInlineRanges(QStringLiteral("01234567890123456789"), {{0, 10}, {12, 19}}).isEmpty());
    EXPECT_TRUE(helper.visibleInlineRanges(QString(), {{0, 0}}).isEmpty());
    EXPECT_TRUE(helper.visibleInlineRanges(line, {}).isEmpty());
}
