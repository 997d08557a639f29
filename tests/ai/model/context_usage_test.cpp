/*
 * Checks the token accounting of a prompt and the memory carried between turns. Segment counts go
 * into AiContextUsageReport, which derives totals, limits and several differently filtered and
 * sorted views from the same segments. AiContextWorkingMemory is read from a map, cleaned of
 * blanks and repeats, and written back without its empty fields. The order of list entries matters
 * throughout, so most results are compared as whole ordered lists.
 */
#include "app/ai/model/ai_context_usage_report.h"
#include "app/ai/model/ai_context_working_memory.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

namespace {

// Puts all tokens into the conversation and draft slots, the eighth and ninth of the list, so that
// a row's totals depend on these two numbers alone.
AiContextUsageReport reportOf(qint64 conversation, qint64 window, qint64 draft = 0)
{
    return AiContextUsageReport::fromSegmentTokens({0, 0, 0, 0, 0, 0, 0, conversation, draft}, window, 0);
}

// Renders a segment as "rules=50", so one list comparison checks ids, sizes and order, and a
// failure prints readable text.
QStringList idsOf(const QList<AiContextSegment> &segments)
{
    QStringList ids;
    for (const auto &s : segments)
        ids << s.id + QLatin1Char('=') + QString::number(s.tokens);
    return ids;
}

} // namespace

TEST(AiContextUsageReportTest, LimitsAndFill)
{
    struct Row {
        qint64 tokens, window, draft;
        bool near, over;
        int percent;
        qint64 sent;
    };
    // The near limit starts at 85 percent of the window and is tested before rounding: 849 of 1000
    // prints 85 percent but is not near. The draft counts towards the fill, so 800 plus 60 gives
    // 86 percent. Above the window, percentage and sent tokens are capped, as with 1001. A window
    // of zero or less has no limit: the percentage is 0 and the 5000 tokens are not capped.
    const Row rows[] = {
        {850, 1000, 0, true, false, 85, 850},
        {849, 1000, 0, false, false, 85, 849},
        {1001, 1000, 0, true, true, 100, 1000},
        {800, 1000, 60, true, false, 86, 860},
        {5000, 0, 0, false, false, 0, 5000},
        {5000, -1, 0, false, false, 0, 5000},
        {0, 1000, 0, false, false, 0, 0},
    };
    for (const Row &row : rows) {
        const auto report = reportOf(row.tokens, row.window, row.draft);
        // Six checks share a row, so the trace tells which row a failure belongs to.
        SCOPED_TRACE(testing::Message() << row.tokens << "/" << row.window << " draft " << row.draft);
        EXPECT_EQ(report.isNearLimit(), row.near);
        EXPECT_EQ(report.isOverLimit(), row.over);
        EXPECT_EQ(report.percentFull(), row.percent);
        EXPECT_EQ(report.displaySentTokens(), row.sent);
        // The draft is left out of contextTokens and added only in the billing figure.
        EXPECT_EQ(report.contextTokens, row.tokens);
        EXPECT_EQ(report.billingContextTokens(), row.tokens + row.draft);
    }
}

TEST(AiContextUsageReportTest, SegmentsInTheirOrderWithLabelsAndColours)
{
    const auto report =
        AiContextUsageReport::fromSegmentTokens({100, 200, 50, 0, 10, 0, 30, 200, 0}, 100000, 3);
    // Segments of size zero stay in this list, but a draft of zero adds no entry.
    EXPECT_EQ(idsOf(report.segments),
              (QStringList{"system=100", "toolDefinitions=200", "rules=50", "skills=0", "mcp=10", "subagents=0",
                           "summarized=30", "conversation=200"}));
    EXPECT_EQ(report.contextTokens, 590);
    EXPECT_EQ(report.segments[0].label, QStringLiteral("System prompt"));
    // QColor::rgba() carries alpha in its top byte, so this also checks that the colour is partly
    // transparent.
    EXPECT_EQ(report.segments[0].color.rgba(), 0x99D5D2D0u);
    EXPECT_EQ(report.segments[3].label, QStringLiteral("Standards"));
    EXPECT_EQ(report.segments[4].label, QStringLiteral("MCP & dynamic tools"));
    EXPECT_EQ(report.orvaneOwnedTokens(), 230);
    // Largest first; equal sizes keep their list order; no empty segments.
    EXPECT_EQ(idsOf(report.visibleSegments()),
              (QStringList{"toolDefinitions=200", "conversation=200", "system=100", "rules=50", "summarized=30",
                           "mcp=10"}));
    const auto draft = AiContextUsageReport::fromSegmentTokens({0, 0, 0, 0, 0, 0, 0, 0, 7}, 0, 0);
    EXPECT_EQ(draft.segments.constLast().label, QStringLiteral("Draft prompt"));
    EXPECT_EQ(draft.segments.constLast().color.rgba(), 0xFFF2F2F2u);
    EXPECT_EQ(draft.orvaneOwnedTokens(), 7);
    // The total is clamped, not the single segment: -50 plus 10 is -40, which becomes 0. Clamping
    // each segment first would give 10.
    EXPECT_EQ(AiContextUsageReport::fromSegmentTokens({-50, 0, 0, 0, 0, 0, 0, 10, 0}, 0, 0).contextTokens, 0);
}

TEST(AiContextUsageReportTest, PanelKeepsTheLastSegmentOfEachIdInItsOrder)
{
    AiContextUsageReport report;
    report.segments = {AiContextSegment::forId("conversation", 5), AiContextSegment::forId("rules", 1),
                       AiContextSegment::forId("system", 2),       AiContextSegment::forId("rules", 9),
                       AiContextSegment::forId("loadedContext", 4), AiContextSegment::forId("other", 3),
                       AiContextSegment::forId("cursorOutput", 8)};
    // The later "rules" entry replaces the earlier one, and ids without a place in the panel, here
    // "other" and "cursorOutput", are left out.
    EXPECT_EQ(idsOf(report.panelSegments()),
              (QStringList{"system=2", "rules=9", "conversation=5", "loadedContext=4"}));
    // Unlike the panel, this view keeps both "rules" entries and "other", and sorts by size;
    // "cursorOutput" is left out here as well.
    EXPECT_EQ(idsOf(report.windowFillSegments()),
              (QStringList{"rules=9", "conversation=5", "loadedContext=4", "other=3", "system=2", "rules=1"}));
}

TEST(AiContextUsageReportTest, LastRunSegmentsShowTheBilledUsage)
{
    auto report = reportOf(10, 100);
    EXPECT_TRUE(report.lastRunSegments().isEmpty());
    // A usage made only of zeros counts the same as none at all.
    report.cursorReportedUsage = AiCursorUsage{};
    EXPECT_TRUE(report.lastRunSegments().isEmpty());

    report.cursorReportedUsage = AiCursorUsage{0, 10, 0, 0, 0};
    const auto outputOnly = report.lastRunSegments();
    // Input is listed even at zero once there is output, while a cache read of zero is not.
    EXPECT_EQ(idsOf(outputOnly), (QStringList{"cursorReported=0", "cursorOutput=10"}));
    EXPECT_EQ(outputOnly[0].label, QStringLiteral("Input"));
    EXPECT_EQ(outputOnly[1].label, QStringLiteral("Output"));

    report.cursorReportedUsage = AiCursorUsage{1000, 0, 400, 0, 50};
    const auto full = report.lastRunSegments();
    // Cache reads are taken out of the input so that they are not shown twice: 1000 less 400
    // leaves 600. The 50 in the last field is shown as output.
    EXPECT_EQ(idsOf(full), (QStringList{"cursorReported=600", "cursorOutput=50", "cursorCacheRead=400"}));
    EXPECT_EQ(full[2].label, QStringLiteral("Cache read"));
    EXPECT_EQ(full[2].color.rgba(), 0xFFB5D4ECu);
}

TEST(AiContextWorkingMemoryTest, RoundTripsAndDropsRepeats)
{
    EXPECT_TRUE(AiContextWorkingMemory{}.toMap().isEmpty());
    EXPECT_EQ(AiContextWorkingMemory::fromMap({}), AiContextWorkingMemory{});
    EXPECT_TRUE(AiContextWorkingMemory::fromMap({}).isEmpty());

    const auto memory = AiContextWorkingMemory::fromMap(
        {{"activeGoal", "Ship the login"},
         {"editedPaths", QVariantList{" lib/a.dart ", "lib/a.dart", "", "lib/b.dart"}},
         {"facts", QVariantList{"Turn goal: login", "Turn goal: login"}},
         {"constraints", QStringLiteral("not a list")},
         {"composerTargets", QStringList{"lib/", " lib/ "}},
         {"lastTouches", QVariantList{QVariantMap{{"path", "lib/a.dart"}, {"tool", "edit"}, {"detail", "x"}},
                                      QVariantMap{{"path", "lib/a.dart"}, {"tool", "write"}, {"detail", "x"}},
                                      QVariantMap{{"path", "  "}, {"tool", "edit"}},
                                      QStringLiteral("not a map"),
                                      QVariantMap{{"path", "lib/a.dart"}, {"tool", "edit"}}}},
         {"openFilePath", "lib/main.dart"},
         {"updatedAtMs", 1500.6}});
    EXPECT_EQ(memory.editedPaths, (QStringList{"lib/a.dart", "lib/b.dart"}));
    EXPECT_EQ(memory.facts, (QStringList{"Turn goal: login"}));
    EXPECT_TRUE(memory.constraints.isEmpty());
    EXPECT_EQ(memory.composerTargets, (QStringList{"lib/"}));
    // Of five touches, the blank path and the non-map go. The "write" touch goes too, since it
    // repeats path and detail of the first; the tool does not tell touches apart. The last one
    // stays because its detail differs.
    ASSERT_EQ(memory.lastTouches.size(), 2);
    EXPECT_EQ(memory.lastTouches[0].tool, QStringLiteral("edit"));
    EXPECT_EQ(memory.lastTouches[1].detail, QString());
    // Fractions are rounded, not cut off: 1500.6 becomes 1501.
    EXPECT_EQ(memory.updatedAtMs, 1501);
    EXPECT_FALSE(memory.isEmpty());

    const QVariantMap stored = memory.toMap();
    // QVariantMap sorts its keys, hence the alphabetical order. The empty constraints are not
    // written.
    EXPECT_EQ(stored.keys(), (QStringList{"activeGoal", "composerTargets", "editedPaths", "facts", "lastTouches",
                                          "openFilePath", "updatedAtMs"}));
    EXPECT_EQ(stored.value("lastTouches").toList().at(1).toMap().keys(), (QStringList{"path", "tool"}));
    EXPECT_EQ(AiContextWorkingMemory::fromMap(stored), memory);
}

TEST(AiContextWorkingMemoryTest, TimesWithoutAnIntegerValueAreUnknown)
{
    // Converting infinity, NaN or 1e300 to a 64-bit integer is undefined in C++, so they must be
    // rejected before the conversion. The text "1500" is not parsed either.
    const QVariant times[] = {QStringLiteral("1500"), std::numeric_limits<double>::infinity(), 1e300,
                              std::numeric_limits<double>::quiet_NaN(), QVariant()};
    for (const QVariant &time : times)
        EXPECT_EQ(AiContextWorkingMemory::fromMap({{"updatedAtMs", time}, {"activeGoal", "g"}}).updatedAtMs, 0);
    EXPECT_EQ(AiContextWorkingMemory::fromMap({{"updatedAtMs", qint64(1767323045123)}}).updatedAtMs, 1767323045123);
}

TEST(AiContextLastTouchTest, FormatsOneLine)
{
    const struct {
        AiContextLastTouch touch;
        const char *line;
    } rows[] = {
        {{" lib/a.dart ", "edit", " renamed x "}, "lib/a.dart — renamed x"},
        {{"lib/a.dart", " edit ", "   "}, "lib/a.dart (edit)"},
        {{"lib/a.dart", "", ""}, "lib/a.dart"},
        {{"  ", "edit", "x"}, ""},
    };
    // The expected line contains a dash outside ASCII, so it has to be decoded as UTF-8.
    for (const auto &row : rows)
        EXPECT_EQ(row.touch.formatLine(), QString::fromUtf8(row.line));
    EXPECT_EQ((AiContextLastTouch{"p", "t", " d "}.toMap()),
              (QVariantMap{{"path", "p"}, {"tool", "t"}, {"detail", "d"}}));
    EXPECT_EQ(AiContextLastTouch::fromMap({{"path", "p"}}), (AiContextLastTouch{"p", "", ""}));
}
