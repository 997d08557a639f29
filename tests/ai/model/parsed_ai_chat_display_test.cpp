/*
 * Pins down what a chat display derives from its stored fields: ids for activities, the caption
 * and step count of the collapsed work log, status and report flags, and which summaries are worth
 * showing. Activities are built through the AiActivityItem factories and then placed in a
 * ParsedAiChatDisplay, either in its flat lists or in its timeline. Several cases change one
 * display step by step, so the order of their statements matters: each expectation depends on the
 * fields set before it.
 */
#include "app/ai/model/parsed_ai_chat_display.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Holds a path and one preview line, but no new content and no line counts, so a case can add
// those one at a time and see which part of the id changes.
AiFileDiffActivity diffWithPreview()
{
    AiFileDiffActivity diff;
    diff.pathHint = QStringLiteral("lib/a.dart");
    diff.previewLines = {{AiDiffLineType::add, QStringLiteral("x"), std::nullopt, 1}};
    return diff;
}

} // namespace

TEST(AiActivityItemTest, SealIds)
{
    // A target of spaces counts as absent, so the label takes its place in the id. A real target
    // is trimmed and wins over the label.
    AiExploreActivity blankTarget{QStringLiteral("Read files"), QStringLiteral("   ")};
    EXPECT_EQ(AiActivityItem::ofExplore(blankTarget)->sealId(), QStringLiteral("explore:Read files"));
    AiExploreActivity withTarget{QStringLiteral("Read a"), QStringLiteral(" lib/a.dart ")};
    EXPECT_EQ(AiActivityItem::ofExplore(withTarget)->sealId(), QStringLiteral("explore:lib/a.dart"));

    AiFileDiffActivity diff = diffWithPreview();
    const auto before = AiActivityItem::ofFileDiff(diff);
    // Three flags follow the path with nothing between them. The last turns true with new content
    // that is not blank, the first with a count of additions; the middle one is true in all three
    // ids, as the preview line is there throughout.
    EXPECT_EQ(before->sealId(), QStringLiteral("file:lib/a.dart:falsetruefalse"));
    diff.newContent = QStringLiteral("x\n");
    const auto after = AiActivityItem::ofFileDiff(diff);
    EXPECT_EQ(after->sealId(), QStringLiteral("file:lib/a.dart:falsetruetrue"));
    diff.additions = 1;
    diff.newContent = QStringLiteral("  ");
    // Content of spaces alone does not count, so the last flag falls back to false.
    EXPECT_EQ(AiActivityItem::ofFileDiff(diff)->sealId(), QStringLiteral("file:lib/a.dart:truetruefalse"));

    // With no field set, the id falls back to a fixed text; a given id is trimmed before use.
    EXPECT_EQ(AiActivityItem::ofCommand(AiCommandActivity{})->sealId(), QStringLiteral("cmd:Running command"));
    AiCommandActivity withId;
    withId.id = QStringLiteral(" c1 ");
    EXPECT_EQ(AiActivityItem::ofCommand(withId)->sealId(), QStringLiteral("cmd:c1"));
    EXPECT_EQ(AiActivityItem::ofStatus({QStringLiteral("Build"), true, false})->sealId(),
              QStringLiteral("status:Build"));
}

TEST(AiActivityItemTest, ExactlyTheNamedPayloadAndDuration)
{
    const auto item = AiActivityItem::ofCommand(AiCommandActivity{});
    EXPECT_EQ(item->kind(), AiActivityKind::command);
    EXPECT_TRUE(item->command().has_value());
    EXPECT_FALSE(item->explore() || item->fileDiff() || item->status());
    const AiExploreActivity explore{QStringLiteral("Read a"), QStringLiteral("a")};
    // withDuration returns a changed copy. The source must keep its empty duration, which the last
    // check confirms.
    const auto timed = explore.withDuration(1200);
    EXPECT_EQ(timed.durationMs, 1200);
    EXPECT_EQ(timed.label, explore.label);
    EXPECT_FALSE(explore.durationMs.has_value());
}

TEST(AiQuestionPromptTest, RecommendedOption)
{
    AiQuestionPrompt q{QStringLiteral("q"), QStringLiteral("Which?"),
                       {{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}}};
    // With no option marked, the first one is the recommendation. A mark on a later option
    // overrides that, and a prompt without options yields nothing.
    EXPECT_EQ(q.recommendedOption()->id, QStringLiteral("a"));
    q.options[1].recommended = true;
    EXPECT_EQ(q.recommendedOption()->id, QStringLiteral("b"));
    EXPECT_FALSE(AiQuestionPrompt{}.recommendedOption().has_value());
}

TEST(ParsedAiChatDisplayTest, CollapseCaptionAndStepCount)
{
    EXPECT_EQ(ParsedAiChatDisplay::empty().processLogCollapseSummary(0), QStringLiteral("Show work log"));

    ParsedAiChatDisplay display;
    display.thinkingBlocks = {QStringLiteral("thought")};
    display.activities = {AiActivityItem::ofExplore({QStringLiteral("Read a"), QStringLiteral("a")})};
    // A single exploration is named without a number; from two on, the caption says how many
    // times.
    EXPECT_EQ(display.processLogCollapseSummary(0), QStringLiteral("1 thought \u00B7 explored files"));
    EXPECT_EQ(display.processLogStepCount(), 2);

    display.activities.append(AiActivityItem::ofExplore({QStringLiteral("Read b"), QStringLiteral("b")}));
    display.activities.append(AiActivityItem::ofFileDiff(diffWithPreview()));
    display.activities.append(AiActivityItem::ofCommand({}));
    display.activities.append(AiActivityItem::ofCommand({}));
    // Set to a number unlike the one passed in, so that the captions below show which of the two
    // was used.
    display.uniqueFileDiffCount = 7;
    // With a file change among the activities the caller's visible count wins.
    EXPECT_EQ(display.processLogCollapseSummary(1),
              QStringLiteral("1 thought \u00B7 explored 2 times \u00B7 1 file change \u00B7 2 commands"));
    display.activities = {};
    // With the activities gone, the stored count of 7 is used and the 1 passed in is ignored.
    EXPECT_EQ(display.processLogCollapseSummary(1), QStringLiteral("1 thought \u00B7 7 file changes"));

    ParsedAiChatDisplay timed;
    // Two blocks here against one thinking entry in the timeline: the caption at the end says "1
    // thought", so the timeline is counted when there is one. Commands found only in the timeline
    // are not named in the caption.
    timed.thinkingBlocks = {QStringLiteral("a"), QStringLiteral("b")};
    const auto item = AiActivityItem::ofCommand({});
    timed.timeline = {makeTimelineItem(AiChatTimelineThinking{QStringLiteral("t")}),
                      makeTimelineItem(AiChatTimelineActivities{{item, item, item}}),
                      makeTimelineItem(AiChatTimelineCommentary{QStringLiteral("c")}),
                      makeTimelineItem(AiChatTimelineMermaid{QStringLiteral("graph TD")})};
    EXPECT_EQ(timed.processLogStepCount(), 5);
    EXPECT_TRUE(timed.hasProcessTimeline());
    // The commentary belongs to the work log here. It stands alone only when the timeline holds no
    // process steps, as in the next display.
    EXPECT_TRUE(timed.standaloneCommentaries().isEmpty());
    EXPECT_EQ(timed.processLogCollapseSummary(0), QStringLiteral("1 thought"));

    ParsedAiChatDisplay talk;
    talk.timeline = {makeTimelineItem(AiChatTimelineCommentary{QStringLiteral("c")})};
    EXPECT_FALSE(talk.hasProcessTimeline());
    ASSERT_EQ(talk.standaloneCommentaries().size(), 1);
    EXPECT_EQ(talk.standaloneCommentaries().first().text, QStringLiteral("c"));
}

TEST(ParsedAiChatDisplayTest, DerivedFlags)
{
    ParsedAiChatDisplay display;
    // No steps at all does not count as finished.
    EXPECT_FALSE(display.allStatusStepsFinished());
    // Each step has a different one of its last two flags set, and either is enough to finish it.
    // The step appended later has neither, which turns the whole result false.
    display.statusSteps = {{QStringLiteral("a"), false, true, false}, {QStringLiteral("b"), false, false, true}};
    EXPECT_TRUE(display.allStatusStepsFinished());
    display.statusSteps.append({QStringLiteral("c")});
    EXPECT_FALSE(display.allStatusStepsFinished());

    display.thinkingBlocks = {QStringLiteral("A"), QStringLiteral("B")};
    // The block still being written is trimmed and joined last, with a blank line between parts.
    display.openThinking = QStringLiteral("  C \n");
    EXPECT_EQ(display.combinedThinking(), QStringLiteral("A\n\nB\n\nC"));

    ParsedAiChatDisplay statusOnly;
    EXPECT_FALSE(statusOnly.hasStatus());
    // A status activity is enough even though statusSteps is empty.
    statusOnly.activities = {AiActivityItem::ofStatus({QStringLiteral("s")})};
    EXPECT_TRUE(statusOnly.hasStatus());

    ParsedAiChatDisplay withReport;
    // A pointer to an empty report does not count as a report; one with a title does.
    withReport.report = std::make_shared<const AiReport>();
    EXPECT_FALSE(withReport.hasReport());
    withReport.report = std::make_shared<const AiReport>(AiReport{QStringLiteral("T")});
    EXPECT_TRUE(withReport.hasReport());
}

TEST(ParsedAiChatDisplayTest, DecorativeSummaries)
{
    ParsedAiChatDisplay display;
    display.summaryText = QStringLiteral("---\n * * * \n");
    EXPECT_TRUE(ParsedAiChatDisplay::isDecorativeOnlySummary(display.summaryText));
    EXPECT_FALSE(display.hasVisibleSummary());
    display.summaryText = QStringLiteral("Done.");
    EXPECT_TRUE(display.hasVisibleSummary());
    // A rule repeats one character: mixing "-" and "*" makes the line ordinary text, while spaces
    // between and around the characters are allowed.
    EXPECT_FALSE(ParsedAiChatDisplay::isMarkdownThematicBreakLine(QStringLiteral("-*-")));
    EXPECT_TRUE(ParsedAiChatDisplay::isMarkdownThematicBreakLine(QStringLiteral(" _ _ _ ")));

    // Rules are removed at the edges together with the blank lines beside them. In the next case
    // the rule stands between two paragraphs, so it and its blank lines stay.
    EXPECT_EQ(ParsedAiChatDisplay::stripDecorativeSummaryRules(QStringLiteral("---\n\nHello\n\n***")),
              QStringLiteral("Hello"));
    EXPECT_EQ(ParsedAiChatDisplay::stripDecorativeSummaryRules(QStringLiteral("One\n\n---\n\nTwo")),
              QStringLiteral("One\n\n---\n\nTwo"));
    // QString treats null and empty as equal, so either result passes.
    EXPECT_EQ(ParsedAiChatDisplay::stripDecorativeSummaryRules(QStringLiteral(" --- ")), QString());
}
