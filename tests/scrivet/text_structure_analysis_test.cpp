#include "scrivet/native/text_structure_analysis.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(TextStructureAnalysisTest, FoldsFromBracketsAndIndentation)
{
    const RopeTree text = RopeTree::fromUtf8("void f() {\n"   // 0
                                             "  if (x) {\n"   // 1
                                             "    y();\n"     // 2
                                             "  }\n"          // 3
                                             "}\n"            // 4
                                             "section:\n"     // 5
                                             "    item\n"     // 6
                                             "\n"             // 7
                                             "    item\n"     // 8
                                             "end\n");        // 9
    const QList<NativeFoldRange> folds = TextStructureAnalysis::computeFolds(text);
    const QList<NativeFoldRange> expected = {{0, 4}, {1, 3}, {5, 8}};
    EXPECT_EQ(folds, expected);
}

TEST(TextStructureAnalysisTest, MatchingBracketBothWaysAndNone)
{
    const RopeTree text = RopeTree::fromUtf8("a(\xF0\x9F\x98\x80[b]) ( x");
    struct Case {
        qint64 offset;
        qint64 expected;
    };
    const Case cases[] = {{1, 6}, {6, 1}, {3, 5}, {5, 3}, {0, -1}, {8, -1}, {100, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(TextStructureAnalysis::matchingBracket(text, c.offset), c.expected) << c.offset;
}

TEST(TextStructureAnalysisTest, GuidesRunThroughBlankLines)
{
    const RopeTree text = RopeTree::fromUtf8("a\n\tb\n\n\t\tc\n\td\ne\n");
    const QList<GuideBlock> guides = TextStructureAnalysis::guidesForLines(text, 0, 5, 1);
    const QList<GuideBlock> expected = {{1, 4, 1, 0}, {3, 3, 2, 1}};
    EXPECT_EQ(guides, expected);
}
