#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_tools_send.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/core/clock.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/scripted_context_work.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kPrepLookupTimedOut =
    QStringLiteral("ControllerAiAssistant._refreshReferenceLookupForOutgoingTurn: timed out");
const QString kPrepBodyTimedOut = QStringLiteral("ControllerAiAssistant._prepareContextForOutgoingTurn: timed out");
// Names a repository the lookup knows, so the scan is relevant.
const QString kPrepLookupPrompt = QStringLiteral("Use the moth lights from the lantern_moths repo");
const QString kPrepFoundSection = QStringLiteral("## Referenced repositories\n- lantern_moths");
const QString kPrepRouting = QStringLiteral("Routing mode…");
const QString kPrepPreparing = QStringLiteral("Preparing turn…");
const QString kPrepStarting = QStringLiteral("Starting the turn…");
const QString kPrepScanning = QStringLiteral("Scanning workspace…");

QList<QByteArray> contextPrepRunEvents()
{
    return {
        R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Done."}]}}})",
        R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-C1"}})",
    };
}

AiReferenceLookupResult contextPrepFound()
{
    AiReferenceLookupResult result;
    AiReferenceMention mention;
    mention.name = QStringLiteral("lantern_moths");
    mention.found = true;
    result.mentions.append(mention);
    result.promptSection = kPrepFoundSection;
    return result;
}

// Free coroutines with their inputs by value: a step may come back after
// the test's objects are gone.
QCoro::Task<AiTurnModeRouteOutcome> contextPrepSlowRoute(qint64 ms, AiAgentMode mode)
{
    co_await Clock::instance().delay(ms);
    co_return AiTurnModeRouteOutcome{AiTurnModeRouteResult::pinned(mode), std::nullopt};
}

QCoro::Task<AiTurnModeRouteOutcome> contextPrepFailingRoute()
{
    co_await Clock::instance().delay(10);
    throw std::runtime_error("router_unavailable");
}

QCoro::Task<AiReferenceLookupResult> contextPrepSlowScan(qint64 ms)
{
    co_await Clock::instance().delay(ms);
    co_return contextPrepFound();
}

// A new chat of project P, its prompts sent as the composer sends them, the
// run answered by the loopback gateway. The routing and the workspace scan
// are the test's: immediate, unless a case slows or breaks them.
class ContextPrepTest : public AssistantFixture {
public:
    ContextPrepTest()
    {
        work.route = [](AiAgentMode mode, bool, std::optional<AiAgentMode>, QString) {
            return contextPrepSlowRoute(0, mode);
        };
        work.scan = [this](AiReferenceScanRequest request) {
            scans.append(request);
            return contextPrepSlowScan(0);
        };
        world.contextWork = &work;
        world.codebaseIndexRoot = QStringLiteral("/work/app");
        scriptRun(QStringLiteral("run-C1"), contextPrepRunEvents());
        follow(assistant());
        chatId = newChat(assistant());
    }
    ~ContextPrepTest() override { world.contextWork = nullptr; }

    QString newChat(ControllerAiAssistant &owner)
    {
        const std::optional<QString> made = runTask(owner.chat().createChat());
        EXPECT_TRUE(made);
        return made.value_or(QString());
    }

    // Each status line the panel shows, once per change.
    void follow(ControllerAiAssistant &owner)
    {
        QObject::connect(&owner.streamSurface(), &ChangeNotifier::changed, &listener, [this, &owner] {
            const std::optional<QString> label = owner.streamDisplay().streamingStatusLabel();
            if (label && (statusLines.isEmpty() || statusLines.last() != *label))
                statusLines << *label;
        });
    }

    // Frames, polls and replies pass; the preparation's own limits and the
    // test's slow steps do not.
    bool settle(const std::shared_ptr<Observed<std::optional<QString>>> &out)
    {
        return driveUntil([&out] { return out->done; }, 1000);
    }

    // A send may start more than one leg on the gateway; its first carries
    // what the preparation gathered.
    std::shared_ptr<Observed<std::optional<QString>>> send(const QString &prompt)
    {
        firstBodyOfSend = turnRequestBodies().size();
        return observe(assistant().sendPrompt(prompt));
    }
    QList<QJsonObject> turnBodies() const { return turnRequestBodies(); }
    bool sendWentOut() const { return turnBodies().size() > firstBodyOfSend; }
    QJsonObject sentBody() const { return turnBodies().value(firstBodyOfSend); }
    QString sentMessage() const { return sentBody().value(QStringLiteral("message")).toString(); }

    ScriptedContextWork work;
    QList<AiReferenceScanRequest> scans;
    QStringList statusLines;
    QString chatId;
    qsizetype firstBodyOfSend = 0;
    QObject listener;
};

TEST_F(ContextPrepTest, ATurnGoesOutInItsRoutedModeAfterShowingEachStep)
{
    const AiAgentMode modes[] = {AiAgentMode::ask, AiAgentMode::plan, AiAgentMode::agent, AiAgentMode::debug};
    for (const AiAgentMode mode : modes) {
        SCOPED_TRACE(AiAgentModeX::id(mode).toStdString());
        selectChat(assistant(), newChat(assistant()));
        assistant().chat().setAgentMode(mode);
        statusLines.clear();
        const int routedBefore = logs.count(QStringLiteral("AiTurnModeRouter: {"));

        auto out = send(QStringLiteral("Make the header sticky"));
        ASSERT_TRUE(settle(out));
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();

        ASSERT_TRUE(sendWentOut());
        EXPECT_EQ(sentBody().value(QStringLiteral("mode")).toString(),
                  AiCursorModeContract::forEffectiveMode(mode).wireMode);
        EXPECT_EQ(logs.count(QStringLiteral("AiTurnModeRouter: {")), routedBefore + 1);
        const qsizetype routing = statusLines.indexOf(kPrepRouting);
        const qsizetype preparing = statusLines.indexOf(kPrepPreparing);
        const qsizetype starting = statusLines.indexOf(kPrepStarting);
        EXPECT_GE(routing, 0) << statusLines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_GT(preparing, routing);
        EXPECT_GT(starting, preparing);
        // The prompt names no repository: nothing is scanned.
        EXPECT_TRUE(scans.isEmpty());
        EXPECT_FALSE(statusLines.contains(kPrepScanning));
    }
}

TEST_F(ContextPrepTest, ARepositoryThePromptNamesIsScannedFromTheIndexRootIntoTheTurn)
{
    auto out = send(kPrepLookupPrompt);
    ASSERT_TRUE(settle(out));
    ASSERT_EQ(scans.size(), 1);
    EXPECT_EQ(scans.first().projectRoot, QStringLiteral("/work/app"));
    EXPECT_EQ(scans.first().message, kPrepLookupPrompt);
    EXPECT_TRUE(statusLines.contains(kPrepScanning));
    EXPECT_TRUE(sentMessage().contains(kPrepFoundSection)) << sentMessage().toStdString();

    // Without an index the composer's root is scanned; without either, nothing.
    world.codebaseIndexRoot.reset();
    ASSERT_TRUE(settle(send(kPrepLookupPrompt)));
    ASSERT_EQ(scans.size(), 2);
    EXPECT_EQ(scans.last().projectRoot, QStringLiteral("cloud://P"));
    world.ide.root.reset();
    send(kPrepLookupPrompt);
    pumpFrames(10);
    EXPECT_EQ(scans.size(), 2);
}

TEST_F(ContextPrepTest, AScanPastTwelveSecondsLetsTheTurnGoOutWithoutIt)
{
    work.scan = [this](AiReferenceScanRequest request) {
        scans.append(request);
        return contextPrepSlowScan(15000);
    };
    auto out = send(kPrepLookupPrompt);
    ASSERT_TRUE(driveUntil([this] { return statusLines.contains(kPrepScanning); }, 1000));
    clock.advance(11999);
    pumpFrames(5);
    EXPECT_TRUE(turnBodies().isEmpty());
    EXPECT_EQ(logs.count(kPrepLookupTimedOut), 0);

    clock.advance(1);
    ASSERT_TRUE(settle(out));
    EXPECT_EQ(logs.count(kPrepLookupTimedOut), 1);
    ASSERT_TRUE(sendWentOut());
    EXPECT_FALSE(sentMessage().contains(kPrepFoundSection));

    // The late result comes back after its turn ended: the next turn's scan
    // is its own.
    clock.advance(3000);
    work.scan = [this](AiReferenceScanRequest request) {
        scans.append(request);
        return contextPrepSlowScan(0);
    };
    ASSERT_TRUE(settle(send(kPrepLookupPrompt)));
    EXPECT_EQ(scans.size(), 2);
    EXPECT_TRUE(sentMessage().contains(kPrepFoundSection));
}

TEST_F(ContextPrepTest, APreparationPastFortyFiveSecondsLetsTheTurnGoOut)
{
    assistant().chat().setAgentMode(AiAgentMode::agent);
    work.route = [](AiAgentMode mode, bool, std::optional<AiAgentMode>, QString) {
        return contextPrepSlowRoute(50000, mode);
    };
    auto out = send(QStringLiteral("Add a login screen"));
    ASSERT_TRUE(driveUntil([this] { return statusLines.contains(kPrepRouting); }, 1000));
    clock.advance(44999);
    pumpFrames(5);
    EXPECT_TRUE(turnBodies().isEmpty());
    EXPECT_EQ(logs.count(kPrepBodyTimedOut), 0);

    clock.advance(1);
    ASSERT_TRUE(settle(out));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_EQ(logs.count(kPrepBodyTimedOut), 1);
    EXPECT_TRUE(sendWentOut());
    // The routing that comes back after its turn ended changes no later turn.
    clock.advance(5000);
    work.route = [](AiAgentMode, bool, std::optional<AiAgentMode>, QString) {
        return contextPrepSlowRoute(0, AiAgentMode::ask);
    };
    ASSERT_TRUE(settle(send(QStringLiteral("And a logout button"))));
    EXPECT_EQ(sentBody().value(QStringLiteral("mode")).toString(),
              AiCursorModeContract::forEffectiveMode(AiAgentMode::ask).wireMode);
}

TEST_F(ContextPrepTest, AFailingRoutingIsLoggedAndTheTurnStillGoesOut)
{
    work.route = [](AiAgentMode, bool, std::optional<AiAgentMode>, QString) { return contextPrepFailingRoute(); };
    auto out = send(QStringLiteral("Add a login screen"));
    ASSERT_TRUE(settle(out));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._prepareContextForOutgoingTurn: router_unavailable")), 1);
    EXPECT_TRUE(sendWentOut());
}

TEST_F(ContextPrepTest, AStopDuringRoutingEndsTheTurnBeforeItGoesOut)
{
    assistant().chat().setAgentMode(AiAgentMode::agent);
    work.route = [](AiAgentMode mode, bool, std::optional<AiAgentMode>, QString) {
        return contextPrepSlowRoute(100, mode);
    };
    auto out = send(kPrepLookupPrompt);
    ASSERT_TRUE(driveUntil([this] { return statusLines.contains(kPrepRouting); }, 0));
    assistant().stopStreaming();
    ASSERT_TRUE(settle(out));
    EXPECT_TRUE(scans.isEmpty());
    EXPECT_TRUE(turnBodies().isEmpty());
    EXPECT_FALSE(statusLines.contains(kPrepPreparing));
    EXPECT_TRUE(driveUntil([this] { return !assistant().anyTurnBusy(); }, 5000));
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        work.route = [routingMs = c.routingMs](AiAgentMode mode, bool, std::optional<AiAgentMode>, QString) {
            return contextPrepSlowRoute(routingMs, mode);
        };
        work.scan = [scanMs = c.scanMs](AiReferenceScanRequest) { return contextPrepSlowScan(scanMs); };
        ControllerAiAssistant &owner = makeController();
        selectChat(owner, newChat(owner));
        owner.chat().setAgentMode(AiAgentMode::agent);
        auto out = observe(owner.sendPrompt(kPrepLookupPrompt));
        pumpFrames(5);
        clock.advance(c.goneAtMs);
        pumpFrames(5);
        destroyController(owner);
        clock.advance(60000);
        settleBackgroundWork();
        EXPECT_TRUE(out->done);
    }
}

// The context a turn is built from, outside its preparation.
class ContextSourcesTest : public AssistantFixture {
public:
    static inline const QString kPrepChat = QStringLiteral("A");
    static inline const QString kPrepRoot = QStringLiteral("cloud://P");

    ContextSourcesTest()
    {
        selectChat(assistant(), kPrepChat);
        AiActiveTurnSession &turn = session();
        turn.isStreaming = true;
        turn.isActiveTurn = true;
        turn.pendingTurnUserMessageId = QStringLiteral("m1");
    }

    AiAssistantToolsCore &tools() { return assistant().toolsCore(); }
    AiAssistantCore &core() { return assistant().core(); }
    AiActiveTurnSession &session() { return *core()._ensureTurn(kPrepChat); }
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

TEST_F(ContextSourcesTest, AfterAReplyTheTurnsContextIsClearedAndTheChipRedraws)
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

TEST_F(ContextSourcesTest, AStreamingTurnKeepsItsUsageReportWhenCachesDrop)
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

TEST_F(ContextSourcesTest, ContextSourcesOfATurn)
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

TEST_F(ContextSourcesTest, TheAgentsFolderFallsBackOnlyWhenNoRootIsKnown)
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

TEST_F(ContextSourcesTest, OutgoingEstimatesForBilling)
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

TEST_F(ContextPrepTest, TheProgramsScanFindsASiblingAmongTheDashboardsFoldersOnAWorker)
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
    work.scan = nullptr;

    auto out = send(QStringLiteral("add stripe checkout like dunlo"));
    ASSERT_TRUE(settle(out));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_TRUE(sentMessage().contains(QStringLiteral("- dunlo: RESOLVED at ") + sibling))
        << sentMessage().toStdString();
    EXPECT_TRUE(sentMessage().contains(QStringLiteral("flutter_stripe")));
}

} // namespace
