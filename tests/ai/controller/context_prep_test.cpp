#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_tools_send.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/core/clock.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/forwarding_turn_runner.h"

#include <QDir>
#include <QFile>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kPrepChat = QStringLiteral("A");
const QString kPrepRoot = QStringLiteral("cloud://P");
const QString kPrepLookupTimedOut =
    QStringLiteral("ControllerAiAssistant._refreshReferenceLookupForOutgoingTurn: timed out");
const QString kPrepBodyTimedOut = QStringLiteral("ControllerAiAssistant._prepareContextForOutgoingTurn: timed out");
// Names a repository the lookup knows, so the scan is relevant.
const QString kPrepLookupPrompt = QStringLiteral("Use the moth lights from the lantern_moths repo");

// The program's runner, with the preparation lines it was asked to show
// written down in order.
class PrepLineRecordingRunner final : public ForwardingTurnRunner {
public:
    using ForwardingTurnRunner::ForwardingTurnRunner;

    QStringList prepLines;

    void _patchOutgoingPrepDisplay(const TurnScope &scope, const QString &label) override
    {
        prepLines.append(label);
        ForwardingTurnRunner::_patchOutgoingPrepDisplay(scope, label);
    }
};

AiReferenceLookupResult contextPrepTestLookupResult(const QString &repo)
{
    AiReferenceLookupResult result;
    AiReferenceMention mention;
    mention.name = repo;
    mention.found = true;
    result.mentions.append(mention);
    result.promptSection = QStringLiteral("## Referenced repositories\n- ") + repo;
    return result;
}

// Chat A's outgoing turn, streaming with its stored user message, as the send
// pipeline hands it to the preparation.
class ContextPrepTest : public AssistantFixture {
public:
    ContextPrepTest()
    {
        auto runner = std::make_unique<PrepLineRecordingRunner>(assistant(), service);
        recorder = runner.get();
        assistant().installTurnRunner(std::move(runner));
        selectChat(assistant(), kPrepChat);
        beginTurn(QStringLiteral("m1"));
        tools()._referenceScanner = [this](AiReferenceScanRequest request) -> QCoro::Task<AiReferenceLookupResult> {
            scans.append(request);
            co_await Clock::instance().delay(scanDelayMs);
            co_return contextPrepTestLookupResult(QStringLiteral("lantern_moths"));
        };
    }

    AiAssistantToolsCore &tools() { return assistant().toolsCore(); }
    AiAssistantCore &core() { return assistant().core(); }
    AiActiveTurnSession &session() { return *core()._ensureTurn(kPrepChat); }

    void beginTurn(const QString &userMessageId)
    {
        AiActiveTurnSession &turn = session();
        turn.isStreaming = true;
        turn.isActiveTurn = true;
        turn.pendingTurnUserMessageId = userMessageId;
    }

    std::shared_ptr<Observed<AiContextPlan>> prepare(const QString &prompt)
    {
        return observe(core()._runWithTurn<AiContextPlan>(kPrepChat, [this, prompt](TurnScope scope) {
            return tools()._prepareContextForOutgoingTurn(scope, kPrepChat, prompt);
        }));
    }

    std::shared_ptr<Observed<AiContextPlan>> prepareToEnd(const QString &prompt)
    {
        auto out = prepare(prompt);
        drain(out);
        return out;
    }

    PrepLineRecordingRunner *recorder = nullptr;
    QList<AiReferenceScanRequest> scans;
    qint64 scanDelayMs = 0;
};

TEST_F(ContextPrepTest, OnlyActingModesPinTheTurnToTheOpenProjectAndItsRoot)
{
    struct Case {
        AiAgentMode composerMode;
        bool pins;
    };
    const Case cases[] = {
        {AiAgentMode::ask, false},   {AiAgentMode::plan, false},     {AiAgentMode::agent, true},
        {AiAgentMode::debug, true},  {AiAgentMode::multitask, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(AiAgentModeX::id(c.composerMode).toStdString());
        core()._removeTurnSession(kPrepChat);
        beginTurn(QStringLiteral("m1"));
        assistant().chat()._agentMode = c.composerMode;
        auto out = prepareToEnd(QStringLiteral("Make the header sticky"));
        ASSERT_TRUE(out->value);
        EXPECT_EQ(session().effectiveAgentModeForTurn, c.composerMode);
        EXPECT_EQ(tools()._agentModeByChatId.value(kPrepChat), c.composerMode);
        EXPECT_EQ(session().projectId, c.pins ? std::optional<QString>(kProjectId) : std::nullopt);
        EXPECT_EQ(session().projectRoot, c.pins ? std::optional<QString>(kPrepRoot) : std::nullopt);
    }
}

TEST_F(ContextPrepTest, LaterTurnsOfTheChatKeepTheFirstPinnedProject)
{
    assistant().chat()._agentMode = AiAgentMode::agent;
    prepareToEnd(QStringLiteral("Add a login screen"));
    ASSERT_EQ(session().projectId, kProjectId);

    world.openProjectId = QStringLiteral("Q");
    world.ide.root = QStringLiteral("cloud://Q");
    beginTurn(QStringLiteral("m2"));
    prepareToEnd(QStringLiteral("And a logout button"));
    EXPECT_EQ(session().projectId, kProjectId);
    EXPECT_EQ(session().projectRoot, kPrepRoot);
    EXPECT_EQ(tools()._agentCwdForChat(kPrepChat, QStringLiteral("/tmp/fallback")), kPrepRoot);
}

TEST_F(ContextPrepTest, NoOpenProjectOrNoRootPinsNothing)
{
    assistant().chat()._agentMode = AiAgentMode::agent;
    world.ide.root.reset();
    prepareToEnd(QStringLiteral("Add a login screen"));
    EXPECT_EQ(session().projectId, std::nullopt);

    world.ide.root = kPrepRoot;
    world.openProjectId.reset();
    beginTurn(QStringLiteral("m2"));
    prepareToEnd(QStringLiteral("Add a login screen"));
    EXPECT_EQ(session().projectId, std::nullopt);
    EXPECT_EQ(session().projectRoot, std::nullopt);
}

TEST_F(ContextPrepTest, PreparationResetsTheTurnsContextAndShowsItsSteps)
{
    session().activeTurnPlan = AiTurnPlan{};
    session().activeReferenceLookup = contextPrepTestLookupResult(QStringLiteral("stale"));
    tools()._contextWindowCache = ConversationContextWindow{};
    tools()._workspaceContextEstimate = 42;
    const qint64 revision = tools()._contextConfigRevision;

    prepareToEnd(QStringLiteral("Make the header sticky"));

    EXPECT_EQ(tools()._contextConfigRevision, revision + 1);
    EXPECT_FALSE(tools()._contextWindowCache);
    EXPECT_FALSE(tools()._workspaceContextEstimate);
    EXPECT_FALSE(session().activeTurnPlan);
    // The prompt names no repository: no scan, and the stale result is gone.
    EXPECT_FALSE(session().activeReferenceLookup);
    EXPECT_TRUE(scans.isEmpty());
    EXPECT_EQ(session().firebaseModelId, assistant().chat()._resolvedFirebaseModelId());
    EXPECT_EQ(recorder->prepLines,
              (QStringList{QStringLiteral("Routing mode…"), QStringLiteral("Preparing turn…"),
                           QStringLiteral("Starting the turn…")}));
    EXPECT_EQ(logs.count(QStringLiteral("AiTurnModeRouter: {")), 1);
}

TEST_F(ContextPrepTest, ARestartOfTheSamePromptSkipsCompactionAndLookup)
{
    world.codebaseIndexRoot = QStringLiteral("/work/app");
    assistant().toolsSend()._restartSamePrompt = true;
    auto out = prepareToEnd(kPrepLookupPrompt);
    ASSERT_TRUE(out->value);
    EXPECT_TRUE(scans.isEmpty());
    EXPECT_FALSE(session().activeReferenceLookup);
    EXPECT_EQ(recorder->prepLines.last(), QStringLiteral("Starting the turn…"));
    EXPECT_FALSE(recorder->prepLines.contains(QStringLiteral("Scanning workspace…")));

    // The same prompt sent afresh is scanned, from the codebase index's root.
    assistant().toolsSend()._restartSamePrompt = false;
    beginTurn(QStringLiteral("m2"));
    recorder->prepLines.clear();
    prepareToEnd(kPrepLookupPrompt);
    ASSERT_EQ(scans.size(), 1);
    EXPECT_EQ(scans.first().projectRoot, QStringLiteral("/work/app"));
    EXPECT_EQ(scans.first().message, kPrepLookupPrompt);
    EXPECT_EQ(session().activeReferenceLookup, contextPrepTestLookupResult(QStringLiteral("lantern_moths")));
    EXPECT_TRUE(recorder->prepLines.contains(QStringLiteral("Scanning workspace…")));
}

TEST_F(ContextPrepTest, ASlowLookupLetsTheTurnGoOnAndItsLateResultServesOnlyItsOwnTurn)
{
    scanDelayMs = 15000;
    auto out = prepare(kPrepLookupPrompt);
    clock.advance(11999);
    EXPECT_FALSE(out->done);
    clock.advance(1);
    finish(out);
    EXPECT_TRUE(out->value);
    EXPECT_EQ(logs.count(kPrepLookupTimedOut), 1);
    EXPECT_FALSE(session().activeReferenceLookup);

    clock.advance(3000);
    EXPECT_EQ(session().activeReferenceLookup, contextPrepTestLookupResult(QStringLiteral("lantern_moths")));

    // The next turn has begun when the scan of the previous one comes back.
    session().activeReferenceLookup.reset();
    auto slow = prepare(kPrepLookupPrompt);
    clock.advance(12000);
    finish(slow);
    beginTurn(QStringLiteral("m2"));
    clock.advance(3000);
    EXPECT_EQ(scans.size(), 2);
    EXPECT_FALSE(session().activeReferenceLookup);
}

TEST_F(ContextPrepTest, ABodyPastItsLimitGivesTheEmptyPlanAndWritesOnlyWhileItsTurnRuns)
{
    assistant().chat()._agentMode = AiAgentMode::agent;
    tools()._modeRouter = [](AiAgentMode mode, bool, std::optional<AiAgentMode>,
                             QString) -> QCoro::Task<AiTurnModeRouteOutcome> {
        co_await Clock::instance().delay(50000);
        co_return AiTurnModeRouteOutcome{AiTurnModeRouteResult::pinned(mode), std::nullopt};
    };
    auto out = prepare(QStringLiteral("Add a login screen"));
    clock.advance(44999);
    EXPECT_FALSE(out->done);
    clock.advance(1);
    finish(out);
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, AiContextPlan{});
    EXPECT_EQ(logs.count(kPrepBodyTimedOut), 1);

    // Its own turn still runs: the rest of the steps land on it.
    clock.advance(5000);
    EXPECT_EQ(session().effectiveAgentModeForTurn, AiAgentMode::agent);
    EXPECT_EQ(session().projectId, kProjectId);

    // Another turn has taken the chat when the routing ends: nothing lands.
    core()._removeTurnSession(kPrepChat);
    beginTurn(QStringLiteral("m1"));
    auto late = prepare(QStringLiteral("Add a login screen"));
    clock.advance(45000);
    finish(late);
    core()._removeTurnSession(kPrepChat);
    beginTurn(QStringLiteral("m2"));
    const qint64 revision = tools()._contextConfigRevision;
    clock.advance(5000);
    EXPECT_EQ(session().effectiveAgentModeForTurn, std::nullopt);
    EXPECT_EQ(session().projectId, std::nullopt);
    EXPECT_EQ(tools()._contextConfigRevision, revision);
}

TEST_F(ContextPrepTest, AnAbortDuringRoutingEndsThePreparationThere)
{
    assistant().chat()._agentMode = AiAgentMode::agent;
    world.codebaseIndexRoot = QStringLiteral("/work/app");
    tools()._modeRouter = [this](AiAgentMode mode, bool, std::optional<AiAgentMode>,
                                 QString) -> QCoro::Task<AiTurnModeRouteOutcome> {
        co_await Clock::instance().delay(100);
        core()._markUserAbortedTurn(kPrepChat);
        co_return AiTurnModeRouteOutcome{AiTurnModeRouteResult::pinned(mode), std::nullopt};
    };
    const qint64 revision = tools()._contextConfigRevision;
    auto out = prepareToEnd(kPrepLookupPrompt);
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, AiContextPlan{});
    EXPECT_EQ(tools()._contextConfigRevision, revision);
    EXPECT_TRUE(scans.isEmpty());
    EXPECT_FALSE(tools()._agentModeByChatId.contains(kPrepChat));
    EXPECT_EQ(recorder->prepLines, QStringList{QStringLiteral("Routing mode…")});
    EXPECT_EQ(logs.count(QStringLiteral("_prepareContextForOutgoingTurn")), 0);
}

// The chat's window closes while a step of the preparation waits (the routing
// on the model, the workspace scan on its worker): the steps that come back
// later, before or after the preparation gave up waiting, touch nothing of the
// controller that is gone.
TEST_F(ContextPrepTest, StepsThatComeBackAfterTheControllerIsGoneTouchNothing)
{
    const struct {
        const char *name;
        qint64 routingMs;
        qint64 scanMs;
        qint64 goneAtMs;
    } cases[] = {
        {"GoneWhileTheRoutingWaits", 50000, 0, 1000},
        {"GoneAfterThePreparationStoppedWaitingOnTheRouting", 50000, 0, 46000},
        {"GoneWhileTheScanRuns", 0, 20000, 1000},
        {"GoneAfterTheLookupStoppedWaitingOnTheScan", 0, 20000, 13000},
    };
    world.codebaseIndexRoot = QStringLiteral("/work/app");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerAiAssistant &owner = makeController();
        selectChat(owner, kPrepChat);
        owner.chat()._agentMode = AiAgentMode::agent;
        AiActiveTurnSession &turn = *owner.core()._ensureTurn(kPrepChat);
        turn.isStreaming = true;
        turn.isActiveTurn = true;
        turn.pendingTurnUserMessageId = QStringLiteral("m1");
        owner.toolsCore()._modeRouter = [routingMs = c.routingMs](AiAgentMode mode, bool, std::optional<AiAgentMode>,
                                                                  QString) -> QCoro::Task<AiTurnModeRouteOutcome> {
            co_await Clock::instance().delay(routingMs);
            co_return AiTurnModeRouteOutcome{AiTurnModeRouteResult::pinned(mode), std::nullopt};
        };
        owner.toolsCore()._referenceScanner =
            [scanMs = c.scanMs](AiReferenceScanRequest) -> QCoro::Task<AiReferenceLookupResult> {
            co_await Clock::instance().delay(scanMs);
            co_return contextPrepTestLookupResult(QStringLiteral("lantern_moths"));
        };
        ControllerAiAssistant *const ownerPtr = &owner;
        auto out = observe(owner.core()._runWithTurn<AiContextPlan>(kPrepChat, [ownerPtr](TurnScope scope) {
            return ownerPtr->toolsCore()._prepareContextForOutgoingTurn(scope, kPrepChat, kPrepLookupPrompt);
        }));
        clock.advance(c.goneAtMs);
        destroyController(owner);
        clock.advance(60000);
        settleBackgroundWork();
        EXPECT_TRUE(out->done);
    }
}

TEST_F(ContextPrepTest, AFailingStepIsLoggedAndTheTurnGoesOnWithTheEmptyPlan)
{
    tools()._modeRouter = [](AiAgentMode, bool, std::optional<AiAgentMode>,
                             QString) -> QCoro::Task<AiTurnModeRouteOutcome> {
        co_await Clock::instance().delay(10);
        throw std::runtime_error("router_unavailable");
    };
    auto out = prepareToEnd(QStringLiteral("Add a login screen"));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._prepareContextForOutgoingTurn: router_unavailable")), 1);
}

TEST_F(ContextPrepTest, AfterAReplyTheTurnsContextIsClearedAndTheChipRedraws)
{
    session().activeTurnPlan = AiTurnPlan{};
    session().activeReferenceLookup = contextPrepTestLookupResult(QStringLiteral("lantern_moths"));
    session().turnCriticResult = AiTurnCriticResult{};
    int chipRedraws = 0;
    // The listener ends with the test: the chip's debounced refresh may fire later.
    QObject listener;
    QObject::connect(&assistant().usageChipSurface(), &ChangeNotifier::changed, &listener,
                     [&chipRedraws] { ++chipRedraws; });
    const qint64 revision = tools()._contextConfigRevision;

    auto out = observe(core()._runWithTurn<void>(
        kPrepChat, [this](TurnScope scope) { return tools()._reconfigureContextAfterAssistantTurn(scope); }));
    drain(out);
    EXPECT_FALSE(session().activeTurnPlan);
    EXPECT_FALSE(session().activeReferenceLookup);
    EXPECT_FALSE(session().turnCriticResult);
    EXPECT_EQ(tools()._contextConfigRevision, revision + 1);
    EXPECT_EQ(chipRedraws, 1);
}

TEST_F(ContextPrepTest, AStreamingTurnKeepsItsUsageReportWhenCachesDrop)
{
    tools()._usageReportCache = AiContextUsageReport{};
    tools()._usageReportCacheKey = 7;
    tools()._invalidateContextCaches();
    EXPECT_TRUE(tools()._usageReportCache);
    EXPECT_EQ(tools()._usageReportCacheKey, 7);

    session().isStreaming = false;
    tools()._invalidateContextCaches();
    EXPECT_FALSE(tools()._usageReportCache);
    EXPECT_EQ(tools()._usageReportCacheKey, 0);
}

TEST_F(ContextPrepTest, ContextSourcesOfATurn)
{
    EXPECT_EQ(AiAssistantToolsCore::_buildContextualUserMessage(QStringLiteral("  \n Add a login screen \t\n")),
              QStringLiteral("## User request\nAdd a login screen"));
    auto contents = observe(tools()._buildContents(AiContextPlan{}, QStringLiteral(" Add a login screen ")));
    finish(contents);
    EXPECT_EQ(*contents->value,
              QList<AiChatContent>{AiChatContent::user(QStringLiteral("## User request\nAdd a login screen"))});

    AiComposerContextChip file;
    file.path = QStringLiteral(" lib/main.dart ");
    AiComposerContextChip blank;
    blank.path = QStringLiteral("  ");
    AiComposerContextChip none;
    AiComposerContextChip folder;
    folder.path = QStringLiteral("lib/src");
    assistant().toolsSend()._composerContextChips = {file, blank, none, folder};
    EXPECT_EQ(tools()._composerContextChipPaths(), (QStringList{QStringLiteral("lib/main.dart"), QStringLiteral("lib/src")}));

    world.ide.openPaths = {QStringLiteral("lib/main.dart")};
    world.ide.activePath = QStringLiteral("lib/main.dart");
    const AiIdePromptContext ide = tools()._ideContextForPrompt();
    EXPECT_EQ(ide.mode, QStringLiteral("code"));
    EXPECT_EQ(ide.openFilePaths, world.ide.openPaths);
    EXPECT_EQ(ide.projectRoot, kPrepRoot);
    EXPECT_EQ(ide.activeFilePath, QStringLiteral("lib/main.dart"));
}

TEST_F(ContextPrepTest, TheAgentsFolderFallsBackOnlyWhenNoRootIsKnown)
{
    const QString fallback = QStringLiteral("/tmp/fallback");
    struct Case {
        const char *name;
        std::optional<QString> pinnedRoot;
        std::optional<QString> pinnedProject;
        std::optional<QString> composerRoot;
        QString expected;
    };
    const Case cases[] = {
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, fallback},
        {"pinned root", QStringLiteral("/work/app"), kProjectId, QStringLiteral("cloud://Q"),
         QStringLiteral("/work/app")},
        {"composer root without a project", std::nullopt, std::nullopt, QStringLiteral("/work/other"),
         QStringLiteral("/work/other")},
        {"composer root of the pinned project", std::nullopt, kProjectId, kPrepRoot, kPrepRoot},
        {"composer root of another project", std::nullopt, kProjectId, QStringLiteral("cloud://Q"), kPrepRoot},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        core()._removeTurnSession(kPrepChat);
        session().projectRoot = c.pinnedRoot;
        session().projectId = c.pinnedProject;
        world.ide.root = c.composerRoot;
        EXPECT_EQ(tools()._agentCwdForChat(kPrepChat, fallback), c.expected);
    }
    // A chat without a session takes the project it is asked for.
    world.ide.root.reset();
    EXPECT_EQ(tools()._projectRootForTurn(QStringLiteral("B"), kProjectId), kPrepRoot);
    EXPECT_EQ(tools()._agentCwdForChat(QStringLiteral("B"), fallback), fallback);
}

TEST_F(ContextPrepTest, OutgoingEstimatesForBilling)
{
    const qint64 draft = ConversationContextHelper::instance().estimateTokens(QStringLiteral("Add a login screen"));
    ASSERT_GT(draft, 0);
    struct Case {
        qint64 sentTokens;
        qint64 expected;
    };
    for (const Case &c : {Case{0, draft}, Case{1200, 1200 + draft}, Case{-50, draft}}) {
        tools()._usageChipSnapshot.sentTokens = c.sentTokens;
        EXPECT_EQ(tools().estimateOutgoingContextTokens(QStringLiteral("Add a login screen")), c.expected);
    }
    tools()._usageChipSnapshot.sentTokens = 0;
    EXPECT_EQ(tools().estimateOutgoingContextTokens(QString()),
              std::max<qint64>(0, ConversationContextHelper::instance().estimateTokens(QString())));

    struct Output {
        int ratioPercent;
        qint64 input;
        qint64 expected;
    };
    const Output outputs[] = {{100, 1000, 1000}, {100, 0, 0}, {100, -5, 0}, {50, 3, 2}, {33, 10, 4}, {0, 1000, 0}};
    for (const Output &o : outputs) {
        world.billingSettings.assumedOutputRatioPercent = o.ratioPercent;
        EXPECT_EQ(tools()._assumedOutputContextTokens(o.input), o.expected) << o.ratioPercent << " " << o.input;
    }

    // The draft check counts what the chip says is sent.
    world.billingSettings = AiBillingSettings{};
    const qint64 alone = assistant().billing().estimateRequiredBillingTokens(QStringLiteral("Add a login screen"));
    tools()._usageChipSnapshot.sentTokens = 100000;
    EXPECT_GT(assistant().billing().estimateRequiredBillingTokens(QStringLiteral("Add a login screen")), alone);
}

TEST_F(ContextPrepTest, TheLookupScansTheDashboardsFoldersOnAWorker)
{
    // A cloud project: a sibling repository is found only among the
    // dashboard's local folders.
    QTemporaryDir folders;
    const QString sibling = folders.path() + QStringLiteral("/dunlo");
    ASSERT_TRUE(QDir().mkpath(sibling));
    QFile pubspec(sibling + QStringLiteral("/pubspec.yaml"));
    ASSERT_TRUE(pubspec.open(QIODevice::WriteOnly));
    pubspec.write("name: dunlo\ndependencies:\n  flutter_stripe: ^10.0.0\n");
    pubspec.close();
    world.dashboardProjectFolders = {{QStringLiteral("Dunlo"), sibling}};

    ControllerAiAssistant &other = makeController();
    selectChat(other, kPrepChat);
    other.core()._ensureTurn(kPrepChat)->pendingTurnUserMessageId = QStringLiteral("m1");
    const QString prompt = QStringLiteral("add stripe checkout like dunlo");
    auto out = observe(other.core()._runWithTurn<void>(kPrepChat, [&other, prompt](TurnScope scope) {
        return other.toolsCore()._refreshReferenceLookupForOutgoingTurn(scope, kPrepChat, prompt);
    }));
    ASSERT_TRUE(pumpUntil([&] { return out->done; }));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    const std::optional<AiReferenceLookupResult> &found = other.core()._ensureTurn(kPrepChat)->activeReferenceLookup;
    ASSERT_TRUE(found);
    ASSERT_EQ(found->findings.size(), 1);
    EXPECT_EQ(found->findings.first().dependencyHits, QStringList{QStringLiteral("flutter_stripe")});
    EXPECT_TRUE(found->promptSection.contains(QStringLiteral("- dunlo: RESOLVED at ") + sibling));
}

} // namespace
