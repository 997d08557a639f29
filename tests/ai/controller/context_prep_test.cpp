/*
 * Drives the assistant through preparing an outgoing turn (routing, workspace scan, send) and
 * checks what reaches the loopback gateway, the status lines and the log. Routing and scanning are
 * scripted coroutines that wait on the shared clock, so a case starts a send, pumps until a step
 * is waiting, then advances the clock to a chosen side of a time limit. The fixture's sends share
 * one cumulative list of request bodies, so each send notes where its own begin. The later cases
 * call the context pieces directly: cleanup after a reply, cache dropping, root selection and
 * token estimates. One last case lets the program's own scan read real folders.
 */
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_after_reply_steps.h"
#include "app/ai/controller/ai_context_after_reply.h"
#include "app/ai/controller/ai_context_caches.h"
#include "app/ai/controller/ai_outgoing_context_estimate.h"
#include "app/ai/controller/ai_turn_context_sources.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/turn_session.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/core/clock.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/scripted_context_work.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// The two timeout texts are looked up in the captured log. They have to follow the logged wording:
// after a rewording, the checks for a count of 0 would still pass and only the checks for a count
// of 1 would notice.
const QString kPrepLookupTimedOut =
    QStringLiteral("ControllerAiAssistant._refreshReferenceLookupForOutgoingTurn: timed out");
const QString kPrepBodyTimedOut = QStringLiteral("ControllerAiAssistant._prepareContextForOutgoingTurn: timed out");
// Names a repository the lookup knows, so the scan is relevant.
const QString kPrepLookupPrompt = QStringLiteral("Use the moth lights from the lantern_moths repo");
// The scripted scan returns this text as its prompt section, so finding it in the sent message
// shows that the scan result reached the turn.
const QString kPrepFoundSection = QStringLiteral("## Referenced repositories\n- lantern_moths");
// Status labels are compared as whole strings, so they must equal the panel's text exactly,
// including the single ellipsis character.
const QString kPrepRouting = QStringLiteral("Routing mode…");
const QString kPrepPreparing = QStringLiteral("Preparing turn…");
const QString kPrepStarting = QStringLiteral("Starting the turn…");
const QString kPrepScanning = QStringLiteral("Scanning workspace…");

// The smallest complete run: one assistant text, then a finished status. The run id in the second
// event is the one the fixture's constructor scripts.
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
    // The wait is on the shared clock, not on real time, so a 50000 ms routing costs the test
    // nothing and ends only when the clock is moved that far.
    co_await Clock::instance().delay(ms);
    co_return AiTurnModeRouteOutcome{AiTurnModeRouteResult::pinned(mode), std::nullopt};
}

QCoro::Task<AiTurnModeRouteOutcome> contextPrepFailingRoute()
{
    // The short wait makes the exception arrive while the turn is already waiting on the routing.
    // 10 ms lies far below the preparation's limit, so this is seen as a failure and not as a
    // timeout.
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
        // The request is recorded when the scan is started, not when it returns. The size of
        // `scans` therefore also counts scans whose result comes too late to be used.
        work.scan = [this](AiReferenceScanRequest request) {
            scans.append(request);
            return contextPrepSlowScan(0);
        };
        // The world gets a plain pointer to a member of this class, which the destructor has to
        // take back.
        world.contextWork = &work;
        world.codebaseIndexRoot = QStringLiteral("/work/app");
        scriptRun(QStringLiteral("run-C1"), contextPrepRunEvents());
        follow(assistant());
        chatId = newChat(assistant());
    }
    // Members of this class are destroyed before the base fixture is. Without the reset, the base
    // would be torn down while the world still pointed at a `work` that no longer exists.
    ~ContextPrepTest() override { world.contextWork = nullptr; }

    QString newChat(ControllerAiAssistant &owner)
    {
        // A failed creation is reported as a test failure and yields an empty id, so the caller
        // carries on instead of reading an empty optional.
        const std::optional<QString> made = runTask(owner.chat().createChat());
        EXPECT_TRUE(made);
        return made.value_or(QString());
    }

    // Each status line the panel shows, once per change.
    void follow(ControllerAiAssistant &owner)
    {
        // `listener` is the context object of the connection, so the connection ends with it. A
        // missing label is skipped and only neighbouring repeats are merged: a label that returns
        // after a different one is listed again, and `indexOf` then finds its first showing.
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
        // The budget of 1000 is well under the 12 s scan limit and the 45 s preparation limit. A
        // case that wants a limit to pass has to advance the clock itself.
        return driveUntil([&out] { return out->done; }, 1000);
    }

    // A send may start more than one leg on the gateway; its first carries
    // what the preparation gathered.
    std::shared_ptr<Observed<std::optional<QString>>> send(const QString &prompt)
    {
        // Must be read before the prompt is sent. If two bodies are already recorded, the index
        // becomes 2 and `sentBody` reads the third, however many legs follow it. The next send
        // moves the index, so check one send before starting another.
        firstBodyOfSend = turnRequestBodies().size();
        return observe(assistant().sendPrompt(prompt));
    }
    QList<QJsonObject> turnBodies() const { return turnRequestBodies(); }
    bool sendWentOut() const { return turnBodies().size() > firstBodyOfSend; }
    // `value` gives an empty object when nothing has gone out, so `sentMessage` is then an empty
    // string and not an out-of-range access.
    QJsonObject sentBody() const { return turnBodies().value(firstBodyOfSend); }
    QString sentMessage() const { return sentBody().value(QStringLiteral("message")).toString(); }

    ScriptedContextWork work;
    QList<AiReferenceScanRequest> scans;
    QStringList statusLines;
    QString chatId;
    qsizetype firstBodyOfSend = 0;
    // As the last member it is destroyed first, which cuts the status connection while
    // `statusLines` still exists.
    QObject listener;
};

TEST_F(ContextPrepTest, ATurnGoesOutInItsRoutedModeAfterShowingEachStep)
{
    const AiAgentMode modes[] = {AiAgentMode::ask, AiAgentMode::plan, AiAgentMode::agent, AiAgentMode::debug};
    for (const AiAgentMode mode : modes) {
        SCOPED_TRACE(AiAgentModeX::id(mode).toStdString());
        // Each mode gets a fresh chat, so no mode or history is carried over from the previous
        // round.
        selectChat(assistant(), newChat(assistant()));
        assistant().chat().setAgentMode(mode);
        statusLines.clear();
        // The log keeps growing over the four rounds, so the routing entry is checked as an
        // increase of one and not as a total.
        const int routedBefore = logs.count(QStringLiteral("AiTurnModeRouter: {"));

        auto out = send(QStringLiteral("Make the header sticky"));
        ASSERT_TRUE(settle(out));
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();

        ASSERT_TRUE(sendWentOut());
        EXPECT_EQ(sentBody().value(QStringLiteral("mode")).toString(),
                  AiCursorModeContract::forEffectiveMode(mode).wireMode);
        EXPECT_EQ(logs.count(QStringLiteral("AiTurnModeRouter: {")), routedBefore + 1);
        // `indexOf` gives -1 for a label that was not shown. Requiring routing to be at least 0
        // and each later label to be strictly greater proves both that all three appeared and that
        // they came in this order.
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
    // Exactly one scan for one send. The index root is set in the constructor and wins over the
    // composer's root, which is still present here.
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
    // With no root there is nothing to wait for, so the result is dropped and a few frames are
    // pumped to give a scan the chance to start. Only the scan count is checked.
    send(kPrepLookupPrompt);
    pumpFrames(10);
    EXPECT_EQ(scans.size(), 2);
}

TEST_F(ContextPrepTest, AScanPastTwelveSecondsLetsTheTurnGoOutWithoutIt)
{
    work.scan = [this](AiReferenceScanRequest request) {
        scans.append(request);
        // 15 s is longer than the 12 s lookup limit, so the lookup gives up while the scan is
        // still running.
        return contextPrepSlowScan(15000);
    };
    auto out = send(kPrepLookupPrompt);
    // Waiting for the label puts the scan under way before the clock is moved. The 11999 ms below
    // then stay just inside the limit, and the single millisecond after them reaches it.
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
    // One scan per send. A total of 2 shows that the second turn started its own scan and did not
    // take over the late result.
    EXPECT_EQ(scans.size(), 2);
    EXPECT_TRUE(sentMessage().contains(kPrepFoundSection));
}

TEST_F(ContextPrepTest, APreparationPastFortyFiveSecondsLetsTheTurnGoOut)
{
    assistant().chat().setAgentMode(AiAgentMode::agent);
    work.route = [](AiAgentMode mode, bool, std::optional<AiAgentMode>, QString) {
        // 50 s outlasts the 45 s limit of the whole preparation, so the turn has to go out before
        // the routing has answered.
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
    // The logged line is made of the step's name and the text of the thrown exception. The turn's
    // own result carries no error.
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._prepareContextForOutgoingTurn: router_unavailable")), 1);
    EXPECT_TRUE(sendWentOut());
}

TEST_F(ContextPrepTest, AStopDuringRoutingEndsTheTurnBeforeItGoesOut)
{
    assistant().chat().setAgentMode(AiAgentMode::agent);
    work.route = [](AiAgentMode mode, bool, std::optional<AiAgentMode>, QString) {
        return contextPrepSlowRoute(100, mode);
    };
    // This prompt would trigger a scan if the preparation went on past the routing, which gives
    // the empty `scans` below its meaning.
    auto out = send(kPrepLookupPrompt);
    // The routing must still be waiting when the stop arrives, hence a budget of 0 against its 100
    // ms.
    ASSERT_TRUE(driveUntil([this] { return statusLines.contains(kPrepRouting); }, 0));
    assistant().stopStreaming();
    ASSERT_TRUE(settle(out));
    EXPECT_TRUE(scans.isEmpty());
    EXPECT_TRUE(turnBodies().isEmpty());
    EXPECT_FALSE(statusLines.contains(kPrepPreparing));
    // A finished send does not by itself show that the assistant is idle again, so the busy state
    // is waited for separately.
    EXPECT_TRUE(driveUntil([this] { return !assistant().anyTurnBusy(); }, 5000));
}

// The chat's window closes while a step of the preparation waits (the routing
// on the model, the workspace scan on its worker): the steps that come back
// later, before or after the preparation gave up waiting, touch nothing of the
// controller that is gone.
TEST_F(ContextPrepTest, StepsThatComeBackAfterTheControllerIsGoneTouchNothing)
{
    // The times are chosen around the two limits. For a 50 s routing, 1 s is before the 45 s
    // limit, while 46 s is after it but before the routing returns. For a 20 s scan, 1 s and 13 s
    // lie in the same way around the 12 s limit.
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
        // The delay is copied into the closure and passed on by value, so a waiting step holds no
        // reference to the controller or to the test.
        work.route = [routingMs = c.routingMs](AiAgentMode mode, bool, std::optional<AiAgentMode>, QString) {
            return contextPrepSlowRoute(routingMs, mode);
        };
        work.scan = [scanMs = c.scanMs](AiReferenceScanRequest) { return contextPrepSlowScan(scanMs); };
        // A second controller is made for each case because it is destroyed halfway through.
        // `owner` must not be used after that.
        ControllerAiAssistant &owner = makeController();
        selectChat(owner, newChat(owner));
        owner.chat().setAgentMode(AiAgentMode::agent);
        auto out = observe(owner.sendPrompt(kPrepLookupPrompt));
        pumpFrames(5);
        clock.advance(c.goneAtMs);
        pumpFrames(5);
        destroyController(owner);
        // 60 s is longer than either delay, so whatever was still waiting resumes now, with the
        // controller gone.
        clock.advance(60000);
        settleBackgroundWork();
        // `out` is shared state that outlives the controller. The send has to finish even then and
        // may not stay suspended.
        EXPECT_TRUE(out->done);
    }
}

// The context a turn is built from, outside its preparation.
const QString kSourcesRoot = QStringLiteral("cloud://P");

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

// Writes down the assistant's side of the after-reply work; the compaction
// ends when the test says so.
class RecordedAfterReplySteps : public AiContextAfterReply::Steps {
public:
    void dropContextCaches() override { calls << QStringLiteral("drop"); }
    // The id is taken by value because the coroutine goes on after its caller's arguments may be
    // gone. The call is written down before the wait, so "compact A" is listed while the
    // compaction is still open.
    QCoro::Task<void> compactContextForSend(QString chatId) override
    {
        calls << QStringLiteral("compact ") + chatId;
        QFuture<void> done = compaction.future();
        co_await done;
    }
    void refreshUsageChip() override { calls << QStringLiteral("refresh chip"); }
    void redrawUsageChip() override { calls << QStringLiteral("redraw chip"); }
    void notifyUi() override { calls << QStringLiteral("notify ui"); }

    QStringList calls;
    // The test has to call `start` before the run and `finish` to let it continue. Until then the
    // run stays suspended in the compaction.
    QPromise<void> compaction;
};

TEST(ContextSourcesTest, AfterAReplyTheTurnsContextIsClearedAndTheChipRedraws)
{
    for (const bool assistantStays : {true, false}) {
        SCOPED_TRACE(assistantStays ? "the assistant stays" : "the assistant goes during the compaction");
        TurnSession session(QStringLiteral("A"));
        session.adoptPlan(AiTurnPlan{});
        session.adoptReferenceLookup(contextPrepTestLookupResult(QStringLiteral("lantern_moths")));
        session.keepCriticResult(AiTurnCriticResult{});
        AiContextCaches caches;
        caches.configRevision = 4;
        RecordedAfterReplySteps steps;
        steps.compaction.start();
        auto alive = std::make_shared<bool>(true);

        auto out = observe(AiContextAfterReply::run(session, caches, steps, QStringLiteral("A"), alive));
        // The run has gone as far as the compaction and is suspended there. The plan, lookup and
        // critic result must already be cleared at this point, without waiting for the compaction
        // to end.
        EXPECT_FALSE(session.record().activeTurnPlan);
        EXPECT_FALSE(session.record().activeReferenceLookup);
        EXPECT_FALSE(session.record().turnCriticResult);
        // The step from 4 to 5 comes from the run itself, since the recorded drop only writes down
        // its name. It is checked again at the end to show that it happens once.
        EXPECT_EQ(caches.configRevision, 5);
        EXPECT_EQ(steps.calls, (QStringList{QStringLiteral("drop"), QStringLiteral("compact A")}));

        // Releasing the test's pointer is how the run learns that the assistant is gone. It has to
        // look after the compaction, before it touches the steps again.
        if (!assistantStays)
            alive.reset();
        steps.compaction.finish();
        ASSERT_TRUE(pumpUntil([&out] { return out->done; }, 10000));
        EXPECT_EQ(caches.configRevision, 5);
        const QStringList once{QStringLiteral("drop"), QStringLiteral("compact A"), QStringLiteral("refresh chip"),
                               QStringLiteral("redraw chip"), QStringLiteral("notify ui")};
        // With the assistant gone the list stops after its first two entries, drop and compact: no
        // chip or UI call may follow.
        EXPECT_EQ(steps.calls, assistantStays ? once : once.mid(0, 2));
    }
}

// The assistant's own form of those steps, run as a finished reply runs
// them: the chip is drawn exactly once.
class AfterReplyChipTest : public AssistantFixture {
public:
    AfterReplyChipTest() { selectChat(assistant(), chat); }

    const QString chat = QStringLiteral("A");
};

TEST_F(AfterReplyChipTest, TheAssistantsStepsDrawTheChipOnceAfterAReply)
{
    int chipRedraws = 0;
    // The listener ends with the test: the chip's debounced refresh may fire later.
    QObject listener;
    // Connected after the fixture has selected the chat, so the count starts with the after-reply
    // work.
    QObject::connect(&assistant().usageChipSurface(), &ChangeNotifier::changed, &listener,
                     [&chipRedraws] { ++chipRedraws; });
    // The session and caches belong to the test. Only the steps work on the real assistant, and
    // the session uses the id of the chat selected there.
    TurnSession turn(chat);
    AiContextCaches caches;
    AiAssistantAfterReplySteps steps(assistant().toolsCore(), assistant().core());
    auto alive = std::make_shared<bool>(true);

    auto out = observe(AiContextAfterReply::run(turn, caches, steps, chat, alive));
    drain(out);
    EXPECT_TRUE(out->done);
    EXPECT_EQ(chipRedraws, 1);
}

TEST(ContextSourcesTest, AStreamingTurnKeepsItsUsageReportWhenCachesDrop)
{
    for (const bool streaming : {true, false}) {
        SCOPED_TRACE(streaming ? "streaming" : "not streaming");
        AiContextCaches caches;
        caches.configRevision = 3;
        caches.contextWindow = ConversationContextWindow{};
        caches.contextWindowKey = 5;
        caches.workspaceEstimate = 120;
        caches.workspaceEstimateKey = 6;
        caches.usageReport = AiContextUsageReport{};
        caches.usageReportKey = 7;

        // Each cached value is dropped together with its key, which goes back to 0. While
        // streaming, the usage report and its key 7 are the one pair that stays.
        caches.drop(streaming);
        EXPECT_EQ(bool(caches.usageReport), streaming);
        EXPECT_EQ(caches.usageReportKey, streaming ? 7 : 0);
        EXPECT_FALSE(caches.contextWindow);
        EXPECT_EQ(caches.contextWindowKey, 0);
        EXPECT_FALSE(caches.workspaceEstimate);
        EXPECT_EQ(caches.workspaceEstimateKey, 0);
        // Dropping is not a change of configuration.
        EXPECT_EQ(caches.configRevision, 3);
    }
}

TEST(ContextSourcesTest, ContextSourcesOfATurn)
{
    // Whitespace around the prompt is trimmed before the heading is put in front.
    EXPECT_EQ(AiTurnContextSources::contextualUserMessage(QStringLiteral("  \n Add a login screen \t\n")),
              QStringLiteral("## User request\nAdd a login screen"));
    EXPECT_EQ(AiTurnContextSources::contents(QStringLiteral(" Add a login screen ")),
              QList<AiChatContent>{AiChatContent::user(QStringLiteral("## User request\nAdd a login screen"))});

    AiComposerContextChip file;
    file.path = QStringLiteral(" lib/main.dart ");
    AiComposerContextChip blank;
    blank.path = QStringLiteral("  ");
    AiComposerContextChip none;
    AiComposerContextChip folder;
    folder.path = QStringLiteral("lib/src");
    // Paths come back trimmed and in chip order. A blank path and a chip without a path are left
    // out, so four chips give two paths.
    EXPECT_EQ(AiTurnContextSources::chipPaths({file, blank, none, folder}),
              (QStringList{QStringLiteral("lib/main.dart"), QStringLiteral("lib/src")}));

    RecordingAiIdePort ide;
    ide.root = kSourcesRoot;
    ide.openPaths = {QStringLiteral("lib/main.dart")};
    ide.activePath = QStringLiteral("lib/main.dart");
    const AiIdePromptContext context = AiTurnContextSources::ideContext(ide);
    EXPECT_EQ(context.mode, QStringLiteral("code"));
    EXPECT_EQ(context.openFilePaths, ide.openPaths);
    EXPECT_EQ(context.projectRoot, kSourcesRoot);
    EXPECT_EQ(context.activeFilePath, QStringLiteral("lib/main.dart"));
}

TEST(ContextSourcesTest, TheAgentsFolderFallsBackOnlyWhenNoRootIsKnown)
{
    const QString fallback = QStringLiteral("/tmp/fallback");
    const QString project = QStringLiteral("P");
    struct Case {
        const char *name;
        std::optional<QString> pinnedRoot;
        std::optional<QString> pinnedProject;
        std::optional<QString> composerRoot;
        QString expected;
    };
    const Case cases[] = {
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, fallback},
        {"pinned root", QStringLiteral("/work/app"), project, QStringLiteral("cloud://Q"),
         QStringLiteral("/work/app")},
        {"composer root without a project", std::nullopt, std::nullopt, QStringLiteral("/work/other"),
         QStringLiteral("/work/other")},
        {"composer root of the pinned project", std::nullopt, project, kSourcesRoot, kSourcesRoot},
        {"composer root of another project", std::nullopt, project, QStringLiteral("cloud://Q"), kSourcesRoot},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = AiTurnContextSources::projectRoot(c.pinnedRoot, c.pinnedProject, c.composerRoot, {});
        EXPECT_EQ(AiTurnContextSources::agentCwd(root, fallback), c.expected);
    }
    // A chat without a session takes the project it is asked for.
    EXPECT_EQ(AiTurnContextSources::projectRoot({}, {}, {}, project), kSourcesRoot);
    EXPECT_EQ(AiTurnContextSources::agentCwd(AiTurnContextSources::projectRoot({}, {}, {}, {}), fallback), fallback);
    // The session's own project outranks the one asked for; a blank one does not.
    EXPECT_EQ(AiTurnContextSources::projectRoot({}, project, {}, QStringLiteral("Q")), kSourcesRoot);
    EXPECT_EQ(AiTurnContextSources::projectRoot({}, QStringLiteral(" "), {}, project), kSourcesRoot);
}

TEST(ContextSourcesTest, OutgoingEstimatesForBilling)
{
    const qint64 draft = ConversationContextHelper::instance().estimateTokens(QStringLiteral("Add a login screen"));
    ASSERT_GT(draft, 0);
    struct Case {
        qint64 sentTokens;
        qint64 draftTokens;
        qint64 expected;
    };
    // A negative count is taken as 0 on either side before the two are added: -50 with a draft
    // gives just the draft, 1200 with -3 gives 1200, and -1 with -1 gives 0.
    for (const Case &c : {Case{0, draft, draft}, Case{1200, draft, 1200 + draft}, Case{-50, draft, draft},
                          Case{1200, -3, 1200}, Case{-1, -1, 0}}) {
        EXPECT_EQ(AiOutgoingContextEstimate::tokens(c.sentTokens, c.draftTokens), c.expected)
            << c.sentTokens << " " << c.draftTokens;
    }
    EXPECT_EQ(AiOutgoingContextEstimate::tokens(0, ConversationContextHelper::instance().estimateTokens(QString())),
              std::max<qint64>(0, ConversationContextHelper::instance().estimateTokens(QString())));

    struct Output {
        int ratioPercent;
        qint64 input;
        qint64 expected;
    };
    // The share is rounded up: 50 percent of 3 is 1.5 and gives 2, 33 percent of 10 is 3.3 and
    // gives 4. An input of zero or less gives 0.
    const Output outputs[] = {{100, 1000, 1000}, {100, 0, 0}, {100, -5, 0}, {50, 3, 2}, {33, 10, 4}, {0, 1000, 0}};
    for (const Output &o : outputs) {
        EXPECT_EQ(AiOutgoingContextEstimate::assumedOutputTokens(o.input, o.ratioPercent), o.expected)
            << o.ratioPercent << " " << o.input;
    }
}

// Estimates with a settable count of what the chat sends already.
class SettableContextEstimates : public AiContextEstimates {
public:
    qint64 estimateOutgoingContextTokens(const QString &prompt) const override
    {
        return AiOutgoingContextEstimate::tokens(sentTokens,
                                                 ConversationContextHelper::instance().estimateTokens(prompt));
    }
    qint64 _assumedOutputContextTokens(qint64 inputTokens) const override
    {
        // At 100 percent the assumed output equals the input, so raising `sentTokens` raises both
        // parts of the estimate.
        return AiOutgoingContextEstimate::assumedOutputTokens(inputTokens, 100);
    }
    qint64 sentTokens = 0;
};

class OutgoingEstimateBillingTest : public AssistantFixture {};

TEST_F(OutgoingEstimateBillingTest, TheDraftCheckCountsWhatTheChatSendsAlready)
{
    world.billingSettings = AiBillingSettings{};
    SettableContextEstimates estimates;
    AiAssistantBilling &billing = assistant().billing();
    billing.useContextEstimates(estimates);
    const qint64 alone = billing.estimateRequiredBillingTokens(QStringLiteral("Add a login screen"));
    ASSERT_GT(alone, 0);
    // Changed after the estimates were handed over. The higher second result shows that billing
    // reads the live object and not a copy.
    estimates.sentTokens = 100000;
    EXPECT_GT(billing.estimateRequiredBillingTokens(QStringLiteral("Add a login screen")), alone);
    // Billing still refers to the local `estimates`, which ends with this test body while the
    // assistant lives on, so the assistant's own source is put back first.
    billing.useContextEstimates(assistant().toolsCore());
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
    // Closing writes the buffered text to disk before the scan reads the file.
    pubspec.close();
    // The dashboard's name is capitalised while the prompt and the folder use lower case, so the
    // match may not depend on case in the dashboard name.
    world.dashboardProjectFolders = {{QStringLiteral("Dunlo"), sibling}};
    // Removing the scripted scan leaves the program's own one to run against the real folder.
    work.scan = nullptr;

    auto out = send(QStringLiteral("add stripe checkout like dunlo"));
    ASSERT_TRUE(settle(out));
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    // The resolved path shows that the folder was found, and the package name below shows that its
    // pubspec was read as well.
    EXPECT_TRUE(sentMessage().contains(QStringLiteral("- dunlo: RESOLVED at ") + sibling))
        << sentMessage().toStdString();
    EXPECT_TRUE(sentMessage().contains(QStringLiteral("flutter_stripe")));
}

} // namespace
