#include "app/ai/activity/ai_cursor_verify_orchestrator.h"
#include "app/ai/activity/ai_cursor_verify_skip_helper.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

const QString answerOnlyBlock = QStringLiteral(
    "## Orvane answer-only turn\n"
    "This is Answer mode — reply from the conversation above and the latest user request. Do not edit project "
    "files.\n"
    "Write a clear, complete answer in full paragraphs. How/why/basics questions need enough explanation that the "
    "user does not have to re-ask elsewhere. Never reply with a chopped fragment or a vague one-liner when they "
    "asked to understand something.\n"
    "Treat follow-ups (\"step 2\", \"that option\", \"can I choose…\") as continuations of the prior assistant reply "
    "in this chat.");
const QString reminder = QStringLiteral(
    "Read ## Recent conversation before acting. Follow-ups refer to that thread — do not invent a different topic.");
const QString recentIntro = QStringLiteral(
    "Earlier turns in this chat. Follow-ups (\"step 2\", \"that\", \"can I…\") refer to this thread.");

AiCursorTaskSections everySection()
{
    AiCursorTaskSections s;
    s.modeInstruction = QStringLiteral(" MODE ");
    s.orvanePrivateContext = QStringLiteral("PRIVATE");
    s.referenceLookupSection = QStringLiteral("REFERENCE");
    s.workingMemorySection = QStringLiteral("MEMORY");
    s.harnessResumeSection = QStringLiteral("RESUME");
    s.conversationSummary = QStringLiteral("SUMMARY");
    s.conversationHistoryPath = QStringLiteral(".orvane/chat-history.md");
    s.ideTerminalSessionsSection = QStringLiteral("TERMINALS");
    s.recentTurns = {{QStringLiteral("earlier ask"), QStringLiteral("User")}};
    return s;
}

TEST(TaskMessageTest, FixedLinesHaveTheirExactLengths)
{
    EXPECT_EQ(recentIntro.size(), 89);
    EXPECT_EQ(answerOnlyBlock.split('\n').last().size(), 119);
}

TEST(TaskMessageTest, MessageAloneIsTheRequestSection)
{
    EXPECT_EQ(AiCursorVerifyOrchestrator::buildUserTaskMessage(0, "  Fix the login  \n"),
              "## User request\nFix the login");
    EXPECT_EQ(AiCursorVerifyOrchestrator::buildUserTaskMessage(0, ""), "## User request");
}

TEST(TaskMessageTest, EverySectionInOrder)
{
    EXPECT_EQ(AiCursorVerifyOrchestrator::buildUserTaskMessage(0, "go", everySection()),
              "## Orvane composer mode (binding)\nMODE\n\n"
              "PRIVATE\n\nREFERENCE\n\nMEMORY\n\nRESUME\n\n"
              "## Conversation summary (earlier turns)\nSUMMARY\n\n"
              "## Recoverable conversation history\n"
              "Earlier transcript in this project: `.orvane/chat-history.md` — Read or grep it if the summary is "
              "missing a detail.\n\n"
              "TERMINALS\n\n"
              "## Recent conversation (same Orvane chat — binding context)\n" +
                  recentIntro + "\n\nUser:\nearlier ask\n\n" + reminder + "\n\n## User request\ngo");
}

TEST(TaskMessageTest, StickyFollowUpKeepsOnlyWhatTheAgentLacks)
{
    AiCursorTaskSections s = everySection();
    s.stickyAgentFollowUp = true;
    EXPECT_EQ(AiCursorVerifyOrchestrator::buildUserTaskMessage(200000, "go", s),
              "## Orvane composer mode (binding)\nMODE\n\nREFERENCE\n\nRESUME\n\nTERMINALS\n\n## User request\ngo");
}

TEST(TaskMessageTest, AnswerOnlyReplacesTheReminder)
{
    AiCursorTaskSections s;
    s.answerOnly = true;
    s.recentTurns = {{QStringLiteral("hi"), QStringLiteral("Assistant")}};
    const QString withTurns = AiCursorVerifyOrchestrator::buildUserTaskMessage(0, "why?", s);
    EXPECT_TRUE(withTurns.contains(answerOnlyBlock + "\n\n## User request\nwhy?"));
    EXPECT_FALSE(withTurns.contains(reminder));

    s.recentTurns.clear();
    EXPECT_EQ(AiCursorVerifyOrchestrator::buildUserTaskMessage(0, "why?", s),
              answerOnlyBlock + "\n\n## User request\nwhy?");

    // Turns whose contents are all empty still give the heading and the reminder.
    AiCursorTaskSections empty;
    empty.recentTurns = {{QString(), QStringLiteral("User")}};
    EXPECT_EQ(AiCursorVerifyOrchestrator::buildUserTaskMessage(0, "x", empty),
              "## Recent conversation (same Orvane chat — binding context)\n" + recentIntro + "\n\n" + reminder +
                  "\n\n## User request\nx");
}

TEST(TaskMessageTest, PerTurnCapFollowsTheBudget)
{
    const struct {
        int budget;
        int cap;
    } rows[] = {{0, 1200},     {31999, 1200}, {32000, 2400},  {63999, 2400},
                {64000, 4000}, {127999, 4000}, {128000, 6000}, {-5, 1200}};
    for (const auto &row : rows) {
        EXPECT_EQ(AiCursorVerifyOrchestrator::recentTurnCharCap(row.budget), row.cap) << row.budget;
        const QString whole(row.cap, QLatin1Char('a'));
        const QString over = whole + QLatin1Char('b');
        const QString message =
            AiCursorVerifyOrchestrator::buildUserTaskMessage(row.budget, "x", {false, false, {{whole, "User"}, {over, "Assistant"}}});
        EXPECT_TRUE(message.contains("User:\n" + whole + "\n")) << row.budget;
        EXPECT_TRUE(message.contains("Assistant:\n" + QString(row.cap - 1, QLatin1Char('a')) + "…\n")) << row.budget;
    }
}

TEST(TaskMessageTest, RecentSectionLabelsAndCuts)
{
    EXPECT_EQ(AiCursorVerifyOrchestrator::formatRecentConversationSection({}, 10), QString());
    EXPECT_EQ(AiCursorVerifyOrchestrator::formatRecentConversationSection(
                  {{"abcd   efgh", ""}, {"", "User"}, {"kept", "Assistant"}}, 8),
              "## Recent conversation (same Orvane chat — binding context)\n" + recentIntro +
                  "\n\nTurn:\nabcd…\n\nAssistant:\nkept");
}

TEST(TaskMessageTest, SkipVerifyPatterns)
{
    const struct {
        const char *text;
        bool skip;
    } rows[] = {
        {"please leave this as WIP", true},
        {"Don't fix existing failures", true},
        {"wipe the cache", false},
        {"see /wip for details", true},
        {"ignore the analyzer for now", true},
        {"leave analyzer errors alone", true},
        {"do not fix the analyzer", true},
        {"this is an intentional breakage", true},
        {"fix all errors", false},
        {"   ", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(AiCursorVerifySkipHelper::shouldSkipVerifyForUserMessage(row.text), row.skip) << row.text;
}

} // namespace
