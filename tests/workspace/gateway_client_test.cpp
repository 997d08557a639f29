/*
 * Checks the workspace gateway client against a fake server, a fake clock and a counted token
 * source, all held by the shared fixture. A call is started with observe() and stays open while
 * the case moves the clock through the expected pauses; finish() then brings it to its end, and
 * the case looks at the result, the requests the server saw and the error text. Most cases are
 * tables run on one client, so its state carries over from row to row: the cached token, the
 * window in which the origin counts as unreachable, and the time since the application came to the
 * foreground. The resets at the top of a loop and the order of rows keep these apart.
 */
#include "app/core/errors.h"
#include "app/workspace/agent_branch_session.h"
#include "app/workspace/workspace_gateway_rules.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/gateway_fixture.h"

#include <QCoreApplication>

using namespace orvane;
using namespace orvane::test;

namespace {

using GatewayClientTest = GatewayFixture;

// Parses strictly and throws on an empty body, so use it only for a request that must have one.
Json bodyOf(const FakeRequest &request) { return Json::parse(request.body.toStdString()); }

} // namespace

TEST_F(GatewayClientTest, ConcurrentCallsShareOneMintAndSendTheRouteInHeaders)
{
    // The delay keeps the first mint open while the other calls start. With an immediate answer
    // the later calls would find a cached token and would not show that a running mint is shared.
    mintDelayMs = 10;
    server.setHandler([](const FakeRequest &) { return json(200, R"({"ok":true})"); });
    // The three calls spell the project " p1 ", "p1" and "p1 ". They share one mint only if the
    // spaces are trimmed before the token is looked up.
    auto a = observe(client.gitSnapshot(" p1 "));
    auto b = observe(client.readFileResult("p1", "a.txt"));
    auto c = observe(client._send("GET", "/v1/runs/r1/events?after=0&wait=8000", "p1 "));
    // Moved only after all three calls have started, since this lets the mint finish.
    clock.advance(10);
    finish(a);
    finish(b);
    finish(c);
    EXPECT_EQ(mintCount, 1);
    ASSERT_FALSE(a->error) << failureOf(a).toStdString();
    EXPECT_EQ((*a->value)["ok"], true);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    QStringList paths;
    for (const FakeRequest &r : requests) {
        // Each call goes out as a POST to the one gateway address, even those whose own method is
        // GET. The real method and route travel in the two workspace headers.
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/gateway");
        EXPECT_EQ(r.headers.value("authorization"), "Bearer tok-1");
        EXPECT_EQ(r.headers.value("content-type"), "application/json");
        paths << QString::fromUtf8(r.headers.value("x-orvane-workspace-method") + " " +
                                   r.headers.value("x-orvane-workspace-path"));
    }
    // The calls run side by side and may arrive in any order, so the routes are sorted before they
    // are compared.
    paths.sort();
    EXPECT_EQ(paths, QStringList({"GET /v1/git", "GET /v1/runs/r1/events?after=0&wait=8000", "POST /v1/files/read"}));
    for (const FakeRequest &r : requests) {
        if (r.headers.value("x-orvane-workspace-path") == "/v1/files/read")
            EXPECT_EQ(bodyOf(r), (Json{{"path", "a.txt"}}));
        else
            EXPECT_TRUE(r.body.isEmpty());
    }
}

TEST_F(GatewayClientTest, CheckedOutAgentBranchRoutesFileGitAndBuildCalls)
{
    server.setHandler([](const FakeRequest &) { return json(200, "{}"); });
    // No argument of the calls below names this chat. The client finds it by project id, so it
    // applies to "p1" and not to "p2".
    AgentBranchSession::markOpen("c1", "p1");
    AgentBranchSession::select("c1", "p1");
    // The first pair is what the caller passes, the second what the server must receive.
    struct Case {
        const char *path;
        std::optional<Json> body;
        const char *sentPath;
        std::optional<Json> sentBody;
    };
    // The chat id goes into the query and, where there is a body, into the body as well. An id
    // already in the query is replaced in its place: "after=5&agentChatId=old&x=1" becomes
    // "after=5&agentChatId=c1&x=1". An id in the body is trimmed, so " c9 " is sent as "c9" in
    // both places. The list of agent branches is not tied to one branch and stays as it is.
    const Case cases[] = {
        {"/v1/files/read", Json{{"path", "a.txt"}}, "/v1/files/read?agentChatId=c1",
         Json{{"path", "a.txt"}, {"agentChatId", "c1"}}},
        {"/v1/git", std::nullopt, "/v1/git?agentChatId=c1", std::nullopt},
        {"/v1/build-web?after=5&agentChatId=old&x=1", std::nullopt, "/v1/build-web?after=5&agentChatId=c1&x=1",
         std::nullopt},
        // A chat named by the body wins over the checkout.
        {"/v1/files", Json{{"path", "b"}, {"agentChatId", " c9 "}}, "/v1/files?agentChatId=c9",
         Json{{"path", "b"}, {"agentChatId", "c9"}}},
        {"/v1/agent-branches", std::nullopt, "/v1/agent-branches", std::nullopt},
    };
    for (const Case &c : cases) {
        // The server keeps the requests of earlier rows, so the count before the call is the index
        // of the new one.
        const int before = server.requestCount();
        auto out = observe(client._send("POST", c.path, "p1", c.body));
        finish(out);
        ASSERT_FALSE(out->error) << c.path << ": " << failureOf(out).toStdString();
        const FakeRequest sent = server.requests().at(before);
        EXPECT_EQ(sent.headers.value("x-orvane-workspace-path"), QByteArray(c.sentPath)) << c.path;
        if (c.sentBody)
            EXPECT_EQ(bodyOf(sent), *c.sentBody) << c.path;
        else
            EXPECT_TRUE(sent.body.isEmpty()) << c.path;
    }
    // Another project's calls stay on its main branch.
    auto other = observe(client.readFileResult("p2", "a"));
    finish(other);
    EXPECT_EQ(server.requests().last().headers.value("x-orvane-workspace-path"), "/v1/files/read");
}

TEST_F(GatewayClientTest, ErrorTextsKeepTheirContractForms)
{
    struct Case {
        const char *label;
        // Takes the fixture so that a row can break one thing in it just before the call.
        std::function<void(GatewayClientTest &)> arrange;
        QString expected;
    };
    // The row without a session comes first because a token cached by an earlier row could hide
    // that none can be minted. The unreachable row comes last because it leaves the window open.
    // The ftp row uses the local host to show that a local address does not excuse a wrong scheme.
    const Case cases[] = {
        {"no session", [](GatewayClientTest &t) { t.mintAnswer = [](int) { return std::nullopt; }; },
         "Bad state: workspace_session_missing"},
        {"plain http base", [](GatewayClientTest &t) { t.base = "http://example.test"; },
         "Bad state: workspace_https_required"},
        {"ftp base", [](GatewayClientTest &t) { t.base = "ftp://127.0.0.1/x"; }, "Bad state: workspace_https_required"},
        {"status error",
         [](GatewayClientTest &t) { t.server.enqueue(json(500, R"({"error":"boom","reason":"r"})")); },
         R"(Bad state: workspace_http_500:{"error":"boom","reason":"r"})"},
        {"not found", [](GatewayClientTest &t) { t.server.enqueue(json(404, "no route")); },
         "Bad state: workspace_http_404:no route"},
        {"unreachable window",
         [](GatewayClientTest &t) { t.client.markOriginUnreachable(); },
         "TimeoutException: workspace_gateway_unreachable"},
    };
    for (const Case &c : cases) {
        // Undoes what the row before changed, so each row starts from a working address and token
        // source.
        base = server.url("/gateway").toString();
        mintAnswer = [](int n) -> std::optional<QVariantMap> { return QVariantMap{{"runToken", QString("t%1").arg(n)}}; };
        client.noteAppForeground(true);
        c.arrange(*this);
        auto out = observe(client.gitSnapshot("p1"));
        finish(out);
        EXPECT_EQ(failureOf(out), c.expected) << c.label;
    }
}

TEST_F(GatewayClientTest, RepliesThatAreNotObjectsGiveEmptyObjectsAndBadJsonFails)
{
    struct Case {
        QByteArray body;
        QByteArray contentType;
        const char *expected; // JSON text, or the start of the error
    };
    // A reply that is empty, blank or valid JSON but no object becomes an empty object, so callers
    // can look up keys without checking the type. In the Latin-1 row the single byte 0xE9 is read
    // as é because the content type names that charset; as UTF-8 it would be invalid.
    const Case cases[] = {
        {"", "application/json", "{}"},
        {"  \n ", "application/json", "{}"},
        {"[1,2]", "application/json", "{}"},
        {"42", "application/json", "{}"},
        {"null", "application/json", "{}"},
        {R"({"b":1,"a":"\u00e9"})", "application/json", R"({"b":1,"a":"é"})"},
        {"{\"a\":\"\xe9\"}", "application/json; charset=iso-8859-1", R"({"a":"é"})"},
        {"{not json", "application/json", "FormatException: "},
    };
    for (const Case &c : cases) {
        FakeResponse reply = json(200, c.body);
        reply.contentType = c.contentType;
        server.enqueue(reply);
        auto out = observe(client._send("GET", "/v1/files/read", "p1"));
        finish(out);
        // Only the start is compared, as the rest is the parser's own message.
        if (QByteArray(c.expected).startsWith("FormatException")) {
            EXPECT_TRUE(failureOf(out).startsWith(c.expected)) << failureOf(out).toStdString();
        } else {
            ASSERT_FALSE(out->error) << c.body.toStdString();
            // Compares the printed text, so the order of keys counts as well: "b" has to stay
            // before "a", as the reply had it.
            EXPECT_EQ(out->value->dump(), std::string(c.expected));
        }
    }
}

TEST_F(GatewayClientTest, LargeAndEventRepliesDecodeTheSameOffTheLoop)
{
    const QByteArray big = "{\"content\":\"" + QByteArray(30000, 'x') + "\"}";
    // Replies are handed out in the order they are queued, so the large call is finished before
    // the event call starts.
    server.enqueue(json(200, big));
    server.enqueue(json(200, R"({"events":[{"seq":1}],"status":"running"})"));
    auto large = observe(client.readFileResult("p1", "big.txt"));
    finish(large);
    ASSERT_FALSE(large->error) << failureOf(large).toStdString();
    EXPECT_EQ(large->value->content.size(), 30000);
    auto events = observe(client._send("GET", "/v1/runs/r1/events?after=0&wait=8000", "p1"));
    finish(events);
    ASSERT_FALSE(events->error);
    EXPECT_EQ((*events->value)["status"], "running");
}

TEST_F(GatewayClientTest, RefusedTokenIsMintedAgainOnceAndSignOutEmptiesTheCache)
{
    InstalledFakeAuth auth;
    auth->setUser(FakeAuthClient::sampleUser("u1"));
    int mints = 0;
    // A session helper of its own, tied to the fake sign-in, so that the case can change users and
    // count the mints of this client alone.
    CloudWorkspaceSessionHelper watched(
        [&](QString) -> QCoro::Task<std::optional<QVariantMap>> {
            ++mints;
            // The number in the token tells which mint a request was sent with.
            co_return QVariantMap{{"runToken", QString("w%1").arg(mints)}};
        },
        &*auth);
    WorkspaceGatewayClient watchedClient(watched, [this] { return base; });

    // The first request carries the first token and is refused; the client mints a second one and
    // sends the call again, so the caller sees only the success.
    server.enqueue(json(401, R"({"error":"unauthorized"})"));
    server.enqueue(json(200, R"({"ok":1})"));
    auto out = observe(watchedClient.gitSnapshot("p1"));
    finish(out);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_EQ(mints, 2);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].headers.value("authorization"), "Bearer w1");
    EXPECT_EQ(requests[1].headers.value("authorization"), "Bearer w2");

    // A second refusal in a row is the caller's error; only one re-mint.
    server.enqueue(json(401, "{}"));
    server.enqueue(json(401, "{}"));
    // Starts with the cached second token, is refused, mints the third, is refused again and
    // stops. Without that stop a server that keeps refusing would cause mints without end.
    auto twice = observe(watchedClient.gitSnapshot("p1"));
    finish(twice);
    EXPECT_EQ(failureOf(twice), "Bad state: workspace_http_401:{}");
    EXPECT_EQ(mints, 3);

    // The cached token is reused until the user signs out.
    server.setHandler([](const FakeRequest &) { return json(200, "{}"); });
    // The third token was refused too, but it is still the cached one, so this call goes out with
    // it and the count stays at 3.
    finish(observe(watchedClient.gitSnapshot("p1")));
    EXPECT_EQ(mints, 3);
    auth->setUser(std::nullopt);
    // Signing out dropped the token, so this call needs a fourth mint.
    finish(observe(watchedClient.gitSnapshot("p1")));
    EXPECT_EQ(mints, 4);
    // Another user never gets the previous user's token.
    auth->setUser(FakeAuthClient::sampleUser("u2"));
    finish(observe(watchedClient.gitSnapshot("p1")));
    EXPECT_EQ(mints, 5);
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer w5");
}

TEST_F(GatewayClientTest, BootingWorkspaceWaitsAtLeastOneSecondAndTellsThatProjectsListeners)
{
    QStringList heard;
    QStringList otherHeard;
    // Registered with spaces around the id, while the call below uses "p1": listeners are matched
    // by the trimmed id.
    Subscription mine = client.addQueueListener(" p1 ", [&](const QString &r) { heard << r; });
    Subscription other = client.addQueueListener("p2", [&](const QString &r) { otherHeard << r; });
    // The two replies test both ends of the range. A wish of 200 ms is raised to 1000, and one of
    // 20000, sent as a string, is cut to 15000.
    server.enqueue(json(503, R"({"error":"runner_starting","retryAfterMs":200})"));
    server.enqueue(json(503, R"({"error":"runner_starting","reason":"waiting_for_node","retryAfterMs":"20000"})"));
    server.enqueue(json(200, "{}"));
    auto out = observe(client.gitSnapshot("p1"));
    expectWait(1000);
    expectWait(15000);
    finish(out);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    // The first reply gives no reason, so listeners hear the general "pod_booting"; the second
    // one's reason is passed on as it came.
    EXPECT_EQ(heard, QStringList({"pod_booting", "waiting_for_node"}));
    EXPECT_TRUE(otherHeard.isEmpty());
    EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(GatewayClientTest, CapacityBackOffFollowsTheGatewayAndTheCounter)
{
    // "replies" is how often the server refuses before it answers 200, "waits" the pause after
    // each refusal, and "heard" what the project's listeners are told meanwhile.
    struct Case {
        const char *label;
        int status;
        QByteArray body;
        int replies;
        QList<qint64> waits;
        QStringList heard;
    };
    // The busy errors double their pause from 2 s: 2, 4, 8, 16, and then 30 where doubling would
    // give 32. The capacity error grows by 10 s a time up to 30 s, and a delay named by the
    // gateway is cut to 60 s. The error name decides this, not the status, and only the busy
    // workspace is told to listeners.
    const Case cases[] = {
        {"workspace busy", 503, R"({"error":"workspace_busy"})", 6, {2000, 4000, 8000, 16000, 30000, 30000},
         {"workspace_busy", "workspace_busy", "workspace_busy", "workspace_busy", "workspace_busy", "workspace_busy"}},
        {"machine busy on 500", 500, R"({"error":"machine_busy"})", 3, {2000, 4000, 8000}, {}},
        {"cursor capacity asks 90 s", 502, R"({"error":"cursor_capacity","retryAfterMs":90000})", 1, {60000}, {}},
        {"cursor capacity", 502, R"({"error":"cursor_capacity"})", 4, {10000, 20000, 30000, 30000}, {}},
    };
    for (const Case &c : cases) {
        QStringList heard;
        Subscription listening = client.addQueueListener("p1", [&](const QString &r) { heard << r; });
        for (int i = 0; i < c.replies; ++i)
            server.enqueue(json(c.status, c.body));
        server.enqueue(json(200, "{}"));
        const int before = server.requestCount();
        // "/v1/turns" is never marked unreachable, so the 502s leave the
        // window closed for the next case; its long attempt limit keeps the
        // waits apart from the request's own timer.
        auto out = observe(client._send("POST", "/v1/turns", "p1", Json::object(), 420000));
        for (qint64 wait : c.waits)
            expectWait(wait);
        finish(out);
        EXPECT_FALSE(out->error) << c.label << ": " << failureOf(out).toStdString();
        // One request for each refusal and one for the answer.
        EXPECT_EQ(server.requestCount() - before, c.replies + 1) << c.label;
        EXPECT_EQ(heard, c.heard) << c.label;
    }
}

TEST_F(GatewayClientTest, FailuresWithoutADelayRuleFailAtOnce)
{
    // One body is a JSON error without a rule of its own, the other is not JSON; neither may lead
    // to a pause.
    for (const QByteArray &reply : {QByteArray(R"({"error":"boom"})"), QByteArray("oops")}) {
        for (int status : {500, 429, 401, 400}) {
            server.enqueue(json(status, reply));
            // A refused token costs one more mint and one more request before the call fails, so a
            // 401 needs two replies. With one, the second request would have none.
            if (status == 401)
                server.enqueue(json(status, reply));
            const int before = server.requestCount();
            auto out = observe(client.gitSnapshot("p1"));
            finish(out);
            EXPECT_EQ(failureOf(out), QString("Bad state: workspace_http_%1:").arg(status) + reply);
            EXPECT_EQ(server.requestCount() - before, status == 401 ? 2 : 1);
        }
    }
}

TEST_F(GatewayClientTest, NothingWaitsPastTheBudget)
{
    // The server never stops refusing, so only the client's own budget can end the call.
    server.setHandler([](const FakeRequest &) { return json(503, R"({"error":"workspace_busy"})"); });
    const qint64 start = clock.nowMs();
    // The 420000 ms limit a single attempt, not the call, which lasts longer than that here.
    auto out = observe(client._send("POST", "/v1/turns", "p1", std::nullopt, 420000));
    drain(out);
    EXPECT_TRUE(failureOf(out).startsWith("Bad state: workspace_http_503:"));
    // 2 + 4 + 8 + 16 s, then fifteen waits of 30 s end exactly at 480 s.
    EXPECT_EQ(clock.nowMs() - start, 480000);
    // The first request, and one more after each of the 19 pauses.
    EXPECT_EQ(server.requestCount(), 20);
}

// A client that goes while a call waits, on its reply or on a retry's
// pause: whatever comes later ends the call with a failure, and nothing of
// the client is touched or sent again.
TEST_F(GatewayClientTest, AClientGoneWhileItsCallWaitsIsLeftAlone)
{
    FakeResponse held = json(200, R"({"ok":true})");
    held.hold = true;
    struct Case {
        const char *label;
        FakeResponse first;
        // The retry pause the call sleeps on when the client goes; 0: it
        // waits on the held reply.
        qint64 pauseMs;
    };
    const Case cases[] = {
        {"reply on its way", held, 0},
        {"pause before a retry", json(503, R"({"error":"workspace_busy"})"), 2000},
    };
    for (const Case &c : cases) {
        server.enqueue(c.first);
        const int before = server.requestCount();
        // Held by pointer so that it can be destroyed in the middle of a call. The sessions belong
        // to the fixture and live on.
        auto gone = std::make_unique<WorkspaceGatewayClient>(sessions, [this] { return base; });
        auto out = observe(gone->_send("POST", "/v1/turns", "p1", std::nullopt, 30000));
        // The client may go only once the call has reached the point the row is about. For the
        // retry row that is when the next timer is the 2000 ms pause and no longer the attempt's
        // own limit of 30000 ms.
        if (c.pauseMs > 0)
            ASSERT_TRUE(pumpUntil([&] { return clock.nextDueIn() == c.pauseMs; })) << c.label;
        else
            ASSERT_TRUE(pumpUntil([&] { return server.heldReplies() == 1; })) << c.label;
        // Destroyed before the reply is released or the pause runs out; the other way round the
        // call could end normally and the row would show nothing.
        gone.reset();
        server.release();
        if (c.pauseMs > 0)
            clock.advance(c.pauseMs);
        finish(out);
        EXPECT_EQ(failureOf(out), "Bad state: workspace_client_gone") << c.label;
        // The one request sent before the client went. In the retry row a second one would mean
        // that the call woke up and went on.
        EXPECT_EQ(server.requestCount(), before + 1) << c.label;
    }
}

TEST_F(GatewayClientTest, TimeOutsOpenTheWindowOnlyWhereTheyMeanTheOriginIsGone)
{
    FakeResponse held = json(200, "{}");
    held.hold = true;
    struct Case {
        const char *label;
        const char *path;
        // What the application did 25 s into the attempt: 0 nothing,
        // 1 came back to the foreground, 2 went to the background.
        int during;
        bool opens;
    };
    // Only plain reads open the window when they time out. A write or a turn may simply take long,
    // and an event poll is meant to wait. The last two rows repeat the file read to show that a
    // timeout soon after a return to the foreground, or in the background, says nothing about the
    // origin.
    const Case cases[] = {
        {"file read", "/v1/files/read", 0, true},
        {"git read", "/v1/git", 0, true},
        {"file write", "/v1/files", 0, false},
        {"event poll", "/v1/runs/r/events?after=0&wait=8000", 0, false},
        {"start turn", "/v1/turns", 0, false},
        {"within 8 s of the foreground", "/v1/files/read", 1, false},
        {"in the background", "/v1/files/read", 2, false},
    };
    for (const Case &c : cases) {
        client.noteAppForeground(true);
        // A minute is longer than both the 8 s after the foreground and the 20 s the window stays
        // open, so nothing of the row before is left.
        clock.advance(60000);
        server.enqueue(held);
        const int before = server.requestCount();
        auto out = observe(client._sendOnce("GET", c.path, "p1", std::nullopt, 30000));
        // The request has to be at the server before the clock moves, so that the time counts
        // against a running attempt.
        ASSERT_TRUE(pumpUntil([&] { return server.requestCount() > before; }));
        // 25 s and then 5 s make up the limit of 30 s. A return to the foreground in between is
        // then only 5 s old at the timeout, which is inside the 8 s.
        clock.advance(25000);
        if (c.during != 0)
            client.noteAppForeground(c.during == 1);
        clock.advance(5000);
        finish(out);
        EXPECT_TRUE(failureOf(out).startsWith("TimeoutException")) << c.label << failureOf(out).toStdString();
        EXPECT_EQ(client.isUnreachable(), c.opens) << c.label;
    }
    server.release();
    // The HTTP exchanges the client gave up on were aborted on the clock;
    // their endings are queued and must run before the test's objects go.
    QCoreApplication::processEvents();
    // processEvents() does not carry out deferred deletes, so these are sent by hand, between two
    // rounds for the events before and after them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST_F(GatewayClientTest, OpenWindowFailsOtherCallsAtOnceButLetsPollsAndWritesOut)
{
    server.setHandler([](const FakeRequest &) { return json(200, "{}"); });
    client.markOriginUnreachable();
    struct Case {
        const char *path;
        bool sent;
    };
    // Each row is sent with GET, even the one that makes a folder, so it is the path that decides
    // whether a call may go out.
    const Case cases[] = {
        {"/v1/git", false},
        {"/v1/turns", false},
        {"/v1/files/read", false},
        {"/v1/runs/r1/events?after=3&wait=8000", true},
        {"/v1/machine", true},
        {"/v1/files/mkdir", true},
    };
    for (const Case &c : cases) {
        // Opened anew for each row, so no row depends on what the previous call did to the window.
        client.markOriginUnreachable();
        const int before = server.requestCount();
        auto out = observe(client._send("GET", c.path, "p1"));
        finish(out);
        // A call that is held back must not reach the server at all; failing with the right text
        // is not enough.
        EXPECT_EQ(server.requestCount() - before, c.sent ? 1 : 0) << c.path;
        if (!c.sent) {
            EXPECT_EQ(failureOf(out), "TimeoutException: workspace_gateway_unreachable") << c.path;
        }
    }
    // The window closes by itself after 20 s.
    client.markOriginUnreachable();
    // One millisecond before the end the window is still open, and the next one closes it, with no
    // call needed.
    clock.advance(19999);
    EXPECT_TRUE(client.isUnreachable());
    clock.advance(1);
    EXPECT_FALSE(client.isUnreachable());
}

TEST_F(GatewayClientTest, ProxyPagesOpenTheWindowAndGatewayErrorsDoNot)
{
    struct Case {
        const char *label;
        const char *path;
        QByteArray body;
        bool opens;
    };
    // An HTML page with a 502 comes from a proxy that could not reach the gateway. A JSON error
    // with the same status was written by the gateway itself, so the origin is there. Starting a
    // turn never opens the window, whatever the body.
    const Case cases[] = {
        {"html on git", "/v1/git", "<html>Bad gateway</html>", true},
        {"gateway json on git", "/v1/git", R"({"error":"lease_down"})", false},
        {"html on turns", "/v1/turns", "<html>Bad gateway</html>", false},
    };
    for (const Case &c : cases) {
        client.noteAppForeground(true);
        clock.advance(60000);
        server.enqueue(json(502, c.body));
        // Sends one attempt without the retry rules, so the row sees the plain result of a single
        // 502.
        auto out = observe(client._sendOnce("GET", c.path, "p1"));
        finish(out);
        EXPECT_TRUE(failureOf(out).startsWith("Bad state: workspace_http_502:")) << c.label;
        EXPECT_EQ(client.isUnreachable(), c.opens) << c.label;
    }
}

TEST_F(GatewayClientTest, DroppedConnectionsRetryOnlyOnWritePaths)
{
    FakeResponse drop;
    drop.dropConnection = true;
    // Two lost connections and then an answer: the folder call must pause 2 s and 4 s and succeed
    // on its third request.
    server.enqueue(drop);
    server.enqueue(drop);
    server.enqueue(json(200, R"({"made":true})"));
    auto mkdir = observe(client.mkdir("p1", "d"));
    expectWait(2000);
    expectWait(4000);
    finish(mkdir);
    ASSERT_FALSE(mkdir->error) << failureOf(mkdir).toStdString();
    EXPECT_EQ(server.requestCount(), 3);

    server.enqueue(drop);
    // The same loss on a read is handed to the caller at once. The total goes from 3 to 4, so
    // nothing was sent a second time.
    auto git = observe(client.gitSnapshot("p1"));
    finish(git);
    EXPECT_TRUE(failureOf(git).toLower().contains("connection closed")) << failureOf(git).toStdString();
    EXPECT_EQ(server.requestCount(), 4);
}

TEST_F(GatewayClientTest, CredentialsNeverReachErrorTextsOrLogs)
{
    // Set up before the call, so that lines written while the request is built are captured too.
    LogCapture logs;
    // The reply repeats the key that the request carries and adds a token of its own. The error
    // text quotes the reply's body, so both would show up in it if they were not taken out.
    server.enqueue(json(500, R"({"error":"boom","runToken":"secret-run-123","apiKey":"key-456"})"));
    auto out = observe(client._send("POST", "/v1/turns", "p1", Json{{"apiKey", "key-456"}}));
    finish(out);
    const QString text = failureOf(out);
    EXPECT_TRUE(text.startsWith("Bad state: workspace_http_500:")) << text.toStdString();
    EXPECT_FALSE(text.contains("secret-run-123"));
    EXPECT_FALSE(text.contains("key-456"));
    // Taking the credentials out must leave a text that the rules can still parse, because callers
    // read the error name from it.
    EXPECT_EQ(WorkspaceGatewayRules::parseHttpError(text)->error, "boom");
    // The token used for the request never appears in the reply, so the logs are searched for it
    // separately, along with the key.
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains("tok-1")) << line.toStdString();
        EXPECT_FALSE(line.contains("key-456")) << line.toStdString();
    }
}
