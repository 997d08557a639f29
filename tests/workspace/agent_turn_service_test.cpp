/*
 * Runs the agent service against a gateway scripted in process and follows a turn through its
 * start request, its event polls, retries, cancellation and probes. Routes log each request before
 * they answer it, so a test can check the exact requests as well as the events, error or end that
 * reach its listener. Time moves only when a test advances the fake clock, while pumpUntil lets
 * work that is not on the clock arrive. Where a scripted reply is held back, the test advances the
 * clock past it before leaving. The assistant's measuring of the runner wait is checked apart,
 * with a clock of its own.
 */
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/errors.h"
#include "app/workspace/agent_branch_session.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "app/workspace/cursor_agent_client.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "tests/fixtures/gateway_fixture.h"

#include <QCoreApplication>

using namespace orvane;
using namespace orvane::test;

namespace {

// Turns against a scripted gateway answered in process, so every step of
// the start and poll loops happens within a step of the fake clock.
class AgentTurnServiceTest : public GatewayFixture {
public:
    using Route = std::function<QCoro::Task<WorkspaceTransportReply>(const WorkspaceTransportRequest &)>;

    AgentTurnServiceTest()
    {
        base.clear();
        // The callbacks read the fixture's members when they are called, so a test can change the
        // selected project or the cancelled flag between two turns.
        service.host().selectedProject = [this]() -> std::optional<CursorAgentHost::SelectedProject> {
            if (selectedId.isEmpty())
                return std::nullopt;
            return CursorAgentHost::SelectedProject{selectedId, QString("web_basic")};
        };
        service.host().noteRunnerQueueState = [this](const QString &r) { heard << r; };
        service.host().clearRunnerWait = [this] { ++cleared; };
        service.host().isTurnCancelledForCloudStart = [this] { return cancelled; };
        service.host().orvaneSkillEnabled = [] { return true; };
        // Each call becomes one string with its two arguments joined by a bar, such as c1|p1.
        service.host().noteAgentBranchOpened = [this](const QString &c, const QString &p) { opened << c + "|" + p; };
    }

    void route(const QString &method, const QString &path, Route handler)
    {
        client.embeddedWorkspace().registerRoute(method, path, [this, handler](const WorkspaceTransportRequest &r) {
            sent << r.method + " " + r.pathWithQuery;
            // A request without a body adds a null value, so sent and bodies keep the same length
            // and one index means the same request in both.
            bodies << (r.body ? Json::parse(r.body->toStdString()) : Json());
            return handler(r);
        });
    }
    // The body is taken by value, so the coroutine's frame owns it for as long as the reply is
    // awaited.
    static QCoro::Task<WorkspaceTransportReply> answer(int status, QByteArray body)
    {
        co_return WorkspaceTransportReply{status, body, "application/json"};
    }
    static Route always(int status, const QByteArray &body)
    {
        // Status and body are copied into the handler, which gives the same reply however often it
        // is asked.
        return [status, body](const WorkspaceTransportRequest &) { return answer(status, body); };
    }

    // A stream ends in one of two ways: with an error, kept as text in failure, or normally, which
    // sets ended. finished() covers both, so a test that cares must check which one it was.
    void listen(CursorEventStream &stream)
    {
        subscription = stream.listen([this](const CursorStreamEvent &e) { events << e; },
                                     [this](std::exception_ptr e) { failure = errorText(e); }, [this] { ended = true; });
    }
    bool finished() const { return ended || !failure.isEmpty(); }

    // The blanks are there to be handled: in the request body the blank agentId and apiKey are
    // left out, the run token becomes rt-1 and the history becomes earlier, while stickyChatId
    // goes out with its spaces.
    CursorTurnRequest turn()
    {
        CursorTurnRequest r;
        r.message = "Fix it";
        r.model = "m1";
        r.mode = "agent";
        r.projectRoot = "cloud://p1";
        r.agentId = "  ";
        r.apiKey = "  ";
        r.runToken = " rt-1 ";
        r.conversationHistory = "  earlier  ";
        r.stickyChatId = " c1 ";
        return r;
    }

    CursorAgentService service{client};
    // Differs from the p1 of the turn's project root, so a result shows which of the two was used.
    QString selectedId = "p9";
    QStringList heard;
    int cleared = 0;
    bool cancelled = false;
    QStringList opened;
    QStringList sent;
    QList<Json> bodies;
    QList<CursorStreamEvent> events;
    QString failure;
    bool ended = false;
    Subscription subscription;
};

QList<qint64> seqs(const QList<CursorStreamEvent> &events)
{
    QList<qint64> out;
    // An event without a sequence number is listed as 0.
    for (const auto &e : events)
        out << e.seq.value_or(0);
    return out;
}

} // namespace

TEST_F(AgentTurnServiceTest, ATurnStartsAndStreamsItsEventsInOrderUntilDone)
{
    route("POST", "/v1/turns", always(200, R"({"runId":"r1","agentBranch":true})"));
    int polls = 0;
    // The second reply repeats number 2 and goes on after its done event. The repeat is dropped
    // because 2 was already delivered, and number 4 because the stream ends at done, so the
    // listener gets 1, 2, 3.
    route("GET", "/v1/runs/r1/events", [&](const WorkspaceTransportRequest &) {
        return ++polls == 1 ? answer(200, R"({"events":[{"seq":1,"event":"agent","payload":{"agentId":"a"}},
                                                       {"seq":2,"event":"message","payload":{"type":"thinking","text":"t"}}],
                                              "status":"running"})")
                            : answer(200, R"({"events":[{"seq":2,"event":"run","payload":{}},
                                                       {"seq":3,"event":"done","payload":{"status":"finished"}},
                                                       {"seq":4,"event":"run","payload":{}}]})");
    });
    CursorEventStream stream = service.sendTurn(turn());
    listen(stream);
    // Batches are parsed on a worker: wait for the first before the pause.
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
    // The pause between two polls is over after 150 ms, which lets the second request go out.
    clock.advance(150);
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    EXPECT_TRUE(ended) << failure.toStdString();
    EXPECT_EQ(seqs(events), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(events.last().kind, CursorStreamEventKind::done);
    // Each poll asks for what follows the highest number received: 0 at first, then 2.
    EXPECT_EQ(sent, QStringList({"POST /v1/turns", "GET /v1/runs/r1/events?after=0&wait=8000",
                                 "GET /v1/runs/r1/events?after=2&wait=8000"}));
    // Reported because the start reply had agentBranch set; the chat id is trimmed here, unlike in
    // the request body.
    EXPECT_EQ(opened, QStringList({"c1|p1"}));
    EXPECT_EQ(cleared, 1);
    const Json expected = Json::parse(R"({"message":"Fix it","model":"m1","mode":"agent","autoReview":false,
        "force":true,"sandbox":false,"orvaneTools":true,"projectTypeId":"web_basic","orvaneSkillEnabled":true,
        "stickyChatId":" c1 ","resumeAfterSeq":0,"runToken":"rt-1","conversationHistory":"earlier"})");
    EXPECT_EQ(bodies[0], expected) << bodies[0].dump();
}

TEST_F(AgentTurnServiceTest, APollReplyWithATerminalStatusEndsWithADoneEvent)
{
    route("POST", "/v1/turns", always(200, R"({"runId":"r1"})"));
    // The reply holds no event at all, so the done event the listener gets is made from the status
    // alone.
    route("GET", "/v1/runs/r1/events", always(200, R"({"events":[],"status":"cancelled"})"));
    CursorEventStream stream = service.sendTurn(turn());
    listen(stream);
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, CursorStreamEventKind::done);
    EXPECT_EQ(events[0].runStatus, QString("cancelled"));
    // The poll reply names no run; the id comes from the reply to the start.
    EXPECT_EQ(events[0].runId, QString("r1"));
}

TEST_F(AgentTurnServiceTest, TheSixthAsleepReplyInARowEndsThePoll)
{
    route("GET", "/v1/runs/r1/events", always(404, R"({"error":"runner_asleep"})"));
    // A negative position is raised to 0, as the first request shows.
    CursorEventStream stream = service.fetchRunEventsSince(-4, "r1", "p1");
    listen(stream);
    // The first request needs no clock step and each 500 ms pause brings one more: 1 + 5 = 6.
    // Before each step the stream must still be open.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(finished());
        clock.advance(500);
    }
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    // The error text carries the HTTP status and the whole reply body.
    EXPECT_EQ(failure, R"(Bad state: workspace_http_404:{"error":"runner_asleep"})");
    EXPECT_EQ(sent.size(), 6);
    EXPECT_EQ(sent[0], "GET /v1/runs/r1/events?after=0&wait=8000");
}

TEST_F(AgentTurnServiceTest, TimeOutsEndThePollOnlyWhileTheGatewayIsUnreachable)
{
    route("GET", "/v1/runs/r1/events", [](const WorkspaceTransportRequest &) -> QCoro::Task<WorkspaceTransportReply> {
        // The reply is held for an hour, far beyond the 22 seconds a poll waits, so each request
        // in this test times out.
        co_await Clock::delay(3600000);
        co_return WorkspaceTransportReply{200, "{}", "application/json"};
    });
    CursorEventStream stream = service.fetchRunEventsSince(0, "r1", "p1");
    listen(stream);
    // Each round is one timeout of 22000 ms and a pause of 500 ms, after which the next request
    // goes out. Eight rounds make 1 + 8 = 9 requests, and the poll is still alive.
    for (int i = 0; i < 8; ++i) {
        clock.advance(22000);
        clock.advance(500);
    }
    EXPECT_FALSE(finished());
    EXPECT_EQ(sent.size(), 9);
    for (int i = 0; i < 7; ++i) {
        clock.advance(22000);
        clock.advance(500);
    }
    // The sixteenth request is open here. 5000 + 17000 = 22000 ms completes its timeout, with the
    // gateway marked unreachable in between, and this time the poll ends instead of asking again.
    clock.advance(5000);
    client.markOriginUnreachable();
    clock.advance(17000);
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    EXPECT_EQ(failure, "TimeoutException: workspace_gateway_unreachable");
    EXPECT_EQ(sent.size(), 16);
    // The gateway's held replies end too, so no request is left suspended.
    clock.advance(3600000);
    QCoreApplication::processEvents();
}

TEST_F(AgentTurnServiceTest, AFailedRunnerIsAskedAgainTwiceUnlessTheUserCancelled)
{
    route("POST", "/v1/turns", always(500, R"({"error":"runner_failed"})"));
    CursorEventStream stream = service.sendTurn(turn());
    listen(stream);
    // Each 2000 ms step brings one retry, so three requests go out; the first has no attempt field
    // and the next two say 2 and 3.
    clock.advance(2000);
    clock.advance(2000);
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_FALSE(bodies[0].contains("attempt"));
    EXPECT_EQ(bodies[1]["attempt"], 2);
    EXPECT_EQ(bodies[2]["attempt"], 3);
    // The host hears of a booting runner once for each retry, not for the first request.
    EXPECT_EQ(heard, QStringList({"pod_booting", "pod_booting"}));
    ASSERT_EQ(events.size(), 1);
    // A start that fails for good arrives as an event with an error message and the stream then
    // ends normally. A failed poll on its own, as in fetchRunEventsSince, ends in a stream error
    // instead.
    EXPECT_EQ(events[0].errorMessage, QString(R"(Bad state: workspace_http_500:{"error":"runner_failed"})"));
    EXPECT_TRUE(ended);
    EXPECT_EQ(cleared, 1);

    // A start the user cancelled is not sent again.
    sent.clear();
    bodies.clear();
    events.clear();
    // Without this reset finished() would be true at once from the first turn, and the wait below
    // would prove nothing.
    ended = false;
    cancelled = true;
    CursorEventStream again = service.sendTurn(turn());
    listen(again);
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    EXPECT_EQ(sent.size(), 1);
    // No timer is left on the clock, so no retry is waiting to be sent.
    EXPECT_EQ(clock.nextDueIn(), -1);
}

TEST_F(AgentTurnServiceTest, CancellingTheStreamStopsThePollAtOnce)
{
    route("POST", "/v1/turns", always(200, R"({"runId":"r 1"})"));
    // The space in the run id is sent as %20, so the route has to be registered under the encoded
    // path.
    route("GET", "/v1/runs/r%201/events", always(200, R"({"events":[{"seq":1,"event":"run","payload":{}}]})"));
    CursorEventStream stream = service.sendTurn(turn());
    listen(stream);
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(sent.last(), "GET /v1/runs/r%201/events?after=0&wait=8000");
    // The gateway's reply has neither a done event nor a status, so only this cancellation can
    // stop the poll.
    subscription.cancel();
    clock.advance(10000);
    // One start and one poll. This is the check that counts: another poll would bring number 1
    // again, which is dropped as a repeat and would leave events unchanged.
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(events.size(), 1);
}

TEST_F(AgentTurnServiceTest, CancelProbeAndMissingProjects)
{
    route("POST", "/v1/turns/t9/cancel", always(200, "{}"));
    route("POST", "/v1/runs/r1/cancel", [](const WorkspaceTransportRequest &) -> QCoro::Task<WorkspaceTransportReply> {
        co_await Clock::delay(5000);
        co_return WorkspaceTransportReply{200, "{}", "application/json"};
    });
    route("GET", "/v1/runs/r1", always(200, R"({"status":"Running"})"));
    route("GET", "/v1/runs/r2", always(200, R"({"status":"paused","unfinishedLog":true})"));

    // With a turn id the cancel goes to the turn's route, with the id trimmed, and not to the
    // run's.
    EXPECT_TRUE(runTask(service.cancelRun("r1", "p1", " t9 ")));
    EXPECT_EQ(sent.last(), "POST /v1/turns/t9/cancel");
    auto slow = observe(service.cancelRun("r1", "p1"));
    // The gateway would answer after 5000 ms, but the service stops waiting by 2000 ms and reports
    // false.
    clock.advance(2000);
    ASSERT_TRUE(pumpUntil([&] { return slow->done; }));
    EXPECT_FALSE(*slow->value);

    // The checkpoint's project wins over the selected one.
    const AiCursorRunProbe running = runTask(service.probeRunLifecycle("r1", 8000, "p1"));
    EXPECT_EQ(running.lifecycle, AiCursorRunLifecycle::running);
    // The status text is kept as the gateway wrote it, while the lifecycle is recognised despite
    // the capital letter.
    EXPECT_EQ(running.status, QString("Running"));
    const AiCursorRunProbe recoverable = runTask(service.probeRunLifecycle("r2"));
    EXPECT_EQ(recoverable.lifecycle, AiCursorRunLifecycle::recoverable);
    EXPECT_TRUE(recoverable.unfinishedLog);
    // No route exists for r3, and the probe reports that as unknown instead of throwing.
    const AiCursorRunProbe gone = runTask(service.probeRunLifecycle("r3"));
    EXPECT_EQ(gone.lifecycle, AiCursorRunLifecycle::unknown);

    // From here on neither an argument nor the selection names a project, so each call must give
    // up before it sends a request; the count taken next proves it.
    selectedId.clear();
    const int before = sent.size();
    EXPECT_FALSE(runTask(service.cancelRun("r1")));
    EXPECT_EQ(runTask(service.probeRunLifecycle("r1")).lifecycle, AiCursorRunLifecycle::unknown);
    CursorTurnRequest local = turn();
    // A local path holds no project id, and with nothing selected the turn ends in an error event.
    local.projectRoot = "/home/me/app";
    CursorEventStream stream = service.sendTurn(local);
    listen(stream);
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].errorMessage, QString("missing_project"));
    EXPECT_EQ(sent.size(), before);
    // The slow cancel the service gave up on still ends.
    clock.advance(5000);
    QCoreApplication::processEvents();
}

TEST(CursorAgentClientTest, KeysAndTransientFailures)
{
    // A blank message id gives no key at all, rather than one that all such messages would share.
    EXPECT_EQ(CursorAgentClient::idempotencyKeyForUserMessage(QString("  ")), std::nullopt);
    EXPECT_EQ(CursorAgentClient::idempotencyKeyForUserMessage(QString("m1")), QString("orvane-msg-m1"));
    // The key of a message is the same each time, but each retry gets a fresh one, so two calls
    // with the same id must differ.
    const QString a = CursorAgentClient::idempotencyKeyForRetry(QString("m1"));
    const QString b = CursorAgentClient::idempotencyKeyForRetry(QString("m1"));
    EXPECT_TRUE(a.startsWith("orvane-msg-m1-r"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(CursorAgentClient::idempotencyKeyForRetry(std::nullopt).startsWith("orvane-retry-r"));
    // The handshake decides: the text also speaks of a reset connection, yet it does not count as
    // transient.
    EXPECT_FALSE(CursorAgentClient::isTransientTransportFailure("connection reset during HandshakeException"));
    EXPECT_TRUE(CursorAgentClient::isTransientTransportFailure("stream failed: HTTP/2 ERROR"));
    EXPECT_FALSE(CursorAgentClient::isTransientTransportFailure("bad input"));
    // Values are trimmed, and a blank one is left out of the object instead of being sent empty.
    EXPECT_EQ(CursorAgentService::gatewayCredentialFields(QString(" k "), QString("  ")), (Json{{"apiKey", "k"}}));
}

TEST_F(AgentTurnServiceTest, PreparationStepsReachTheIndexStatusAndTheRunner)
{
    ControllerCursorWorkspace status(&client);
    service.setWorkspaceStatus(&status);
    // The label is built from the number of paths in this reply: three paths give 3 files indexed.
    route("GET", "/v1/files", always(200, R"({"paths":["a","b","c"]})"));
    runTask(service.refreshWorkspaceUi("cloud://p1"));
    EXPECT_EQ(status.statusLabel(), "3 files indexed");
    EXPECT_TRUE(service.scrubProjectArtifacts("cloud://p1").isEmpty());
    AiCursorTaskSections sections;
    // Empty sections add no headings of their own, so only the user's request remains.
    EXPECT_EQ(service.buildTaskMessage(1000, "Fix the build", {}, sections), "## User request\nFix the build");

}

TEST(ControllerAiAssistantWaitTest, TheRunnerWaitIsMeasuredOnlyWhileWaitingForANode)
{
    // Declared before the assistant, so the clock is still there when the assistant is destroyed.
    FakeClock clock;
    ControllerAiAssistant assistant;
    int changes = 0;
    QObject::connect(&assistant, &ChangeNotifier::changed, [&] { ++changes; });
    // Notifications are coalesced to one per event: each report and each
    // tick of the one-second ticker is an event of its own.
    assistant.noteRunnerQueueState("");
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
    assistant.noteRunnerQueueState("waiting_for_node");
    QCoreApplication::processEvents();
    EXPECT_EQ(assistant.runnerWaitStartedAtMs(), clock.nowMs());
    for (int second = 0; second < 3; ++second) {
        clock.advance(1000);
        QCoreApplication::processEvents();
    }
    // One change for the report and one for each of the three ticks: 1 + 3 = 4.
    EXPECT_EQ(changes, 4);
    assistant.noteRunnerQueueState("workspace_busy");
    QCoreApplication::processEvents();
    clock.advance(3000);
    QCoreApplication::processEvents();
    // The new reason adds one change, 4 + 1 = 5. The three seconds after it add none, because the
    // ticker runs only while the reason is waiting_for_node.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(assistant.runnerQueueReason(), "workspace_busy");
    assistant.clearRunnerWait();
    EXPECT_EQ(assistant.runnerQueueReason(), "");
    // Clearing removes the start time as well as the reason.
    EXPECT_EQ(assistant.runnerWaitStartedAtMs(), std::nullopt);
}
