/*
 * Pins how AiReport and AiDesignBrief turn bodies of "Key: value" lines, bullets and plain lines
 * into fields. Blank text gives no value from either parser, but they part on text without a known
 * key: a report still comes back, though empty, while a brief does not. Lines below a bare key are
 * gathered under that key.
 */
#include "app/ai/model/ai_report.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiReportTest, BlankAndKeylessBodies)
{
    EXPECT_FALSE(AiReport::parse(QStringLiteral("  \n\n \t\n")).has_value());
    const auto keyless = AiReport::parse(QStringLiteral("just a line"));
    ASSERT_TRUE(keyless.has_value());
    // Having a value does not mean having content: a caller must ask isEmpty as well.
    EXPECT_TRUE(keyless->isEmpty());
    EXPECT_EQ(keyless->displayTitle(), QStringLiteral("Report"));
    // An indented title line is not a key line and, before any key, is skipped.
    const auto indented = AiReport::parse(QStringLiteral("intro\n  Title: Hidden\nVerdict: Ship"));
    ASSERT_TRUE(indented.has_value());
    EXPECT_EQ(indented->title, QString());
    EXPECT_EQ(indented->verdict, QStringLiteral("Ship"));
}

TEST(AiReportTest, FullBodyLandsInItsFields)
{
    const auto report = AiReport::parse(QStringLiteral(
        "Title:  Code review \n"
        "Score: 8/10\n"
        "Summary:\n"
        "First line\n"
        "Second line\n"
        "Dropped: has a colon\n"
        "Scores:\n"
        "- Speed: 9 \u2013 fast enough\n"
        "- Clarity \u2014 readable\n"
        "- Look-and-feel\n"
        "Findings:\n"
        "- one\n"
        "Gaps:\n"
        "- two\n"
        "Recommendations:\n"
        "- rec\n"
        "Section: Alpha\n"
        "- bullet\n"
        "plain line\n"
        "Section: Beta\n"));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->title, QStringLiteral("Code review"));
    EXPECT_EQ(report->displayTitle(), QStringLiteral("Code review"));
    EXPECT_EQ(report->score, QStringLiteral("8/10"));
    // The "Dropped:" line has the form of a key line but an unknown key, and its text is left out
    // of the summary.
    EXPECT_EQ(report->summary, QStringLiteral("First line\nSecond line"));
    // Each row is name, score and note. The colon sets off the score and a long dash the note, so
    // a row without a colon has an empty score; the plain hyphens in "Look-and-feel" split
    // nothing.
    const QList<AiReportScoreRow> rows{{"Speed", "9", "fast enough"},
                                       {"Clarity", "", "readable"},
                                       {"Look-and-feel", "", ""}};
    EXPECT_EQ(report->scoreRows, rows);
    // "two" stands under "Gaps:" in the body, yet lands in findings after the bullet of
    // "Findings:".
    EXPECT_EQ(report->findings, (QStringList{"one", "two"}));
    EXPECT_EQ(report->recommendations, QStringList{"rec"});
    // Each "Section:" line opens a section of its own, kept even when no lines follow, as with
    // Beta.
    const QList<AiReportSection> sections{{"Alpha", {"bullet", "plain line"}}, {"Beta", {}}};
    EXPECT_EQ(report->sections, sections);
    EXPECT_FALSE(report->isEmpty());
}

TEST(AiDesignBriefTest, KeysAliasesAndSections)
{
    struct Case {
        const char *body;
        QList<AiDesignBriefEntry> entries;
    };
    const Case cases[] = {
        {"**Goal**: Sell shoes\n- a11y: high contrast",
         {{"goal", "Sell shoes"}, {"accessibility", "high contrast"}}},
        {"Layout: grid\nLayout:\n- hero on top", {{"layout", "hero on top"}}},
        {"States:\n- empty: show hint\nloading: spinner", {{"states", "empty: show hint; loading: spinner"}}},
        {"Goal: first\nMotion: none\nGoal: second", {{"goal", "second"}, {"motion", "none"}}},
        {"Design tokens:\n  primary: #ff0000\nAcceptance:\n- works\n- fast",
         {{"acceptance", "works; fast"}, {"design_tokens", "primary: #ff0000"}}},
    };
    for (const auto &c : cases) {
        const auto brief = AiDesignBrief::parse(QString::fromUtf8(c.body));
        ASSERT_TRUE(brief.has_value()) << c.body;
        // The comparison minds order, and entries need not follow the body: in the last row
        // "Design tokens" is written first but acceptance comes out first. A repeated key keeps
        // the later value, and block lines are joined with "; ". Under "States:" the line
        // "loading: spinner" stays as content, unlike the unknown key in the report's summary.
        EXPECT_EQ(brief->entries, c.entries) << c.body;
    }
    EXPECT_FALSE(AiDesignBrief::parse(QStringLiteral("Colour: red\nrandom words")).has_value());
    EXPECT_FALSE(AiDesignBrief::parse(QStringLiteral("   ")).has_value());
}

TEST(AiDesignBriefTest, OrderedEntriesFollowTheCanonicalOrder)
{
    const auto brief = AiDesignBrief::parse(QStringLiteral("Acceptance: ok\nGoal: g\nSurface: s"));
    ASSERT_TRUE(brief.has_value());
    QStringList keys;
    for (const auto &entry : brief->orderedEntries())
        keys.append(entry.key);
    // The body names acceptance first, so the expected list can't come from keeping the written
    // order.
    EXPECT_EQ(keys, (QStringList{"goal", "surface", "acceptance"}));
    EXPECT_TRUE(AiDesignBrief{}.orderedEntries().isEmpty());
}
