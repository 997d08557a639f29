/*
 * Exercises the loop that carries an agent run's events into a chat's turn, on a fake clock.
 * Events enter a leg's queue, thoughts are merged, and drawn frames apply them a few at a time
 * until the leg ends as done, failed or detached. The first fixture feeds one leg by hand, the
 * second runs whole legs on an in-process gateway, and the third polls a loopback server. Tests
 * script the run's log and start reply before they start a leg, then move clock and frames to the
 * moment they check. Fixtures that own a runner stop its legs before destroying it.
 */
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/ai/runner/ai_cursor_run_leg.h"
#include "app/core/after_frame.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/get_storage_helper.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_workspace_gateway.h"

#include <QObject>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <deque>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kStillWorking = QStringLiteral("Still working\u2026");
// A quiet poll is held this long on the fake clock. Waits that need its answer allow a second
// more.
constexpr qint64 kQuietPollMs = 20000;

// Builds an event as the leg receives it, already parsed. A duration of 0 leaves the field unset,
// because the merge cases must tell "no duration" from a number.
CursorStreamEvent loopThinking(qint64 seq, const QString &text, qint64 durationMs = 0)
{
    CursorStreamEvent event = CursorStreamEvent::make(CursorStreamEventKind::message);
    event.messageType = QStringLiteral("thinking");
    event.text = text;
    event.seq = seq;
    if (durationMs > 0)
        event.thinkingDurationMs = durationMs;
    event.runId = QStringLiteral("run-1");
    return event;
}

CursorStreamEvent loopText(qint64 seq, const QString &text)
{
    CursorStreamEvent event = CursorStreamEvent::make(CursorStreamEventKind::message);
    event.messageType = QStringLiteral("assistant");
    event.text = text;
    event.seq = seq;
    return event;
}

// A leg over a stream the test feeds by hand, recording what it applies.
class RunLegTest : public ::testing::Test {
public:
    RunLegTest()
    {
        // The producer only hands over its sink and returns. From then on the tests are the
        // producer and push events whenever they like.
        stream.emplace([this](std::shared_ptr<CursorEventSink> given) -> QCoro::Task<void> {
            sink = std::move(given);
            co_return;
        });
        // Throwing comes before the append, so `applied` lists just the events that went through.
        // With throwOnSeq at 0 nothing throws.
        leg = std::make_shared<AiCursorRunLeg>(&context, [this](AiCursorRunLeg &, const CursorStreamEvent &event) {
            if (throwOnSeq && event.seq == throwOnSeq)
                throw std::runtime_error(thrownText.toStdString());
            applied.append(event);
        });
        // The leg needs the stream itself and not only its events, since it pauses the producer
        // when its queue grows too long.
        leg->attach(*stream);
        // By the end of this call the sink has to be in place: the tests emit into it right away.
        subscription = stream->listen([this](const CursorStreamEvent &event) { leg->offer(event); }, {},
                                      [this] { leg->closeStream(); });
    }
    // The listeners point into this fixture, and `applied` is destroyed before `subscription`
    // because it is declared after it. Cancelling here ends the delivery while both still exist.
    ~RunLegTest() override { subscription.cancel(); }

    // One drawn frame; what it applied.
    qsizetype frame()
    {
        // Counts only what this frame added, so a test can check the share of a single frame
        // without clearing the list.
        const qsizetype before = applied.size();
        AfterFrame::pump();
        return applied.size() - before;
    }

    // Declared first and so destroyed last: the leg and the stream, which run on this clock, are
    // gone before it.
    FakeClock clock;
    LogCapture logs;
    QObject context;
    std::optional<CursorEventStream> stream;
    std::shared_ptr<CursorEventSink> sink;
    std::shared_ptr<AiCursorRunLeg> leg;
    Subscription subscription;
    QList<CursorStreamEvent> applied;
    qint64 throwOnSeq = 0;
    QString thrownText;
};

} // namespace

TEST_F(RunLegTest, ThinkingDeltasWithinTheWindowReachTheTurnAsOneMessage)
{
    // Eleven deltas, 7 ms apart: all inside the 80 ms window the first opened.
    for (int i = 1; i <= 11; ++i) {
        // The fourth delta carries 900 ms while the others carry 10 to 110, so neither the last
        // duration nor the sum can pass for the longest one.
        sink->emitEvent(loopThinking(i, QStringLiteral("  step %1 ").arg(i), i == 4 ? 900 : 10 * i));
        if (i < 11)
            clock.advance(7);
    }
    // Ten gaps of 7 ms put the clock at 70 ms, still inside the window, so a frame has nothing to
    // apply.
    EXPECT_EQ(frame(), 0);
    // Moves to 79 ms, one short of the end. Were the window renewed by later deltas, it would last
    // until 150 ms and the next step would show nothing.
    clock.advance(80 - 70 - 1);
    frame();
    EXPECT_TRUE(applied.isEmpty());
    clock.advance(1);
    // The clock lets the frame that follows run; draw one in case it did not.
    frame();
    ASSERT_EQ(applied.size(), 1);
    const CursorStreamEvent &merged = applied.front();
    EXPECT_EQ(merged.messageType, QStringLiteral("thinking"));
    QStringList steps;
    for (int i = 1; i <= 11; ++i)
        steps << QStringLiteral("step %1").arg(i);
    // The padding around the single texts is gone and one space joins them, in the order they
    // arrived.
    EXPECT_EQ(merged.text, steps.join(QLatin1Char(' ')));
    EXPECT_EQ(merged.seq, 11);
    EXPECT_EQ(merged.thinkingDurationMs, 900);
    EXPECT_EQ(merged.runId, QStringLiteral("run-1"));
}

TEST(RunLegMergeTest, AMergedThoughtKeepsTheNewestNumberAndTheLongestDuration)
{
    // The helper always sets a number, so it has to be taken away again for the case without one.
    CursorStreamEvent unnumbered = loopThinking(0, QStringLiteral("b"));
    unnumbered.seq.reset();
    // An unset text means that the merge returns no event at all. Out of order, 7 then 5 gives 7:
    // the highest number counts, not the last one. Durations 30 and 20 give 30. For the numbers 0
    // and none the result is none, as the last event has it.
    const struct {
        const char *name;
        QList<CursorStreamEvent> batch;
        std::optional<QString> text;
        std::optional<qint64> seq;
        std::optional<qint64> durationMs;
    } cases[] = {
        {"OutOfOrder", {loopThinking(7, "a", 30), loopThinking(5, " b ", 20)}, QStringLiteral("a b"), 7, 30},
        {"NoDuration", {loopThinking(3, "a"), loopThinking(4, "b")}, QStringLiteral("a b"), 4, std::nullopt},
        {"UnnumberedKeepTheLastOnesNumber", {loopThinking(0, "a"), unnumbered}, QStringLiteral("a b"),
         std::nullopt, std::nullopt},
        {"BlankTextsAreDropped", {loopThinking(1, " "), loopThinking(2, "x")}, QStringLiteral("x"), 2, std::nullopt},
        {"NothingSaid", {loopThinking(1, " \n")}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<CursorStreamEvent> merged = AiCursorRunLeg::mergeThinking(c.batch);
        ASSERT_EQ(merged.has_value(), c.text.has_value()) << c.name;
        // Both sides are empty here, as the assertion above made sure, so there is nothing further
        // to compare.
        if (!merged)
            continue;
        EXPECT_EQ(merged->text, c.text) << c.name;
        EXPECT_EQ(merged->seq, c.seq) << c.name;
        EXPECT_EQ(merged->thinkingDurationMs, c.durationMs) << c.name;
    }
}

TEST_F(RunLegTest, AnEventThatMustStayApartFlushesTheWaitingThoughtsFirst)
{
    // These two are thoughts by type, yet may not be merged into the waiting ones because they
    // also carry usage or a balance.
    CursorStreamEvent withUsage = loopThinking(3, QStringLiteral("counted"));
    withUsage.usage = AiCursorUsage{10, 2, 0, 0, 0};
    CursorStreamEvent withBalance = loopThinking(3, QStringLiteral("paid"));
    withBalance.balanceAfter = 900;
    const struct {
        const char *name;
        CursorStreamEvent apart;
    } cases[] = {
        {"Usage", withUsage},
        {"Balance", withBalance},
        {"Text", loopText(3, QStringLiteral("Done."))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one leg, so what the case before applied must go first.
        applied.clear();
        sink->emitEvent(loopThinking(1, QStringLiteral("one")));
        sink->emitEvent(loopThinking(2, QStringLiteral("two")));
        // This event closes the open batch early. The order matters: were it applied before the
        // batch, the turn would see number 3 ahead of 2.
        sink->emitEvent(c.apart);
        // No window had to pass: the two thoughts went ahead of it at once.
        EXPECT_EQ(frame(), 2);
        ASSERT_EQ(applied.size(), 2);
        EXPECT_EQ(applied.at(0).text, QStringLiteral("one two"));
        EXPECT_EQ(applied.at(0).seq, 2);
        EXPECT_EQ(applied.at(1).text, c.apart.text);
        EXPECT_EQ(applied.at(1).seq, 3);
    }
}

// The numbers to keep in mind are 41 queued when the pause sets in, three applied per frame, still
// paused at 14 and running again at 11.
TEST_F(RunLegTest, ABacklogPausesTheStreamAndEachFrameAppliesAtMostThreeEvents)
{
    for (int i = 1; i <= 50; ++i)
        sink->emitEvent(loopText(i, QStringLiteral("c%1 ").arg(i)));
    // Ends the stream while nine events are still held back. The end must not overtake them, or
    // the leg would close with 41 of the 50.
    sink->end();
    // The 41st event paused the producer; the rest wait on its side.
    EXPECT_EQ(leg->queuedCount(), 41);
    EXPECT_TRUE(leg->isPaused());
    // Nine frames take 27 of the 41 events and leave 14, which is still too many for the producer
    // to go on.
    for (int f = 1; f <= 9; ++f)
        ASSERT_EQ(frame(), 3) << f;
    EXPECT_EQ(leg->queuedCount(), 14);
    EXPECT_TRUE(leg->isPaused());
    // The frame that leaves 11 lets the producer go on.
    ASSERT_EQ(frame(), 3);
    EXPECT_FALSE(leg->isPaused());
    // The frame left 11, and the nine events held back by the producer followed at once: 11 + 9 =
    // 20.
    EXPECT_EQ(leg->queuedCount(), 20);
    // The stream has nothing more to give, but the leg is complete only when its own queue is
    // empty too.
    EXPECT_TRUE(leg->isStreamClosed());
    EXPECT_FALSE(leg->isCompleted());
    // Twenty events need seven frames, the last one with two. A frame that drew nothing would loop
    // here forever, so the lower bound stops the test.
    while (!leg->isCompleted()) {
        const qsizetype drawn = frame();
        ASSERT_GE(drawn, 1);
        ASSERT_LE(drawn, 3);
    }
    ASSERT_EQ(applied.size(), 50);
    // Consecutive numbers from 1 to 50 show that the pause neither lost, repeated nor reordered an
    // event.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(applied.at(i).seq, i + 1);
    // Completing again changes nothing.
    leg->complete();
    EXPECT_TRUE(leg->completion().isFinished());
}

TEST_F(RunLegTest, AnEventThatFailsToApplyIsLoggedAndTheDrainGoesOn)
{
    throwOnSeq = 2;
    // The thrown text contains a token, because exception texts go to the log and have to be
    // redacted on the way.
    thrownText = QStringLiteral("bad chunk runToken=rt-secret-7f3a9c");
    for (int i = 1; i <= 3; ++i)
        sink->emitEvent(loopText(i, QStringLiteral("c%1").arg(i)));
    // All three events were taken in one frame. The second one threw, which cost neither the third
    // event nor the rest of the drain.
    EXPECT_EQ(frame(), 2);
    ASSERT_EQ(applied.size(), 2);
    EXPECT_EQ(applied.at(1).seq, 3);
    // The name of the field stays readable in the log line; the loop below checks that its value
    // is in no line.
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._runCursorAgentSend chunk: bad chunk runToken=")), 1);
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("rt-secret-7f3a9c"))) << line.toStdString();
}

namespace {

// The envelope of one entry in a run's log, as JSON from the gateway. Unlike loopThinking and
// loopText, these builders feed the parser as well.
Json loopEvent(qint64 seq, const char *name, Json payload)
{
    Json event = Json::object();
    event["seq"] = seq;
    event["event"] = name;
    event["payload"] = std::move(payload);
    return event;
}

// The entry through which a turn learns its run's id. Logs without it are how the tests get a leg
// with no run attached.
Json loopRunEvent(qint64 seq, const QString &runId)
{
    Json payload = Json::object();
    payload["runId"] = runId.toStdString();
    return loopEvent(seq, "run", payload);
}

Json loopTextEvent(qint64 seq, const QString &text)
{
    Json part = Json::object();
    part["type"] = "text";
    part["text"] = text.toStdString();
    Json message = Json::object();
    message["content"] = Json::array({part});
    Json payload = Json::object();
    payload["type"] = "assistant";
    payload["message"] = message;
    return loopEvent(seq, "message", payload);
}

// The call id is what the turn tracks, so a later status for the same id would concern the same
// call.
Json loopToolCallEvent(qint64 seq, const QString &callId, const QString &status)
{
    Json payload = Json::object();
    payload["type"] = "tool_call";
    payload["name"] = "read";
    payload["status"] = status.toStdString();
    payload["call_id"] = callId.toStdString();
    return loopEvent(seq, "message", payload);
}

// The status decides how the leg ends: the entry closes the log for a completed run as well as for
// a cancelled one.
Json loopDoneEvent(qint64 seq, const QString &runId, const QString &status)
{
    Json payload = Json::object();
    payload["status"] = status.toStdString();
    payload["runId"] = runId.toStdString();
    return loopEvent(seq, "done", payload);
}

Json loopErrorEvent(qint64 seq, const QString &message)
{
    Json payload = Json::object();
    payload["message"] = message.toStdString();
    return loopEvent(seq, "error", payload);
}

// A run's heartbeat: it keeps the log alive without being progress.
Json loopHeartbeat(qint64 seq)
{
    Json payload = Json::object();
    payload["type"] = "status";
    payload["status"] = "running";
    return loopEvent(seq, "message", payload);
}

// A runner of its own on a gateway answered in process, so that a run can
// stay quiet for hours of the fake clock: a quiet poll waits 20 s and then
// answers with a heartbeat or nothing.
class RunEventLoopTest : public AssistantFixture {
public:
    RunEventLoopTest()
    {
        useAppStorage();
        // A second runner on the scripted service. It shares the controller, and with it the turns
        // and the delivery state, but its calls go to `gateway`.
        runner = std::make_unique<AiAssistantCursorStream>(assistant(), loopService);
        runTurn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        prepare(runTurn);
        scriptRunRoutes(QStringLiteral("run-1"));
    }
    ~RunEventLoopTest() override
    {
        // Legs that ended detached still read their runs: stop them, and let
        // the polls held on the clock answer.
        for (const std::shared_ptr<TurnSession> &session : started)
            observe(session->cancelStreamSubscription());
        // With no batches left, a poll that comes in during teardown cannot feed further events to
        // a turn.
        batches.clear();
        // Goes past the hold of a quiet poll, so that the waiting coroutines finish instead of
        // staying suspended on the clock.
        clock.advance(kQuietPollMs + 1000);
        pumpFrames(3);
        // A leg is a coroutine of this runner, so the runner may go only after its legs have been
        // stopped and their polls answered.
        runner.reset();
    }

    // Gives a session the state of a turn whose prompt was just sent, because startLeg enters the
    // runner below startAgentStream. The prompt id also ends up in the start's idempotency key:
    // chat "Finished" gives "orvane-msg-u-Finished".
    static void prepare(const std::shared_ptr<TurnSession> &session)
    {
        session->bindPrompt(QStringLiteral("u-") + session->record().chatId);
        session->pinProjectId(kProjectId);
        session->setActiveTurn(true);
        session->setStreaming(true);
    }

    void scriptRunRoutes(const QString &runId)
    {
        // The request is ignored, including the point it asks to read from. Batches go out
        // strictly in the order they were queued, so a test has to number its events to match.
        gateway.script(QStringLiteral("GET"), QStringLiteral("/v1/runs/") + runId + QStringLiteral("/events"),
                       [this, runId](WorkspaceTransportRequest) { return poll(runId); });
        Json probe = Json::object();
        probe["status"] = "running";
        // A run counts as live unless a test answers this route again with another status.
        gateway.respond(QStringLiteral("GET"), QStringLiteral("/v1/runs/") + runId, 200, probe);
    }

    // Each start takes one id from the front of the list, and "run-1" serves once the list is
    // empty. A start that a test did not expect would therefore shift the ids of the later ones.
    void startWith(const QString &runId)
    {
        startReplies.append(runId);
        gateway.script(QStringLiteral("POST"), QStringLiteral("/v1/turns"), [this](WorkspaceTransportRequest request) {
            startBodies.append(request.body.value_or(QByteArray()));
            Json reply = Json::object();
            reply["runId"] = startReplies.isEmpty() ? "run-1" : startReplies.takeFirst().toStdString();
            return fakeAnswer(FakeWorkspaceGateway::reply(200, reply));
        });
    }

    // A chat with a busy turn whose next run start is answered with its own
    // run, "run-" + chat id.
    QString prepareRun(const QString &chatId)
    {
        const QString runId = QStringLiteral("run-") + chatId;
        prepare(assistant().core().ensureTurnSession(chatId));
        scriptRunRoutes(runId);
        startWith(runId);
        return runId;
    }

    // Route handlers return a task, so a ready reply is wrapped in a coroutine that finishes
    // without waiting.
    static QCoro::Task<WorkspaceTransportReply> fakeAnswer(WorkspaceTransportReply reply) { co_return reply; }

    // The run id is taken by value because the coroutine can be suspended for 20 s, long after the
    // caller's string is gone. Batches come first, then the scripted failure, then silence.
    QCoro::Task<WorkspaceTransportReply> poll(QString runId)
    {
        // Use this reference only before the wait below: another run's poll can add an entry to
        // the hash meanwhile and move the queues.
        std::deque<Json> &queued = batches[runId];
        if (!queued.empty()) {
            Json events = queued.front();
            queued.pop_front();
            Json reply = Json::object();
            reply["events"] = events;
            co_return FakeWorkspaceGateway::reply(200, reply);
        }
        // The entry is not removed, so once the batches are read, further polls of this run fail
        // as well, and at once.
        if (failures.contains(runId)) {
            Json reply = Json::object();
            reply["error"] = failures.value(runId).toStdString();
            co_return FakeWorkspaceGateway::reply(400, reply);
        }
        // Holds the answer on the fake clock. Without it a quiet run would poll in a tight loop
        // and no time would pass.
        co_await Clock::delay(kQuietPollMs);
        Json reply = Json::object();
        reply["events"] = Json::array();
        if (heartbeats)
            reply["events"].push_back(loopHeartbeat(++nextSeq));
        co_return FakeWorkspaceGateway::reply(200, reply);
    }

    std::shared_ptr<Observed<void>> startLeg(const QString &chatId = QStringLiteral("A"), bool newSend = true)
    {
        // Remembered for the destructor, which has to stop legs that are still reading.
        started.append(assistant().core().ensureTurnSession(chatId));
        // With newSend false the leg may go on with an earlier run; with true it stands for a
        // prompt sent just now.
        std::function<QCoro::Task<void>(TurnScope)> body = [this, newSend](TurnScope scope) {
            return runner->_runCursorAgentSend(std::move(scope), newSend, QStringLiteral("Fix the header"),
                                               QStringLiteral("model-x"), kProjectId,
                                               CloudWorkspaceHelper::virtualRoot(kProjectId), std::nullopt);
        };
        return observe(assistant().core()._runWithTurn<void>(chatId, std::move(body)));
    }

    bool driveTo(qint64 elapsedMs)
    {
        // Measured from the fixture's creation, not from the start of a leg, so it suits tests
        // that start their leg first thing.
        return driveUntil([&] { return clock.nowMs() - startedAt >= elapsedMs; }, kQuietPollMs + 1000);
    }

    bool isDetached(const QString &chatId)
    {
        return assistant().delivery()._detachedCloudRunChatIds.contains(chatId);
    }

    // The order of these three matters: the service holds the gateway's client and the runner uses
    // the service, so they are destroyed in the opposite order.
    FakeWorkspaceGateway gateway;
    CursorAgentService loopService{gateway.client};
    std::unique_ptr<AiAssistantCursorStream> runner;
    std::shared_ptr<TurnSession> runTurn;
    QList<std::shared_ptr<TurnSession>> started;
    // One element is the answer to one poll, and may hold several events.
    QHash<QString, std::deque<Json>> batches;
    // Once its batches are read, the run's log fails with this error.
    QHash<QString, QString> failures;
    QStringList startReplies;
    QList<QByteArray> startBodies;
    bool heartbeats = true;
    // Heartbeats count up from 101, above the numbers scripted by hand, which end at 51.
    qint64 nextSeq = 100;
    const qint64 startedAt = clock.nowMs();
};

} // namespace

TEST_F(RunEventLoopTest, AQuietRunShowsStillWorkingAfter288SecondsUnlessAToolIsRunning)
{
    startWith(QStringLiteral("run-1"));
    for (const bool toolRunning : {false, true}) {
        SCOPED_TRACE(toolRunning ? "ToolRunning" : "Quiet");
        const QString chatId = toolRunning ? QStringLiteral("T") : QStringLiteral("A");
        const QString runId = toolRunning ? prepareRun(chatId) : QStringLiteral("run-1");
        batches[runId].push_back(Json::array({loopRunEvent(1, runId)}));
        // The two rounds share one clock, so the 288 s are counted from the start of this leg.
        const qint64 from = clock.nowMs();
        auto out = startLeg(chatId);
        const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
        // The tool is noted only when the run is attached, so the quiet stretch is measured on a
        // turn that follows a live run.
        ASSERT_TRUE(driveUntil([&] { return turn->record().runId == runId; }, 1000));
        if (toolRunning)
            turn->noteToolCallStatus(QStringLiteral("call-1"), QStringLiteral("running"));

        // Polls pass 20 s at a time; the last steps are taken by hand.
        ASSERT_TRUE(driveUntil([&] { return clock.nowMs() - from >= 270000; }, kQuietPollMs + 1000));
        // Stops at 287,999 ms. The heartbeats of the polls so far did not restart the count, or
        // the label would be missing one step later.
        clock.advance(from + 287999 - clock.nowMs());
        pumpFrames();
        EXPECT_NE(turn->record().cachedStreamingStatusLabel, kStillWorking);
        clock.advance(1);
        pumpFrames();
        // At 288,000 ms the label appears, except while a tool runs: a long tool call explains the
        // silence by itself.
        EXPECT_EQ(turn->record().cachedStreamingStatusLabel == kStillWorking, !toolRunning);

        // The gap of 50 keeps the done event above heartbeats that may be sent before this batch
        // is read.
        batches[runId].push_back(Json::array({loopDoneEvent(nextSeq + 50, runId, QStringLiteral("completed"))}));
        ASSERT_TRUE(driveUntil([&] { return out->done; }, kQuietPollMs + 1000));
        EXPECT_FALSE(isDetached(chatId));
    }
}

TEST_F(RunEventLoopTest, ADoneEventEndsTheLegOnceAsDoneOrAsFailedByItsStatus)
{
    // The reply text is the same in the three cases, so only the status can make the difference. "
    // Expired " checks that blanks and case do not matter.
    const struct {
        const char *name;
        QString status;
        bool failed;
    } cases[] = {
        {"Completed", QStringLiteral("completed"), false},
        {"Cancelled", QStringLiteral("cancelled"), true},
        {"Expired", QStringLiteral(" Expired "), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QString::fromLatin1(c.name);
        // A chat and a run of its own per case, so errors and event numbers of one case cannot
        // reach the next.
        const QString runId = prepareRun(chatId);
        // A tool still runs when the run ends: it runs no more, however the run ended.
        batches[runId].push_back(Json::array({loopRunEvent(1, runId),
                                              loopToolCallEvent(2, QStringLiteral("call-1"), QStringLiteral("running")),
                                              loopTextEvent(3, QStringLiteral("Done.")),
                                              loopDoneEvent(4, runId, c.status)}));
        logs.clear();
        auto out = startLeg(chatId);
        ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));
        // A failed run is recorded on the turn and not thrown: the leg's coroutine ends normally
        // either way.
        ASSERT_FALSE(out->error);

        const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
        ASSERT_TRUE(turn);
        EXPECT_FALSE(isDetached(chatId));
        // The done event is applied and counted like the three before it.
        EXPECT_EQ(turn->record().lastAppliedEventSeq, 4);
        // The call stays known as invoked after it stopped running; only its running state is
        // dropped.
        EXPECT_EQ(turn->invokedToolCallIds(), QSet<QString>{QStringLiteral("call-1")});
        EXPECT_FALSE(turn->hasRunningToolCall());
        EXPECT_EQ(turn->record().composerErrorRaw.has_value(), c.failed);
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._runCursorAgentSend: done error=")), 1);
        // Only success clears the resume point under this reason, because a completed run has
        // nothing left to follow.
        EXPECT_EQ(logs.count(QStringLiteral("AiCursorCheckpoint: clear chat=") + chatId
                             + QStringLiteral(" reason=terminalSuccess")),
                  c.failed ? 0 : 1);
        if (!c.failed) {
            EXPECT_FALSE(AiCursorDurableCheckpointHelper::instance().load(chatId));
        }
    }
}

TEST_F(RunEventLoopTest, EventsReachTheTurnAtMostThreeADrawnFrameInTheirOrder)
{
    startWith(QStringLiteral("run-1"));
    Json burst = Json::array({loopRunEvent(1, QStringLiteral("run-1"))});
    for (int i = 2; i <= 50; ++i)
        burst.push_back(loopTextEvent(i, QStringLiteral("c%1 ").arg(i)));
    // One run event, 49 texts and this one make 51 events, delivered in a single poll.
    burst.push_back(loopDoneEvent(51, QStringLiteral("run-1"), QStringLiteral("completed")));
    batches[QStringLiteral("run-1")].push_back(burst);
    auto out = startLeg();
    ASSERT_TRUE(driveUntil([&] { return runTurn->record().lastAppliedEventSeq > 0; }, 1000));
    // From here on only frames drawn by hand apply events.
    qint64 seen = runTurn->record().lastAppliedEventSeq;
    while (seen < 51) {
        AfterFrame::pump();
        const qint64 now = runTurn->record().lastAppliedEventSeq;
        // A frame that applied nothing would keep this loop going forever, so it ends the test.
        ASSERT_GE(now - seen, 1);
        ASSERT_LE(now - seen, 3);
        // `seen` still has the value from before the frame, so this asks how many events were
        // waiting. With three or more the frame must be full; only the last may be smaller.
        if (51 - seen >= 3) {
            EXPECT_EQ(now - seen, 3);
        }
        seen = now;
    }
    ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));
    QString expected;
    for (int i = 2; i <= 50; ++i)
        expected += QStringLiteral("c%1 ").arg(i);
    // Trimmed because the last chunk ends in a blank that the buffer need not keep.
    EXPECT_TRUE(runTurn->record().streamingLegBuffer.contains(expected.trimmed()));
}

TEST_F(RunEventLoopTest, TheRunsCredentialsGoWithItsStartButIntoNoLogLineOrComposerText)
{
    const QString runToken = QStringLiteral("rt-secret-7f3a9c");
    const QString agentKey = QStringLiteral("ak-secret-91b2e4");
    const struct {
        const char *name;
        bool personalKey;
    } cases[] = {{"BilledRun", false}, {"PersonalKey", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QString::fromLatin1(c.name);
        const QString runId = prepareRun(chatId);
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        // The token is bound in both cases. With a personal key it must still stay out of the
        // start, so the two are alternatives and never sent together.
        turn->bindRunToken(runToken);
        world.user->personalCursorApiKey = c.personalKey ? std::optional<QString>(agentKey) : std::nullopt;
        // The agent's failure echoes both credentials.
        batches[runId].push_back(Json::array(
            {loopRunEvent(1, runId),
             loopErrorEvent(2, QStringLiteral("agent refused: runToken=") + runToken + QStringLiteral(" apiKey=")
                                   + agentKey)}));
        // Keeps the count and front() below on this case's start.
        startBodies.clear();
        auto out = startLeg(chatId);
        ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));

        ASSERT_EQ(startBodies.size(), 1);
        EXPECT_EQ(startBodies.front().contains(runToken.toUtf8()), !c.personalKey);
        EXPECT_EQ(startBodies.front().contains(agentKey.toUtf8()), c.personalKey);
        ASSERT_TRUE(turn->record().composerErrorRaw);
        // Two texts are checked because the raw error is kept beside the one made for the
        // composer, and the echoed credentials could survive in either.
        for (const QString &text :
             {turn->record().composerErrorRaw.value_or(QString()), turn->record().composerError.value_or(QString())}) {
            EXPECT_FALSE(text.contains(runToken)) << text.toStdString();
            EXPECT_FALSE(text.contains(agentKey)) << text.toStdString();
        }
    }
    // Shows that the failures did reach the log. Without this line the loop below would also pass
    // on a log that says nothing.
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._runCursorAgentSend: done error=true")));
    // The log is not cleared between the cases, so this covers both of them.
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains(runToken)) << line.toStdString();
        EXPECT_FALSE(line.contains(agentKey)) << line.toStdString();
    }
}

TEST_F(RunEventLoopTest, AFailingStreamIsClassifiedAsFailedOrAsARunToResume)
{
    // A dead transport or an unknown error fails the turn even though the probe says the run is
    // live. "sidecar exited" counts as passing: with a live run the turn resumes, with a finished
    // one it is left detached without resuming. If the log never named the run, received text
    // decides: with text the turn resumes, without it the turn fails.
    const struct {
        const char *name;
        QString error;
        bool runEvent;
        bool text;
        QString probeStatus;
        bool failed;
        bool resume;
    } cases[] = {
        {"DeadTransport", QStringLiteral("tls alert on the gateway"), true, true, QStringLiteral("running"), true, false},
        {"TransientLiveRun", QStringLiteral("sidecar exited"), true, true, QStringLiteral("running"), false, true},
        {"TransientFinishedRun", QStringLiteral("sidecar exited"), true, true, QStringLiteral("finished"), false, false},
        {"TransientNoRunNoText", QStringLiteral("sidecar exited"), false, false, QStringLiteral("running"), true, false},
        {"TransientNoRunWithText", QStringLiteral("sidecar exited"), false, true, QStringLiteral("running"), false, true},
        {"OtherError", QStringLiteral("run_log_unreadable"), true, true, QStringLiteral("running"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QString::fromLatin1(c.name);
        const QString runId = prepareRun(chatId);
        Json probe = Json::object();
        probe["status"] = c.probeStatus.toStdString();
        // Replaces the "running" that prepareRun set for this run.
        gateway.respond(QStringLiteral("GET"), QStringLiteral("/v1/runs/") + runId, 200, probe);
        Json first = Json::array();
        if (c.runEvent)
            first.push_back(loopRunEvent(1, runId));
        if (c.text)
            first.push_back(loopTextEvent(2, QStringLiteral("Half of the header")));
        // An empty batch would still answer one poll with success. Leaving it out makes the very
        // first poll fail.
        if (!first.empty())
            batches[runId].push_back(first);
        failures.insert(runId, c.error);
        logs.clear();
        auto out = startLeg(chatId);
        ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));

        const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
        ASSERT_TRUE(turn);
        // The failure is logged once whatever it is classified as, so a detached chat leaves a
        // trace too.
        EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant._runCursorAgentSend: Bad state: workspace_http_400:")),
                  1);
        EXPECT_EQ(turn->record().composerErrorRaw.has_value(), c.failed);
        if (c.failed) {
            EXPECT_TRUE(turn->record().composerErrorRaw.value_or(QString()).contains(c.error));
        }
        EXPECT_EQ(turn->record().resumeExistingRun, c.resume);
        // Neither failed nor done: the run may go on without this stream.
        EXPECT_EQ(isDetached(chatId), !c.failed);
    }
}

TEST_F(RunEventLoopTest, AResumeProbesTheRunFirstAndStartsAFreshOneWhenItCannotGoOn)
{
    // Only a running run is continued. A recoverable one is dead, but its prompt was already sent
    // under the plain key, so the fresh start needs a new key. A finished one starts afresh under
    // the plain key.
    const struct {
        const char *name;
        QString probeStatus;
        bool resumed;
        bool retryKey;
    } cases[] = {
        {"Running", QStringLiteral("running"), true, false},
        {"Recoverable", QStringLiteral("recoverable"), false, true},
        {"Finished", QStringLiteral("finished"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chatId = QString::fromLatin1(c.name);
        // Scripts the run that a fresh start would get, next to the old one, so the test can tell
        // from the numbers which of them was read.
        const QString freshRun = prepareRun(chatId);
        const QString oldRun = QStringLiteral("old-") + chatId;
        scriptRunRoutes(oldRun);
        Json probe = Json::object();
        probe["status"] = c.probeStatus.toStdString();
        gateway.respond(QStringLiteral("GET"), QStringLiteral("/v1/runs/") + oldRun, 200, probe);
        // The resume point on disk and the state of the turn below have to agree on 5, as they
        // would after a leg that ended there.
        AiCursorDurableCheckpointHelper::instance().save(chatId, oldRun, kProjectId, 5);
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        turn->requestRunResume();
        turn->apply(TurnRunAdvanced{.seq = 5});
        // Goes on at 6, directly after the resume point, while the fresh run counts from 1 again.
        batches[oldRun].push_back(Json::array({loopTextEvent(6, QStringLiteral("more")),
                                               loopDoneEvent(7, oldRun, QStringLiteral("completed"))}));
        batches[freshRun].push_back(
            Json::array({loopRunEvent(1, freshRun), loopDoneEvent(2, freshRun, QStringLiteral("completed"))}));
        startBodies.clear();
        logs.clear();
        auto out = startLeg(chatId, false);
        ASSERT_TRUE(driveUntil([&] { return out->done; }, 1000));

        // The request to resume is used up in each case, so the next leg does not probe the old
        // run again.
        EXPECT_FALSE(turn->record().resumeExistingRun);
        EXPECT_EQ(startBodies.isEmpty(), c.resumed);
        // The old run ends at 7. A fresh one ends at 2, so the stored 5 must be forgotten with the
        // old run.
        EXPECT_EQ(turn->record().lastAppliedEventSeq, c.resumed ? 7 : 2);
        EXPECT_EQ(runner->_freshSendChatIds.contains(chatId), c.retryKey);
        EXPECT_EQ(logs.contains(QStringLiteral("ControllerAiAssistant: recoverable dead run ") + oldRun
                                + QStringLiteral(" \u2014 forcing fresh send")),
                  c.retryKey);
        if (!c.resumed) {
            ASSERT_EQ(startBodies.size(), 1);
            const QString key = QString::fromStdString(
                Json::parse(startBodies.front().toStdString()).value("idempotencyKey", std::string()));
            const QString plain = QStringLiteral("orvane-msg-u-") + chatId;
            if (c.retryKey) {
                // A start repeated under the same idempotency key would be taken for the earlier
                // request. The suffix makes it a new one.
                EXPECT_TRUE(key.startsWith(plain + QStringLiteral("-r"))) << key.toStdString();
            } else {
                EXPECT_EQ(key, plain);
            }
        }
    }
}

namespace {

// A detached leg: its chat waits to be re-attached, from the resume point
// its last applied event left under the chat's key.
void expectDetachedWithResumePoint(ControllerAiAssistant &controller, const QString &chatId, const QString &runId)
{
    const std::shared_ptr<TurnSession> turn = controller.core().turnSession(chatId);
    // Inside a helper this assertion leaves only the helper; the calling test goes on.
    ASSERT_TRUE(turn);
    EXPECT_TRUE(controller.delivery()._detachedCloudRunChatIds.contains(chatId));
    // Detached is not failed: the user sees no error while the run continues without a stream.
    EXPECT_EQ(turn->record().composerError, std::nullopt);
    const std::optional<AiCursorDurableCheckpoint> checkpoint = AiCursorDurableCheckpointHelper::instance().load(chatId);
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ(checkpoint->runId, runId);
    EXPECT_EQ(checkpoint->projectId, AssistantFixture::kProjectId);
    EXPECT_EQ(checkpoint->afterSeq, turn->record().lastAppliedEventSeq);
    // The logs used with this helper give a run event and a text first, so the resume point has to
    // lie behind both.
    EXPECT_GE(checkpoint->afterSeq, 2);
    EXPECT_TRUE(GetStorageHelper::instance().getByKey(QStringLiteral("ai_cursor_durable_cp_v1_") + chatId).isValid());
}

} // namespace

TEST_F(RunEventLoopTest, TheHardCapEndsALegWhoseRunStaysQuietDetachedWithItsResumePoint)
{
    startWith(QStringLiteral("run-1"));
    batches[QStringLiteral("run-1")].push_back(
        Json::array({loopRunEvent(1, QStringLiteral("run-1")), loopTextEvent(2, QStringLiteral("Half of the header"))}));
    auto out = startLeg();
    // Polls pass 20 s at a time; the last steps are taken by hand.
    ASSERT_TRUE(driveTo(5400000 - 40000));
    clock.advance(startedAt + 5399999 - clock.nowMs());
    pumpFrames();
    EXPECT_FALSE(out->done);
    clock.advance(1);
    ASSERT_TRUE(driveUntil([&] { return out->done; }, 0));
    expectDetachedWithResumePoint(assistant(), QStringLiteral("A"), QStringLiteral("run-1"));
    // The leg was cut off by time, so the line that reports a finished leg, with or without an
    // error, must be missing.
    EXPECT_FALSE(logs.contains(QStringLiteral("ControllerAiAssistant._runCursorAgentSend: done error=")));
}

namespace {

// The controller's own loopback gateway, which runs agents, under a runner of
// the test's: every call answers at once, so quiet stretches pass poll by
// poll. Every 50th quiet poll carries a heartbeat when asked to.
class LoopbackRunTest : public AssistantFixture {
public:
    static inline const QString kRun = QStringLiteral("run-L");
    // Also the tolerance of the end times checked below, since a leg may end up to one step after
    // its limit.
    static constexpr qint64 kQuietStepMs = 4000;

    LoopbackRunTest()
    {
        useAppStorage();
        runner = std::make_unique<AiAssistantCursorStream>(assistant(), service);
        // The turn is not made active here. Two tests do that themselves, and the third leaves it
        // to startAgentStream.
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        turn->bindPrompt(QStringLiteral("u-A"));
        turn->pinProjectId(kProjectId);
    }
    ~LoopbackRunTest() override
    {
        // The leg has to stop reading before the runner it belongs to is destroyed; the frames let
        // the cancellation run through.
        observe(turn->cancelStreamSubscription());
        pumpFrames(3);
        runner.reset();
    }

    // What the log holds first; later polls are quiet.
    void serve(const QByteArray &firstEvents, bool heartbeats)
    {
        server.setHandler([this, firstEvents, heartbeats](const FakeRequest &request) {
            const QByteArray method = request.headers.value("x-orvane-workspace-method");
            const QByteArray path = request.headers.value("x-orvane-workspace-path");
            if (method == "POST" && path == "/v1/turns")
                return json(200, R"({"runId":"run-L"})");
            if (method == "POST" && path.endsWith("/cancel")) {
                ++cancels;
                return json(200, "{}");
            }
            if (method == "GET" && path == "/v1/runs/run-L")
                return json(200, R"({"status":"running"})");
            // The question mark keeps this apart from the status route above and from other paths
            // below the run.
            if (method == "GET" && path.startsWith("/v1/runs/run-L/events?")) {
                // Counted over the whole test, so the first events are served once, whatever point
                // later polls ask to read from.
                const int n = ++polls;
                if (n == 1)
                    return json(200, R"({"events":)" + firstEvents + "}");
                // Poll 50 carries number 1050 and poll 100 carries 1100, well above the one or two
                // events served first.
                if (heartbeats && n % 50 == 0)
                    return json(200, R"({"events":[{"seq":)" + QByteArray::number(1000 + n)
                                         + R"(,"event":"message","payload":{"type":"status","status":"running"}}]})");
                return json(200, R"({"events":[]})");
            }
            return json(404, R"({"error":"not_found"})");
        });
    }

    std::shared_ptr<Observed<void>> startLeg()
    {
        std::function<QCoro::Task<void>(TurnScope)> body = [this](TurnScope scope) {
            return runner->_runCursorAgentSend(std::move(scope), true, QStringLiteral("Fix the header"),
                                               QStringLiteral("model-x"), kProjectId,
                                               CloudWorkspaceHelper::virtualRoot(kProjectId), std::nullopt);
        };
        return observe(assistant().core()._runWithTurn<void>(QStringLiteral("A"), std::move(body)));
    }

    // Thousands of loopback polls: more real time than driveUntil allows.
    bool driveLong(const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        // The limit is 90 s of real time, since the fake clock would not move if the loop got
        // stuck.
        while (!done() && waited.elapsed() < 90000) {
            pumpFrames();
            const qint64 due = clock.nextDueIn();
            // Drawing the frames may have met the condition. Moving the clock now would spoil the
            // end times that the tests read.
            if (done())
                break;
            // Steps of a few seconds let a quiet stretch pass in fewer polls;
            // the timers on the way still fire at their own times. A call on
            // its way is waited for: steps taken under it would carry the
            // clock past its own limit on a loaded machine.
            if (due >= 0 && due <= 1000 && !callsOnTheirWay())
                clock.advance(std::max(due, kQuietStepMs));
            else
                QThread::msleep(1);
        }
        // Asked again, so that running out of time gives false and the caller's assertion fails.
        return done();
    }

    std::unique_ptr<AiAssistantCursorStream> runner;
    std::shared_ptr<TurnSession> turn;
    // Atomic because the server's handler counts while the test reads.
    std::atomic<int> polls{0};
    std::atomic<int> cancels{0};
    const qint64 startedAt = clock.nowMs();
};

} // namespace

TEST_F(LoopbackRunTest, WithoutARunIdTheFirstIdleConfirmationWaitsAndTheSecondEndsTheLegDetached)
{
    serve("[]", true);
    turn->setActiveTurn(true);
    auto out = startLeg();
    // One second past the idle limit of 480 s, so the first confirmation is due but the second is
    // not.
    ASSERT_TRUE(driveLong([&] { return clock.nowMs() - startedAt >= 480000 + 1000; }));
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: idle confirm 1 with no run id")), 1);
    EXPECT_FALSE(out->done);
    ASSERT_TRUE(driveLong([&] { return out->done; }));
    const qint64 endedAfter = clock.nowMs() - startedAt;
    // Two idle limits of 480 s. Since the clock moves in steps of 4 s, the end may be seen as late
    // as 964 s.
    EXPECT_GE(endedAfter, 960000);
    EXPECT_LE(endedAfter, 960000 + kQuietStepMs);
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: idle confirm 2 with no run id")), 1);
    EXPECT_TRUE(assistant().delivery()._detachedCloudRunChatIds.contains(QStringLiteral("A")));
    // Nothing to resume without a run.
    EXPECT_FALSE(AiCursorDurableCheckpointHelper::instance().load(QStringLiteral("A")));
}

TEST_F(LoopbackRunTest, ALiveRunOutlastsTheIdleLimitAndALogEndingWithoutDoneLeavesItDetached)
{
    serve(R"([{"seq":1,"event":"run","payload":{"runId":"run-L"}},)"
          R"({"seq":2,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Half"}]}}}])",
          false);
    // startLeg skips startAgentStream, so the turn has to be made busy by hand.
    turn->setActiveTurn(true);
    auto out = startLeg();
    ASSERT_TRUE(driveLong([&] { return clock.nowMs() - startedAt >= 480000 + 1000; }));
    // The probe found the run live: the leg goes on.
    EXPECT_EQ(logs.count(QStringLiteral("ControllerAiAssistant: idle deferred \u2014 sidecar run run-L still live")), 1);
    EXPECT_EQ(turn->record().cachedStreamingStatusLabel, QStringLiteral("Still working\u2026"));
    EXPECT_FALSE(out->done);
    // The log gives up after 960 s without news and ends without a done event.
    ASSERT_TRUE(driveLong([&] { return out->done; }));
    // Only a lower bound: what matters is that the live probe carried the leg well past the first
    // idle limit.
    EXPECT_GE(clock.nowMs() - startedAt, 960000);
    expectDetachedWithResumePoint(assistant(), QStringLiteral("A"), kRun);
}

TEST_F(LoopbackRunTest, ARunThatNeverAttachesWithin510SecondsEndsTheTurnAsNotStartedAndIsCancelled)
{
    // The gateway takes the start, but the run's log never names the run.
    serve("[]", true);
    MessageModel user = chatMessage(QStringLiteral("u-A"), MessageRole::user, QStringLiteral("Fix the header"),
                                    QStringLiteral("A"));
    // The message waits for its answer, as after a real send, so the failure below has a message
    // to be attached to.
    user.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
    AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {user});
    // Enters at the top, unlike the tests above, because the limit on attaching and the cancel
    // belong to the whole turn.
    auto out = observe(runner->startAgentStream(QStringLiteral("A"), {AiChatContent::user(user.content)}, {},
                                                kProjectId));
    // The last step starts before 505 s and is 4 s long, so the clock stays below 509 s and the
    // advance to 509,999 ms is still a step forward.
    ASSERT_TRUE(driveLong([&] { return clock.nowMs() - startedAt >= 505000; }));
    // The log was really being read, so the turn ends for want of a run and not for want of polls.
    ASSERT_GE(polls.load(), 2);
    clock.advance(startedAt + 509999 - clock.nowMs());
    pumpFrames();
    EXPECT_FALSE(turn->record().billingTurnId.value_or(QString()).isEmpty());
    // One millisecond before the limit the turn is still active and nothing has been cancelled.
    EXPECT_EQ(cancels.load(), 0);
    EXPECT_TRUE(turn->record().isActiveTurn);
    clock.advance(1);
    // The start was accepted, so the run may be working unseen. It is cancelled on the gateway as
    // well as given up in the chat.
    ASSERT_TRUE(driveLong([&] { return cancels.load() > 0; }));
    // The error is kept under the id of the user message, so the chat can show it at the prompt
    // that got no answer.
    EXPECT_EQ(assistant().delivery()._deliveryErrorsByUserMessageId.value(QStringLiteral("u-A")),
              QStringLiteral("The AI assistant did not start. Try again."));
    EXPECT_FALSE(turn->record().isActiveTurn);
}
