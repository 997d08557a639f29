#include "app/ai/activity/ai_cursor_harness_policy.h"
#include "app/ai/activity/ai_turn_planner.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The request must be passed as the planner prints it, with whitespace runs collapsed to single
// spaces; "Tasks:\n- only one" is expected as "Tasks: - only one".
const QStringList defaultTodos(const QString &request)
{
    return {"Explore existing code related to the request", "Implement: " + request,
            "Run stack verify (analyze / tests)"};
}

TEST(TurnPlannerTest, IntentsOfExampleMessages)
{
    struct Row {
        AiAgentMode mode;
        QString message;
        AiTurnIntent intent;
        bool designBrief;
    };
    // The order of the rules shows in the pairs. A question stays a question in debug mode and
    // despite the word "fail", while debug mode turns an otherwise vague remark into a bugfix. Ask
    // mode makes even a plain edit request a question. Scaffold, UI polish and new feature call
    // for a design brief; question, bugfix and edit don't.
    const Row rows[] = {
        {AiAgentMode::agent, "Why does the build fail?", AiTurnIntent::question, false},
        {AiAgentMode::debug, "Why does the build fail?", AiTurnIntent::question, false},
        {AiAgentMode::debug, "the header looks off", AiTurnIntent::bugfix, false},
        {AiAgentMode::ask, "rename the variable", AiTurnIntent::question, false},
        {AiAgentMode::agent, "the login button is broken", AiTurnIntent::bugfix, false},
        {AiAgentMode::agent, "bootstrap a blog", AiTurnIntent::scaffold, true},
        {AiAgentMode::agent, "make the header layout nicer", AiTurnIntent::uiPolish, true},
        {AiAgentMode::agent, "copy the onboarding from the old app", AiTurnIntent::newFeature, true},
        {AiAgentMode::agent, "rename the variable", AiTurnIntent::edit, false},
        {AiAgentMode::agent, "Any idea", AiTurnIntent::question, false},
    };
    for (const Row &row : rows) {
        const AiTurnPlan plan = AiTurnPlanner::instance().fallbackPlanFromUserMessage(row.mode, row.message);
        // The message is printed on failure because the loop would otherwise not tell which row
        // broke.
        EXPECT_EQ(plan.intent, row.intent) << row.message.toStdString();
        EXPECT_EQ(plan.designBriefRequired, row.designBrief) << row.message.toStdString();
        EXPECT_EQ(plan.reason, "deterministic fallback");
        EXPECT_EQ(plan.source, AiTurnPlanSource::deterministicFallback);
    }
    const AiTurnPlan question =
        AiTurnPlanner::instance().fallbackPlanFromUserMessage(AiAgentMode::agent, "Why does the build fail?");
    EXPECT_TRUE(question.todo.isEmpty());
    EXPECT_EQ(AiTurnPlanner::instance().fallbackPlanFromUserMessage(AiAgentMode::agent, "rename the variable").todo,
              defaultTodos("rename the variable"));
    EXPECT_EQ(AiTurnPlanner::instance().fallbackPlanFromUserMessage(AiAgentMode::agent, "  \n "), AiTurnPlan::empty());
}

TEST(TurnPlannerTest, TodosFromListsAndDefaults)
{
    QStringList lines;
    // Both %1 markers take the same number, giving "3. step 3". Ten items go in and the first
    // eight come out.
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("%1. step %1").arg(i);
    EXPECT_EQ(AiTurnPlanner::instance().todosFromUserMessage(lines.join('\n'), AiTurnIntent::edit),
              QStringList({"step 1", "step 2", "step 3", "step 4", "step 5", "step 6", "step 7", "step 8"}));
    EXPECT_EQ(AiTurnPlanner::instance().todosFromUserMessage("Tasks:\n- add   login\n* 2) keep\n• last", AiTurnIntent::edit),
              QStringList({"add   login", "2) keep", "last"}));
    EXPECT_EQ(AiTurnPlanner::instance().todosFromUserMessage("Tasks:\n- only one", AiTurnIntent::edit),
              defaultTodos("Tasks: - only one"));
    // Indented bullets are no items.
    EXPECT_EQ(AiTurnPlanner::instance().todosFromUserMessage("  - a\n  - b", AiTurnIntent::edit),
              defaultTodos("- a - b"));
    EXPECT_TRUE(AiTurnPlanner::instance().todosFromUserMessage("rename it", AiTurnIntent::question).isEmpty());

    const QString longRequest = QString(200, QLatin1Char('w'));
    const QStringList todos = AiTurnPlanner::instance().todosFromUserMessage(longRequest, AiTurnIntent::edit);
    // The request is cut to 96 characters, 95 letters and the ellipsis; the "Implement: " prefix
    // is not counted.
    EXPECT_EQ(todos.at(1), "Implement: " + QString(95, QLatin1Char('w')) + "…");
}

TEST(TurnPlannerTest, GoalIsTheFirstNonBlankLineCut)
{
    // Blank lines are skipped, later lines are ignored, and runs of spaces or tabs shrink to one
    // space.
    EXPECT_EQ(AiTurnPlanner::_goalFromMessage("   \n  add   a\tlogin  \nsecond"), "add a login");
    EXPECT_EQ(AiTurnPlanner::_goalFromMessage(QString(300, QLatin1Char('g'))).size(), 160);
    EXPECT_EQ(AiTurnPlanner::_truncate("abc", 3), "abc");
    // The ellipsis counts towards the limit: 4 leaves room for "ab ", whose trailing space is
    // dropped before the ellipsis, so the result has 3 characters. A text exactly as long as the
    // limit, as above, is not cut.
    EXPECT_EQ(AiTurnPlanner::_truncate("ab cd", 4), "ab…");
}

TEST(TurnPlannerTest, ReferenceLookupMerges)
{
    // This message gives a UI polish plan that needs a design brief, so a change to either by the
    // merge can be seen.
    AiTurnPlan plan = AiTurnPlanner::instance().fallbackPlanFromUserMessage(AiAgentMode::agent,
                                                                            "make the header layout nicer");
    plan.todo = {"Refactor the settings screen", "Write tests"};
    plan.acceptance = {"Looks right", "builds"};

    // With nothing found and no clarification needed, the plan comes back unchanged.
    EXPECT_EQ(AiTurnPlanner::instance().applyReferenceLookup(plan, {}, {}, false), plan);

    const AiTurnPlan merged = AiTurnPlanner::instance().applyReferenceLookup(
        plan, {"BUILDS", "matches repo X"}, {"refactor the settings screen to mirror repo X"}, false);
    EXPECT_EQ(merged.todo, QStringList({"refactor the settings screen to mirror repo X", "Write tests"}));
    // Lookup entries come first and win over duplicates that differ only in case, so "BUILDS"
    // stays and "builds" goes.
    EXPECT_EQ(merged.acceptance, QStringList({"BUILDS", "matches repo X", "Looks right"}));
    EXPECT_EQ(merged.intent, AiTurnIntent::uiPolish);
    EXPECT_TRUE(merged.designBriefRequired);
    EXPECT_EQ(merged.goal, plan.goal);

    QStringList nine;
    for (int i = 0; i < 9; ++i)
        nine << QStringLiteral("pick %1").arg(i);
    const AiTurnPlan clarify = AiTurnPlanner::instance().applyReferenceLookup(plan, {}, nine, true);
    EXPECT_EQ(clarify.todo, nine);
    EXPECT_EQ(clarify.intent, AiTurnIntent::question);
    EXPECT_FALSE(clarify.designBriefRequired);
    EXPECT_EQ(clarify.reason, "reference lookup requires clarification");

    const AiTurnPlan capped = AiTurnPlanner::instance().applyReferenceLookup(plan, {}, nine, false);
    EXPECT_EQ(capped.todo, nine.mid(0, 8));

    EXPECT_TRUE(AiTurnPlanner::instance().skillIdsFromPlan(plan, {"web_skill"}).isEmpty());
    EXPECT_TRUE(AiTurnPlanner::instance().skillIdsFromPlan(std::nullopt, {"web_skill"}).isEmpty());
}

TEST(HarnessPolicyTest, FailingASendAfterAnError)
{
    // Without an error the send never fails here, even with a blank reply. After an error, a blank
    // reply fails despite all signs of work; a reply with text is saved by any one of edits,
    // touches or a tool call, and fails when there are none.
    const struct {
        bool error, edited, touches, toolCall;
        const char *reply;
        bool fails;
    } rows[] = {
        {false, false, false, false, "", false}, {true, true, true, true, "  ", true},
        {true, false, false, false, "text", true}, {true, false, true, false, "text", false},
        {true, false, false, true, "text", false}, {true, true, false, false, "text", false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(AiCursorHarnessPolicy::shouldFailCursorSendAfterError(row.error, row.edited, row.touches,
                                                                        row.toolCall, row.reply),
                  row.fails);
    }
}

TEST(HarnessPolicyTest, ContinuationsAndTheirMessage)
{
    EXPECT_EQ(AiCursorHarnessPolicy::remainingContinuations(0), 6);
    // The budget is six. Going past it gives 0 rather than a negative number, and a negative count
    // is treated as none used.
    EXPECT_EQ(AiCursorHarnessPolicy::remainingContinuations(6), 0);
    EXPECT_EQ(AiCursorHarnessPolicy::remainingContinuations(9), 0);
    EXPECT_EQ(AiCursorHarnessPolicy::remainingContinuations(-2), 6);
    const QString sentence = "You stopped before the project changed. Edit it now and finish the request. Do not plan "
                             "or ask what they want next.";
    // A blank request adds no "Request:" part; otherwise the trimmed request follows after an
    // empty line.
    EXPECT_EQ(AiCursorHarnessPolicy::deliveryContinuationMessage("  "), sentence);
    EXPECT_EQ(AiCursorHarnessPolicy::deliveryContinuationMessage(" add dark mode "),
              sentence + "\n\nRequest: add dark mode");
}

TEST(HarnessPolicyTest, ReplyChecks)
{
    // A heading or a fenced block counts as a brief, even with the fence tag partly in capitals.
    // Merely mentioning one in a sentence doesn't.
    EXPECT_TRUE(AiCursorHarnessPolicy::hasDesignBrief("intro\n## Design Brief\n- bold"));
    EXPECT_TRUE(AiCursorHarnessPolicy::hasDesignBrief("```ORVANE-design-brief\n{}\n```"));
    EXPECT_FALSE(AiCursorHarnessPolicy::hasDesignBrief("I wrote a design brief for you."));
    EXPECT_FALSE(AiCursorHarnessPolicy::hasDesignBrief("   "));

    EXPECT_TRUE(AiCursorHarnessPolicy::hasUserFacingSummary(
        "work\n## User-facing summary\n\nThe settings screen now saves your theme."));
    // The heading alone is not enough: analyzer output and an issue count below it are not prose
    // for the user.
    EXPECT_FALSE(AiCursorHarnessPolicy::hasUserFacingSummary(
        "work\n## User-facing summary\nerror • Undefined name 'x' • lib/main.dart:3:5 • undefined_identifier\n"
        "2 issues found."));
    EXPECT_FALSE(AiCursorHarnessPolicy::hasUserFacingSummary("no summary here"));

    // "Test" is listed because its second entry is open, although the first has a flag set.
    // "Build" appears once despite two entries, the blank label is dropped, and the last flag
    // keeps "Ship" out.
    QList<AiStatusStep> steps{{"Build", false, false, false}, {"Build", false, true, false},
                              {"Test", true, false, false},   {"Test", false, false, false},
                              {"  ", false, false, false},    {"Ship", false, false, true}};
    EXPECT_EQ(AiCursorHarnessPolicy::openTodosFromStatusSteps(steps), QStringList({"Build", "Test"}));
}

TEST(HarnessPolicyTest, EarlyExitAndSwitchedOffLegs)
{
    // This call and the next differ only in the last argument, which must be true for the exit.
    // The third call differs from the second only in its third argument, and that alone prevents
    // it. The remaining calls show that a true last argument is not enough by itself.
    EXPECT_FALSE(AiCursorHarnessPolicy::shouldSoftEarlyExit(true, true, true, true, false, true, false, false));
    EXPECT_TRUE(AiCursorHarnessPolicy::shouldSoftEarlyExit(true, true, true, true, false, true, false, true));
    EXPECT_FALSE(AiCursorHarnessPolicy::shouldSoftEarlyExit(true, true, false, true, false, true, false, true));
    EXPECT_FALSE(AiCursorHarnessPolicy::shouldSoftEarlyExit(false, true, false, true, true, true, false, true));
    EXPECT_FALSE(AiCursorHarnessPolicy::shouldSoftEarlyExit(false, true, false, false, false, true, false, true));
    EXPECT_FALSE(AiCursorHarnessPolicy::shouldSoftEarlyExit(false, true, false, true, false, true, true, true));
    // These legs answer no even with their leading flags set, so switching one on again has to
    // change the expectation here.
    EXPECT_FALSE(AiCursorHarnessPolicy::shouldResumeCheckpoint(true));
    EXPECT_FALSE(AiCursorHarnessPolicy::shouldRunPreVerify(true, true, false));
    EXPECT_FALSE(AiCursorHarnessPolicy::shouldRunCriticFixLeg(true, AiAgentMode::agent, false));
}

} // namespace
