/*
 * Checks what is derived from a text's structure: fold ranges, the partner of a bracket and the
 * indentation guides. Small fixed texts pin the exact results. For guides, a random test then
 * computes the blocks of the whole document once per unit and uses them as the reference for many
 * line windows, so a window's answer may not depend on where the window starts or stops.
 */
#include "scrivet/native/text_structure_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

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
    // Offsets count characters, so the emoji takes only offset 2 and the pairs are 1 with 6 and 3
    // with 5. Offset 0 is no bracket, 8 has no partner and 100 lies past the end; these give -1.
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

// The guides of a window are those of the whole document that meet it,
// however far the blocks around it reach and wherever level-0 lines stop
// the search: long nested stretches (past one read step), blank runs at
// the window's edges, tabs and spaces mixed.
TEST(TextStructureAnalysisTest, WindowGuidesMatchTheWholeDocumentsGuides)
{
    std::mt19937 rng(52);
    for (int round = 0; round < 6; ++round) {
        std::string doc;
        const int lineCount = 700;
        int level = 0;
        for (int i = 0; i < lineCount; ++i) {
            // A blank line leaves level as it was, so the indentation goes on from there after it.
            if (rng() % 7 == 0) {
                doc += rng() % 2 ? "\n" : "   \n";
                continue;
            }
            // Some rounds keep long stretches off level 0.
            const int floor = round % 2 && (i / 150) % 2 ? 1 : 0;
            level = std::clamp(level + int(rng() % 3) - 1, floor, 5);
            for (int l = 0; l < level; ++l)
                doc += rng() % 3 ? "    " : "\t";
            doc += "x" + std::to_string(i) + "\n";
        }
        const RopeTree text = RopeTree::fromUtf8(doc);
        for (qint64 unit : {1, 2}) {
            const QList<GuideBlock> all = TextStructureAnalysis::guidesForLines(text, 0, text.lenLines() - 1, unit);
            for (int probe = 0; probe < 40; ++probe) {
                const qint64 first = qint64(rng() % quint32(lineCount));
                // A window near the end is cut to the last line index.
                const qint64 last = std::min<qint64>(first + qint64(rng() % 60), text.lenLines() - 1);
                QList<GuideBlock> expected;
                // Blocks that meet the window are expected whole: one reaching beyond it keeps its
                // own start and end lines.
                for (const GuideBlock &block : all)
                    if (block.endLine >= first && block.startLine <= last)
                        expected.append(block);
                // The windows are random, so a failure has to name its round, unit and lines.
                SCOPED_TRACE(testing::Message() << "round " << round << " unit " << unit << " lines " << first << "-"
                                                << last);
                EXPECT_EQ(TextStructureAnalysis::guidesForLines(text, first, last, unit), expected);
            }
        }
    }
}
