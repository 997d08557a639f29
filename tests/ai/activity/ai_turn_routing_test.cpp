#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_turn_cost_fast_path.h"
#include "app/ai/activity/ai_turn_mode_router.h"
#include "app/ai/activity/ai_turn_rule_hooks.h"
#include "app/ai/runner/ai_suggestion_confirm_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::runTask;

namespace {

class TurnRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AiTurnRuleHooks::install({&AiSuggestionConfirmHelper::isBareConfirmation,
                                  &AiSuggestionConfirmHelper::looksLikeAcceptingSuggestion});
    }
    void TearDown() override { AiTurnRuleHooks::install({}); }

    static AiTurnModeRouteResult route(AiAgentMode composer, const QString &text,
                                       std::optional<AiAgentMode> sticky = std::nullopt, bool attachments = false)
    {
        const AiTurnModeRouteOutcome outcome =
            runTask(AiTurnModeRouter::instance().route(composer, attachments, sticky, text));
        EXPECT_FALSE(outcome.usage.has_value());
        return outcome.route;
    }
};

TEST_F(TurnRoutingTest, RoutesByComposerModeFastPathAndFallback)
{
    struct Row {
        AiAgentMode composer;
        std::optional<AiAgentMode> sticky;
        bool attachments;
        QString text;
        AiAgentMode mode;
        QString reason;
    };
    const std::optional<AiAgentMode> none;
    const Row rows[] = {
        {AiAgentMode::plan, none, false, "refactor everything", AiAgentMode::plan, "Pinned Plan mode"},
        {AiAgentMode::ask, AiAgentMode::debug, false, "fix it", AiAgentMode::ask, "Pinned Ask mode"},
        {AiAgentMode::debug, none, false, "the build fails", AiAgentMode::debug,
         "Pinned Debug — Native harness — pinned composer mode"},
        {AiAgentMode::agent, none, false, "x", AiAgentMode::agent,
         "Pinned Agent — Native harness — pinned composer mode"},
        {AiAgentMode::auto_, AiAgentMode::debug, true, "  ", AiAgentMode::debug,
         "Fast-path: attachment-only → direct Agent"},
        {AiAgentMode::auto_, AiAgentMode::plan, false, "", AiAgentMode::plan, "Router fallback — direct Agent reply"},
        {AiAgentMode::auto_, none, false, "", AiAgentMode::agent, "Router fallback — direct Agent reply"},
        {AiAgentMode::auto_, none, false, "thanks!", AiAgentMode::ask, "Fast-path: thanks-only → Ask"},
        {AiAgentMode::auto_, AiAgentMode::multitask, false, "ok.", AiAgentMode::multitask,
         "Fast-path: confirmation → direct Multitask"},
        {AiAgentMode::auto_, AiAgentMode::plan, false, "yes", AiAgentMode::agent,
         "Fast-path: confirmation → direct Agent"},
        {AiAgentMode::auto_, none, false, "goahead", AiAgentMode::agent, "Fast-path: confirmation → direct Agent"},
        {AiAgentMode::auto_, none, false, "keep going please", AiAgentMode::agent,
         "Fast-path: confirmation → direct Agent"},
        {AiAgentMode::auto_, AiAgentMode::agent, false, "go ahead but don't touch the tests", AiAgentMode::agent,
         "Fast-path: short sticky follow-up → direct Agent"},
        {AiAgentMode::auto_, none, false, "status?", AiAgentMode::ask, "Fast-path: status check → Ask"},
        {AiAgentMode::auto_, none, false, "what changed", AiAgentMode::ask, "Fast-path: status check → Ask"},
        {AiAgentMode::auto_, none, false, "Still broken?", AiAgentMode::ask, "Fast-path: status check → Ask"},
        {AiAgentMode::auto_, none, false, "what changed since yesterday?", AiAgentMode::ask,
         "Fast-path: pure question → Ask"},
        {AiAgentMode::auto_, none, false, "How do I add a screen?", AiAgentMode::ask,
         "Fast-path: pure question → Ask"},
        {AiAgentMode::auto_, none, false, "fix the login crash?", AiAgentMode::agent,
         "Router fallback — direct Agent reply"},
        {AiAgentMode::auto_, AiAgentMode::agent, false, "tweak the margins", AiAgentMode::agent,
         "Fast-path: short sticky follow-up → direct Agent"},
        {AiAgentMode::auto_, AiAgentMode::agent, false, "add a new screen for settings", AiAgentMode::agent,
         "Router fallback — direct Agent reply"},
        {AiAgentMode::auto_, AiAgentMode::ask, false, "rename the store to cart", AiAgentMode::ask,
         "Router fallback — direct Agent reply"},
    };
    for (const Row &row : rows) {
        const AiTurnModeRouteResult result = route(row.composer, row.text, row.sticky, row.attachments);
        EXPECT_EQ(result.effectiveMode, row.mode) << row.text.toStdString();
        EXPECT_EQ(result.reason, row.reason) << row.text.toStdString();
        EXPECT_FALSE(result.needsTurnPlan);
        EXPECT_TRUE(result.replyDirectly);
        EXPECT_TRUE(result.continuesPriorWork);
    }
}

TEST_F(TurnRoutingTest, LongQuestionsAndLongConfirmationsLoseTheirShortcut)
{
    const QString longQuestion = QStringLiteral("how ") + QString(276, QLatin1Char('a')) + QStringLiteral("?");
    ASSERT_EQ(longQuestion.size(), 281);
    EXPECT_FALSE(AiTurnCostFastPath::tryRoute(AiAgentMode::auto_, false, std::nullopt, longQuestion));
    EXPECT_EQ(route(AiAgentMode::auto_, longQuestion).reason, "Heuristic fallback — question → Ask");

    // Within 64 characters a loose confirmation counts; beyond, only the exact phrases.
    EXPECT_TRUE(AiTurnCostFastPath::_isConfirmation("sure, go ahead with that"));
    EXPECT_FALSE(AiTurnCostFastPath::_isConfirmation("go ahead but don't touch the tests"));
    EXPECT_FALSE(AiTurnCostFastPath::_isConfirmation(QStringLiteral("go ahead and ") + QString(60, QLatin1Char('x'))));

    EXPECT_TRUE(AiTurnCostFastPath::tryRoute(AiAgentMode::auto_, false, std::nullopt, "sure"));
    EXPECT_FALSE(AiTurnCostFastPath::tryRoute(AiAgentMode::auto_, false, std::nullopt, "refactor the store"));
}

TEST_F(TurnRoutingTest, PreviewAndStickyHelpersDifferOnPlanAndAsk)
{
    EXPECT_EQ(AiTurnCostFastPath::previewEffectiveMode(AiAgentMode::auto_, AiAgentMode::plan), AiAgentMode::plan);
    EXPECT_EQ(AiTurnCostFastPath::_stickyOrAgent(AiAgentMode::auto_, AiAgentMode::plan), AiAgentMode::agent);
    EXPECT_EQ(AiTurnCostFastPath::previewEffectiveMode(AiAgentMode::auto_, std::nullopt), AiAgentMode::agent);
    EXPECT_EQ(AiTurnCostFastPath::previewEffectiveMode(AiAgentMode::multitask, AiAgentMode::ask),
              AiAgentMode::multitask);
    EXPECT_EQ(AiTurnCostFastPath::previewEffectiveMode(AiAgentMode::ask, std::nullopt), AiAgentMode::ask);
}

TEST_F(TurnRoutingTest, ClampKeepsReadOnlyModesUnderAPinnedWorkingMode)
{
    AiTurnModeRouteResult askResult;
    askResult.effectiveMode = AiAgentMode::ask;
    askResult.reason = QStringLiteral("Fast-path: pure question → Ask");
    EXPECT_EQ(AiTurnModeRouter::_clampToComposer(askResult, AiAgentMode::debug).reason,
              "Pinned Debug → Ask — Fast-path: pure question → Ask");
    EXPECT_EQ(AiTurnModeRouter::_clampToComposer(askResult, AiAgentMode::auto_), askResult);
    EXPECT_EQ(AiTurnModeRouter::_clampToComposer(askResult, AiAgentMode::plan), AiTurnModeRouteResult::pinned(AiAgentMode::plan));
}

TEST_F(TurnRoutingTest, RouteResultTextFormKeepsFieldOrder)
{
    EXPECT_EQ(AiTurnModeRouteResult::pinned(AiAgentMode::ask).toString(),
              R"({"effectiveMode":"ask","needsTurnPlan":false,"replyDirectly":true,"continuesPriorWork":true,)"
              R"("reason":"Pinned Ask mode"})");
}

TEST(ModeContractTest, FiveContracts)
{
    struct Row {
        AiAgentMode mode;
        QString wire;
        bool answerOnly, continuations, edits, critic, reverts, subagents, autoReview;
        QString opening;
        bool endsWithSubagents;
    };
    const Row rows[] = {
        {AiAgentMode::plan, "plan", true, false, false, false, false, true, false,
         "Mode: Plan — produce a decision-complete plan only; do NOT edit, create, or delete files.", false},
        {AiAgentMode::ask, "agent", true, false, false, false, true, false, true,
         "Mode: Ask — Answer only. Sound natural and opinionated, not templated. Do NOT modify the project or emit "
         "file/code artifacts.",
         false},
        {AiAgentMode::debug, "agent", false, true, true, true, false, true, false,
         "Mode: Debug — iterative debug loop.", true},
        {AiAgentMode::multitask, "agent", false, true, true, true, false, true, false,
         "Mode: Multitask — parallel workstreams. Split independent Action items into separate Task tool calls", false},
        {AiAgentMode::agent, "agent", false, true, true, true, false, true, false,
         "Mode: Agent — do the change they asked for in this same turn. Edit the project now.", true},
        {AiAgentMode::auto_, "agent", false, true, true, true, false, true, false,
         "Mode: Agent — do the change they asked for in this same turn.", true},
    };
    for (const Row &row : rows) {
        const AiCursorModeContract c = AiCursorModeContract::forEffectiveMode(row.mode);
        SCOPED_TRACE(row.opening.toStdString());
        EXPECT_EQ(c.wireMode, row.wire);
        EXPECT_EQ(c.answerOnly, row.answerOnly);
        EXPECT_EQ(c.runsDeliveryContinuations, row.continuations);
        EXPECT_EQ(c.editsProject, row.edits);
        EXPECT_EQ(c.runsCriticLeg, row.critic);
        EXPECT_EQ(c.revertsProjectWrites, row.reverts);
        EXPECT_EQ(c.sendsSubagents, row.subagents);
        EXPECT_EQ(c.autoReview, row.autoReview);
        EXPECT_TRUE(c.modeInstruction.startsWith(row.opening));
        EXPECT_EQ(c.modeInstruction.endsWith(AiCursorModeContract::subagentParagraph()), row.endsWithSubagents);
    }
    EXPECT_TRUE(AiCursorModeContract::forEffectiveMode(AiAgentMode::plan)
                    .modeInstruction.endsWith(AiCursorModeContract::subagentParagraph() +
                                              "\nUse CreatePlan for the reviewable plan body."));
    EXPECT_FALSE(AiCursorModeContract::forEffectiveMode(AiAgentMode::ask).modeInstruction.contains("Subagents"));
}

// The rules each instruction states, in the order it states them.
TEST(ModeContractTest, InstructionsStateTheirRulesInOrder)
{
    const auto inOrder = [](const QString &text, const QStringList &marks) {
        qsizetype from = 0;
        for (const QString &mark : marks) {
            const qsizetype at = text.indexOf(mark, from);
            if (at < 0)
                return mark;
            from = at + mark.size();
        }
        return QString();
    };
    const QString plan = AiCursorModeContract::forEffectiveMode(AiAgentMode::plan).modeInstruction;
    EXPECT_EQ(inOrder(plan, {"\"let's start designing\"", "first slice", "native read/search tools",
                             "`web_search:` / `browse:`", "**`orvane_ask`**", "goal, approach", "`- [ ] …`",
                             "Use REQUIRED ```orvane-status```", "```mermaid```", "```orvane-report```",
                             "Subagents (Task tool)", "Use CreatePlan"}),
              QString());
    const QString ask = AiCursorModeContract::forEffectiveMode(AiAgentMode::ask).modeInstruction;
    EXPECT_EQ(inOrder(ask, {"complete paragraphs", "\"too short to understand\"", "\"what is X?\"",
                            "\"what do you think?\"", "grep, glob, semantic search", "`web_search:` or `browse:`",
                            "```orvane-activity```", "findings by severity", "```orvane-report```",
                            "openable report card."}),
              QString());
    const QString debug = AiCursorModeContract::forEffectiveMode(AiAgentMode::debug).modeInstruction;
    EXPECT_EQ(inOrder(debug, {"1) Form 2–4 concrete hypotheses", "2) Explore", "3) Prefer minimal", "4) Analyze",
                              "5) Apply a minimal fix", "reproduce → diagnose → fix → verify",
                              "findings only — no edits.", "Subagents (Task tool)"}),
              QString());
    const QString multitask = AiCursorModeContract::forEffectiveMode(AiAgentMode::multitask).modeInstruction;
    EXPECT_EQ(inOrder(multitask, {"(subagentType generalPurpose/worker for coding, explore/explorer for research, "
                                  "designReview for read-only visual craft)",
                                  "in parallel without asking", "recommend an order first", "exact file paths",
                                  "Merge results", "Verify after workers finish", "marking it skipped"}),
              QString());
    EXPECT_EQ(inOrder(AiCursorModeContract::subagentParagraph(),
                      {"Subagents (Task tool): delegate automatically when helpful — never ask the user for "
                       "permission to spawn one.",
                       "`explore`", "edit next", "`generalPurpose` / `worker`", "`designReview`",
                       "Launch independent subagents in parallel when safe."}),
              QString());
}

TEST(ModeContractTest, SubagentDefinitionsAreExactJson)
{
    const Json defs = AiCursorModeContract::cursorSubagentDefinitions();
    std::vector<std::string> names;
    for (const auto &[name, value] : defs.items())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"explore", "generalPurpose", "designReview", "explorer", "worker"}));
    EXPECT_EQ(defs["explore"], defs["explorer"]);
    EXPECT_EQ(defs["generalPurpose"], defs["worker"]);
    EXPECT_EQ(defs["explore"].dump(),
              R"({"description":"Read-only deep codebase research — search, read, summarize findings.",)"
              R"("prompt":"You are a Orvane research explorer. Search and read only. Use broad grep, semantic )"
              R"(search, and file reads. Return concise findings with file paths. Do not edit files.",)"
              R"("model":"inherit"})");
    const QString review = QString::fromStdString(defs["designReview"]["prompt"].get<std::string>());
    EXPECT_TRUE(review.startsWith("You are a hidden Orvane design reviewer. Search and read only — never edit files."));
    EXPECT_TRUE(review.contains("(`ux_ui_app` / `ux_ui_game` / `ux_ui_web_basic` / `ux_ui_web` / `ux_ui_web_cinematic`)"));
    EXPECT_TRUE(review.endsWith("Return concise findings with file paths and blocking vs warning. Do not ask the user "
                                "anything."));

    const Json params = {{"effort", "high"}};
    const Json withParams = AiCursorModeContract::cursorSubagentDefinitions(params);
    for (const auto &[name, value] : withParams.items()) {
        EXPECT_EQ(value["modelParams"], params) << name;
        EXPECT_EQ(value["model"], "inherit");
    }
    EXPECT_EQ(withParams["worker"].dump().find("\"model\":\"inherit\",\"modelParams\""), withParams["worker"].dump().find("\"model\""));
}

TEST(ModeContractTest, SwitchModeAndPlanReaders)
{
    const auto target = [](const Json &args, const Json &result, const char *tool) {
        return AiCursorModeContract::switchModeTargetFromToolCall(args, result, QString::fromUtf8(tool));
    };
    EXPECT_EQ(target(Json(R"({"targetModeId":"Plan_Mode"})"), Json(), "SwitchMode"), QString("plan"));
    EXPECT_EQ(target(Json{{"mode", "Ask"}}, Json(), "switch_mode"), QString("ask"));
    EXPECT_EQ(target(Json{{"mode", " "}}, Json{{"value", {{"target_mode", "agent"}}}}, "mcp_switch_mode"),
              QString("agent"));
    EXPECT_EQ(target(Json{{"mode", "Ask"}}, Json(), "mode_switch"), std::nullopt);
    EXPECT_EQ(target(Json("[1]"), Json{{"targetMode", "debug"}}, "SwitchMode"), QString("debug"));
    EXPECT_EQ(target(Json("{not json"), Json(), "SwitchMode"), std::nullopt);
    EXPECT_EQ(AiCursorModeContract::switchModeTargetFromToolCall(Json{{"mode", "plan"}}, Json(), std::nullopt),
              std::nullopt);

    const auto plan = [](const Json &args, const Json &result, const char *tool) {
        return AiCursorModeContract::planBodyFromToolCall(args, result, QString::fromUtf8(tool));
    };
    EXPECT_EQ(plan(Json{{"plan", " "}, {"content", " Step 1 "}}, Json(), "CreatePlan"), QString("Step 1"));
    EXPECT_EQ(plan(Json{{"plan", "A"}}, Json(), "create_plan"), QString("A"));
    EXPECT_EQ(plan(Json{{"plan", "A"}}, Json(), "PlanCreator"), QString("A"));
    EXPECT_EQ(plan(Json{{"plan", "A"}}, Json(), "update_plan"), std::nullopt);
    EXPECT_EQ(plan(Json(R"({"plan":"A"})"), Json(), "CreatePlan"), std::nullopt);
    EXPECT_EQ(plan(Json(R"({"plan":"A"})"), Json{{"value", {{"markdown", "B"}}}}, "CreatePlan"), QString("B"));

    const QString intro = QStringLiteral("Here is what I would do for the settings screen and its tests today.\n");
    const QString reply79 = QString(79, QLatin1Char('x'));
    EXPECT_EQ(AiCursorModeContract::planBodyFromAssistantResponse(reply79), std::nullopt);
    const QString shortSection = intro + "## Implementation plan\n" + QString(39, QLatin1Char('s'));
    EXPECT_EQ(AiCursorModeContract::planBodyFromAssistantResponse(shortSection), shortSection.trimmed());
    const QString longSection = intro + "## Plan for today\n" + QString(40, QLatin1Char('s'));
    EXPECT_EQ(AiCursorModeContract::planBodyFromAssistantResponse(longSection), QString(40, QLatin1Char('s')));
    const QString fourHashes = intro + "#### Plan\n" + QString(60, QLatin1Char('s'));
    EXPECT_EQ(AiCursorModeContract::planBodyFromAssistantResponse(fourHashes), fourHashes.trimmed());
    const QString planning = intro + "## Planning\n" + QString(60, QLatin1Char('s'));
    EXPECT_EQ(AiCursorModeContract::planBodyFromAssistantResponse(planning), planning.trimmed());
}

} // namespace
