// The one text an agent run receives: which sections a chat's state puts in
// it, and the one-shot notes that go with exactly one run.

#include "app/ai/activity/ai_turn_planner.h"
#include "app/ai/composer/ai_reference_design_extract_helper.h"
#include "app/ai/composer/orvane_stack_meta_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/runner/ai_assistant_stack_infrastructure.h"
#include "tests/ai/qstring_printer.h"
#include "tests/ai/runner/open_turn_fixture.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

// Looks at single steps of the stream: compose() and seed() call them inside chat A's turn scope
// instead of sending a whole turn. The skill context, resume note and IDE evidence are fixed
// marker texts, so a test can tell which sections are in a message and where they stand.
class TurnTaskMessageTest : public AssistantFixture {
public:
    TurnTaskMessageTest()
    {
        selectChat(assistant(), QStringLiteral("A"));
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        skill.text = QStringLiteral("PRIVATE SKILL CONTEXT");
    }

    // turnRunner() gives a more general type. The cast to a reference throws std::bad_cast when
    // the runner is of another kind, so a test stops there and does not go on with a wrong object.
    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    // Composing has effects: it uses up the one-shot notes of the turn, so two calls in a row can
    // give different texts. The callback has run by the time _runWithTurnSync() returns, which is
    // why it may write to a local by reference.
    QString compose(int budget, AiAgentMode mode = AiAgentMode::agent, const QString &request = QStringLiteral("Add a logout button"))
    {
        AiAssistantCursorStream &stream = runner();
        QString out;
        assistant().core()._runWithTurnSync(QStringLiteral("A"), [&](const TurnScope &scope) {
            out = stream._composeCursorTaskMessage(scope, budget, QStringLiteral("RESUME NOTE"),
                                                   AiCursorModeContract::forEffectiveMode(mode), skill,
                                                   QStringLiteral("IDE EVIDENCE"), request);
        });
        return out;
    }

    // The step is asynchronous, so its callback holds copies of the message, prompt and images,
    // and just the stream is taken by reference. If the step yields no value the result is "<no
    // result>", which equals none of the expected messages and fails the comparison.
    QString seed(const QString &message, const QString &prompt, const QList<CursorSendImage> &images = {})
    {
        AiAssistantCursorStream &stream = runner();
        auto out = observe(assistant().core()._runWithTurn<QString>(
            QStringLiteral("A"), [&stream, message, prompt, images](TurnScope scope) {
                return stream._seedReferenceDesignBriefIfNeeded(scope, images, message, prompt);
            }));
        drain(out, 1000);
        return out->value.value_or(QStringLiteral("<no result>"));
    }

    // Two earlier turns of chat A in the transcript.
    void earlierTurns(const QString &answer, const QString &question = QStringLiteral("How do I sign in?"))
    {
        // The transcript is assigned directly, so nothing else learns of the change. The context
        // caches have to be dropped afterwards, or a message could be built from the history as it
        // was before.
        assistant().transcript()._messages = {
            chatMessage(QStringLiteral("u1"), MessageRole::user, question, QStringLiteral("A")),
            chatMessage(QStringLiteral("a1"), MessageRole::assistant, answer, QStringLiteral("A"))};
        assistant().toolsCore()._invalidateContextCaches();
    }

    // Kept so that a test can change the plan, mode, agent id or notes of the same session between
    // two calls.
    std::shared_ptr<TurnSession> turn;
    OrvaneCursorSkillContext skill;
};

// Taken from the contract itself, so the expected messages follow its wording and fix just its
// place.
const QString kTaskMode = AiCursorModeContract::forEffectiveMode(AiAgentMode::agent).modeInstruction;

} // namespace

TEST_F(TurnTaskMessageTest, AFreshTurnCarriesItsHistoryAndAStickyFollowUpOnlyWhatTheAgentLacks)
{
    earlierTurns(QStringLiteral("Use the login screen."));
    const QString fresh = compose(200000);
    // Compared as a whole, which fixes the order of the sections and the blank lines between them:
    // mode, skills, resume note, evidence, history, the rule about follow-ups, and the request
    // last. A new section has to be added here at its place.
    EXPECT_EQ(fresh, QStringLiteral("## Orvane composer mode (binding)\n") + kTaskMode
                         + QStringLiteral("\n\nPRIVATE SKILL CONTEXT\n\nRESUME NOTE\n\nIDE EVIDENCE\n\n"
                                          "## Recent conversation (same Orvane chat — binding context)\n"
                                          "Earlier turns in this chat. Follow-ups (\"step 2\", \"that\", \"can I…\") "
                                          "refer to this thread.\n\nUser:\nHow do I sign in?\n\nAssistant:\n"
                                          "Use the login screen.\n\n"
                                          "Read ## Recent conversation before acting. Follow-ups refer to that "
                                          "thread — do not invent a different topic.\n\n"
                                          "## User request\nAdd a logout button"));

    // The chat's agent keeps its own conversation.
    turn->apply(TurnRunAdvanced{.agentId = QStringLiteral("agent-1")});
    // With an agent id the skill context, the history and the rule about follow-ups drop out. The
    // mode, resume note, evidence and request belong to the current turn and are sent again.
    EXPECT_EQ(compose(200000), QStringLiteral("## Orvane composer mode (binding)\n") + kTaskMode
                                   + QStringLiteral("\n\nRESUME NOTE\n\nIDE EVIDENCE\n\n## User request\nAdd a logout button"));
    // Unless the next send was marked fresh.
    runner()._freshSendChatIds.insert(QStringLiteral("A"));
    // The agent id is still set, so the mark outweighs it: the message is the very text of the
    // first call, history and skills included.
    EXPECT_EQ(compose(200000), fresh);
}

TEST_F(TurnTaskMessageTest, ARecentTurnIsCutToWhatTheContextBudgetAffords)
{
    // The question is the long text here, 3000 characters of one letter, so the length that is
    // left shows exactly where it was cut.
    earlierTurns(QStringLiteral("Use the login screen."), QString(3000, QLatin1Char('w')));
    // Below 32000 a text is cut to 1199 characters and an ellipsis, 1200 together. From 32000 it
    // is 2399 and the ellipsis, 2400 together, and at 64000 all 3000 characters fit. The rows
    // 31999 and 32000 fix the edge, and a budget of 0 still gets the smallest step and not an
    // empty turn.
    const struct {
        int budget;
        qsizetype kept;
    } cases[] = {{30000, 1199}, {31999, 1199}, {32000, 2399}, {64000, 3000}, {0, 1199}};
    for (const auto &c : cases) {
        const QString message = compose(c.budget);
        const bool cut = c.kept < 3000;
        const QString expected = cut ? QString(c.kept, QLatin1Char('w')) + QStringLiteral("…")
                                     : QString(3000, QLatin1Char('w'));
        // The labels before and after the text are part of the match, so a text that is even one
        // letter longer or shorter does not pass.
        EXPECT_TRUE(message.contains(QStringLiteral("User:\n") + expected + QStringLiteral("\n\nAssistant:")))
            << c.budget << message.left(600).toStdString();
    }
}

TEST_F(TurnTaskMessageTest, AnswerOnlyTurnsGetTheirRulesInsteadOfTheFollowUpLine)
{
    earlierTurns(QStringLiteral("Use the login screen."));
    const QString asked = compose(200000, AiAgentMode::ask);
    EXPECT_TRUE(asked.contains(QStringLiteral("## Orvane answer-only turn\nThis is Answer mode")));
    EXPECT_FALSE(asked.contains(QStringLiteral("Read ## Recent conversation before acting.")));
    // compose() uses its default agent mode here, so it is the planned intent, a question, that
    // brings the answer-only rules.
    AiTurnPlan plan;
    plan.intent = AiTurnIntent::question;
    turn->adoptPlan(plan);
    EXPECT_TRUE(compose(200000).contains(QStringLiteral("## Orvane answer-only turn")));
}

TEST_F(TurnTaskMessageTest, TheMidTurnNoteAndTheAttachmentsOverlayReachExactlyOneMessage)
{
    // The note has spaces around it and the overlay ends in a newline. The expected end of the
    // first message shows that both are trimmed, and that the note comes before the overlay.
    turn->setMidTurnVerifyNote(QStringLiteral("  Run the tests again.  "));
    turn->setAttachmentOverlay(QStringLiteral("## Attached images\n2 screenshots\n"));
    const QString first = compose(200000);
    EXPECT_TRUE(first.endsWith(QStringLiteral("## User request\nAdd a logout button\n\n"
                                              "## Orvane mid-turn verify (binding)\nRun the tests again.\n\n"
                                              "## Attached images\n2 screenshots")))
        << first.toStdString();
    // Nothing is set between the two calls. The first message took both texts and cleared them
    // from the session, so the second one ends with the request again. A text that stayed would be
    // repeated to the agent in each later run.
    const QString second = compose(200000);
    EXPECT_TRUE(second.endsWith(QStringLiteral("## User request\nAdd a logout button"))) << second.toStdString();
    EXPECT_FALSE(turn->midTurnVerifyNote());
    EXPECT_FALSE(turn->record().pendingAttachmentOverlay);
}

TEST_F(TurnTaskMessageTest, ADesignTurnAskingToMatchALookWithoutAnImageIsToldToAskAndCallsNoModel)
{
    const QString prompt = QStringLiteral("Make the landing page look like this");
    const QString message = QStringLiteral("## User request\n") + prompt;
    // Not a design turn: unchanged.
    EXPECT_EQ(seed(message, prompt), message);
    AiTurnPlan plan;
    plan.intent = AiTurnIntent::uiPolish;
    turn->adoptPlan(plan);
    // Counted after the first call, so the difference belongs to the design turn alone. Together
    // with the empty ledger it shows that the instruction is put together locally, without a model
    // call or a billed turn.
    const qsizetype requestsBefore = server.requests().size();
    // The instruction goes in front and the message follows it unchanged, so the agent reads the
    // order to ask before the request itself.
    EXPECT_EQ(seed(message, prompt),
              QStringLiteral("## Binding — missing visual reference\n"
                             "The user asked to match a look (\"like this\") but attached no image.\n"
                             "Call **`orvane_ask`** once: ask them to attach a screenshot/moodboard or\n"
                             "describe the look. Do not invent a reference. Do not start file edits until\n"
                             "they answer.\n\n")
                  + message);
    EXPECT_EQ(server.requests().size(), requestsBefore);
    EXPECT_EQ(ledgerTurnCount(), 0);
}

TEST_F(TurnTaskMessageTest, APlanKeepsItsToDosOnlyWhileTheUserIsAskedWhichReferenceWasMeant)
{
    const QString prompt = QStringLiteral("Add a login screen with email and password, then a settings page");
    // The fallback plan must have to-dos for this prompt. Otherwise the empty list expected below
    // would prove nothing about their removal.
    const AiTurnPlan fallback = AiTurnPlanner::instance().fallbackPlanFromUserMessage(AiAgentMode::agent, prompt);
    ASSERT_FALSE(fallback.todo.isEmpty());
    turn->routeAgentMode(AiAgentMode::agent);
    // Runs the planner step once and leaves its result in the turn's record. The inner callback is
    // asynchronous and therefore holds its own copy of the prompt.
    const auto plan = [this, &prompt] {
        AiAssistantCursorStream &stream = runner();
        auto out = observe(assistant().core()._runWithTurn<void>(
            QStringLiteral("A"), [&stream, prompt](TurnScope scope) {
                return stream._runOrvaneTurnPlannerIfNeeded(scope, QStringLiteral("/work/A"), prompt);
            }));
        drain(out, 1000);
        ASSERT_TRUE(turn->record().activeTurnPlan);
    };

    // No reference is in doubt: the turn gets a plan, but its list is emptied, and the label that
    // announces tasks is not shown.
    plan();
    EXPECT_TRUE(turn->record().activeTurnPlan->todo.isEmpty());
    EXPECT_NE(turn->record().cachedStreamingStatusLabel, QStringLiteral("Tasks ready\u2026"));

    // One default-built mention together with the clarification flag is enough to put the turn
    // into the state where the user has to be asked.
    AiReferenceLookupResult lookup;
    AiReferenceMention mention;
    lookup.mentions = {mention};
    lookup.needsClarification = true;
    turn->adoptReferenceLookup(lookup);
    // The same prompt is planned again in the same turn. The plan from the first call, with its
    // empty list, does not keep the second from having to-dos, so the lookup makes the difference.
    plan();
    EXPECT_FALSE(turn->record().activeTurnPlan->todo.isEmpty());
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Tasks ready\u2026"));
}

TEST_F(TurnTaskMessageTest, TheStackOverlaysFollowTheRequestInTheirOrderBeforeTheOneShotNotes)
{
    // Without a known stack the request closes the binding part.
    EXPECT_TRUE(compose(200000).endsWith(QStringLiteral("## User request\nAdd a logout button")));

    OrvaneStackMetaModel meta;
    meta.projectTypeId = QStringLiteral("web_basic");
    meta.stack = QStringLiteral("web");
    meta.verifyCommand = QStringLiteral("npm run build");
    meta.webFlavor = QStringLiteral("next");
    // The stack and the Firebase binding are held by the runner, the note by the turn. They come
    // from different places but must end up in one fixed order after the request.
    runner().stackInfrastructure().setStackMeta(meta);
    runner()._activeFirebaseBinding = IntegrationBindingModel{QStringLiteral("shop-prod"), QStringLiteral("Shop")};
    turn->setMidTurnVerifyNote(QStringLiteral("Run the tests again."));

    QString expected = QStringLiteral("## User request\nAdd a logout button");
    // Lists the overlays in the order the message must have. Which of them have text for a web
    // stack is left to the helpers: a blank one is skipped, since joining it would add empty lines
    // that the message does not contain.
    for (const QString &overlay :
         {OrvaneStackMetaHelper::webStackAgentOverlay(meta), OrvaneStackMetaHelper::flutterWorkspaceSdkAgentOverlay(meta),
          OrvaneStackMetaHelper::flutterFirebaseAgentOverlay(meta),
          OrvaneStackMetaHelper::firebaseProjectScopeOverlay(runner()._activeFirebaseBinding),
          OrvaneStackMetaHelper::figmaAgentOverlay(), OrvaneStackMetaHelper::orvaneRezererIdeFeaturesOverlay(meta)}) {
        if (!overlay.trimmed().isEmpty())
            expected += QStringLiteral("\n\n") + overlay.trimmed();
    }
    // The one-shot note comes after the stack overlays, so it is the last thing in the message.
    expected += QStringLiteral("\n\n## Orvane mid-turn verify (binding)\nRun the tests again.");
    const QString message = compose(200000);
    EXPECT_TRUE(message.endsWith(expected)) << message.toStdString();
    // A web stack names its stack, the Firebase scope its linked project.
    EXPECT_FALSE(OrvaneStackMetaHelper::webStackAgentOverlay(meta).trimmed().isEmpty());
    // The loop above skips blank overlays and so could not notice one that had lost its text.
    // These checks ask for the text itself.
    EXPECT_TRUE(message.contains(QStringLiteral("## Firebase project scope (binding — enforced)")));
    EXPECT_TRUE(message.contains(QStringLiteral("shop-prod")));
    EXPECT_TRUE(message.contains(QStringLiteral("## Figma (official MCP)")));
}

// The skill loader is told the turn's mode, auto as agent, and the skills
// planned; a skill budget of 4,000 tokens or less, or a context budget
// below 40,000, drops the MAX extras.
TEST_F(TurnTaskMessageTest, SkillSignalsCarryTheTurnsModeAndKeepTheMaxExtrasOnlyWithRoomForThem)
{
    // routed is the mode set on the turn, told the mode the skill loader hears. auto_ becomes
    // agent, while multitask, ask and plan go through as they are. The first two rows write code,
    // ask and plan do not.
    const struct {
        AiAgentMode routed;
        AiAgentMode told;
        bool writesCode;
    } modes[] = {
        {AiAgentMode::auto_, AiAgentMode::agent, true},
        {AiAgentMode::multitask, AiAgentMode::multitask, true},
        {AiAgentMode::ask, AiAgentMode::ask, false},
        {AiAgentMode::plan, AiAgentMode::plan, false},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(AiAgentModeX::id(m.routed).toStdString());
        turn->routeAgentMode(m.routed);
        AiSkillTurnSignals told;
        assistant().core()._runWithTurnSync(QStringLiteral("A"), [&](const TurnScope &scope) {
            told = runner()._buildSkillTurnSignals(scope, {QStringLiteral("design")});
        });
        EXPECT_EQ(told.mode, m.told);
        EXPECT_EQ(told.writesCode, m.writesCode);
        EXPECT_EQ(told.skillIds, QStringList{QStringLiteral("design")});
        EXPECT_FALSE(told.maxMode);
    }

    // With this model selected the high tier must give at least 40000 tokens of context and the
    // low tier fewer. The loop asserts that first, so a change in the tiers shows up as such and
    // not as a wrong result of the rule.
    assistant().setSelectedModelId(QStringLiteral("claude-haiku-4-5"));
    AiSkillTurnSignals max;
    max.maxMode = true;
    max.maxContextMode = true;
    // Each dropped row breaks one condition alone: 4000 with the high tier fails on the skill
    // budget, 4001 with the low tier on the context budget. 4001 with the high tier meets both, so
    // the extras stay.
    const struct {
        const char *tier;
        qint64 skillBudget;
        bool kept;
    } budgets[] = {
        {"high", 4001, true},
        {"high", 4000, false},
        {"low", 4001, false},
    };
    for (const auto &b : budgets) {
        SCOPED_TRACE(b.tier);
        assistant().toolsCore().contextBudget().restoreContextBudgetTierId(QString::fromLatin1(b.tier));
        const qint64 contextBudget = assistant().contextTokenBudget();
        ASSERT_GT(contextBudget, 0);
        ASSERT_EQ(contextBudget >= 40000, QLatin1String(b.tier) == QLatin1String("high")) << contextBudget;
        // Both flags go in as true, so a false one in the result was cleared by this call. They
        // are kept or dropped together.
        const AiSkillTurnSignals given = runner()._skillSignalsForBudget(max, b.skillBudget);
        EXPECT_EQ(given.maxMode, b.kept);
        EXPECT_EQ(given.maxContextMode, b.kept);
    }
}

TEST_F(TurnTaskMessageTest, ADesignTurnWithImagesGetsTheBriefReadFromThemAndAFailedReadAnEmptyOne)
{
    const QString prompt = QStringLiteral("A bakery landing page in this style");
    const QString message = QStringLiteral("## User request\n") + prompt;
    const QList<CursorSendImage> images = {{QStringLiteral("iVBORw0KGgo="), std::nullopt, QStringLiteral("image/png")}};
    AiTurnPlan plan;
    // The intent is a new feature here, not the polish of an existing screen: with an image it
    // gets a brief too.
    plan.intent = AiTurnIntent::newFeature;
    turn->adoptPlan(plan);
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    ASSERT_TRUE(openBilledTurn(QStringLiteral("A")));
    // The scripted reply has spaces around its text and the expected brief has none, so the reply
    // is trimmed before it is put into the overlay.
    scriptRun(QStringLiteral("run-D1"),
              {R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"  ## Design brief\n- **goal:** bakery  "}]}}})",
               R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-D1"}})"});
    const struct {
        const char *name;
        bool folderReady;
        QString brief;
    } cases[] = {
        {"Read", true, QStringLiteral("## Design brief\n- **goal:** bakery")},
        // The call fails without a project folder: logged, and the turn goes on without a brief.
        {"ReadFails", false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folderReady)
            world.ide.root = project.path();
        else
            world.ide.root.reset();
        logs.clear();
        // Taken anew for each case, so the run started in the first one is not counted in the
        // second.
        const qsizetype startsBefore = gatewayRunStartMessages(server).size();

        // The overlay for one image stands in front of the message in both cases. A failed read
        // costs the turn its brief, but the agent is still told about the attached image.
        EXPECT_EQ(seed(message, prompt, images),
                  AiReferenceDesignExtractHelper::imageBindingOverlay(1, c.brief) + QStringLiteral("\n\n") + message);
        // The label is expected whether or not the read succeeds.
        EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Reading reference images\u2026"));
        const QStringList starts = gatewayRunStartMessages(server).mid(startsBefore);
        // Without a project folder the step fails before it reaches the gateway, so no run is
        // started, and the one log line below is the trace it leaves.
        ASSERT_EQ(starts.size(), c.folderReady ? 1 : 0);
        if (c.folderReady) {
            EXPECT_TRUE(starts.front().startsWith(QStringLiteral("You extract a Orvane design brief")));
        }
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._seedReferenceDesignBriefIfNeeded: "
                                            "Project folder is not ready on disk.")),
                  c.folderReady ? 0 : 1);
    }
}
