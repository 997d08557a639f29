/*
 * Checks what the gateway client sends and how it reads the replies. A test first scripts the
 * server, with a queued reply or a handler, then starts the call with observe, runs it to its end
 * and looks at the outcome and the recorded requests. finish does not move the fake clock, so a
 * call that sleeps between attempts needs drain instead. Calls meant to overlap are all started
 * before the first finish.
 */
#include "app/core/errors.h"
#include "app/workspace/agent_branch_session.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/gateway_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

using GatewayRoutesTest = GatewayFixture;

// An empty body becomes null Json, which keeps "no body" apart from an empty object: cancel run
// expects Json(), cancel build expects {}.
Json sentBody(const FakeRequest &request)
{
    return request.body.isEmpty() ? Json() : Json::parse(request.body.toStdString());
}

// The gateway's verb and path travel in two headers, so the route is put together from those and
// not from the HTTP request line.
QByteArray sentRoute(const FakeRequest &request)
{
    return request.headers.value("x-orvane-workspace-method") + " " + request.headers.value("x-orvane-workspace-path");
}

} // namespace

TEST_F(GatewayRoutesTest, EachRouteSendsItsVerbPathAndBody)
{
    server.setHandler([](const FakeRequest &) { return json(200, "{}"); });
    struct Case {
        const char *label;
        std::function<QCoro::Task<void>(WorkspaceGatewayClient &)> call;
        QByteArray route;
        Json body; // null: no body
    };
    // The client's calls return tasks of different types; this wraps each as Task<void> so that
    // they fit one std::function. The task is moved into the coroutine's own parameter and so
    // lives until the await is over.
    auto run = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const Case cases[] = {
        {"text write", [&](auto &c) { return run(c.writeFile("p1", "cloud://p1/lib/a.dart:12:3", "x")); },
         "PUT /v1/files", Json{{"path", "lib/a.dart"}, {"content", "x"}}},
        {"base64 write", [&](auto &c) { return run(c.writeFile("p1", "img.png", "AAE=", " BASE64 ")); },
         "PUT /v1/files", Json{{"path", "img.png"}, {"content", "AAE="}, {"encoding", "base64"}}},
        {"delete", [&](auto &c) { return run(c.deletePath("p1", "a/b")); }, "POST /v1/files/delete",
         Json{{"path", "a/b"}}},
        {"rename", [&](auto &c) { return run(c.renamePath("p1", "a", "b")); }, "POST /v1/files/rename",
         Json{{"from", "a"}, {"to", "b"}}},
        {"git restore", [&](auto &c) { return run(c.gitRestore("p1", {"a", "b"})); }, "POST /v1/git/restore",
         Json{{"paths", {"a", "b"}}}},
        {"finish branch", [&](auto &c) { return run(c.finishAgentBranch("p1", "c1")); },
         "POST /v1/agent-branch/finish", Json{{"chatId", "c1"}, {"force", true}}},
        {"prompt queue", [&](auto &c) { return run(c.syncPromptQueue("p1", true, 7, Json::object())); },
         "POST /v1/prompt-queue", Json{{"handoff", true}, {"seq", 7}, {"chats", Json::object()}}},
        {"cancel build", [&](auto &c) { return run(c.cancelBuildWeb("p1", "  ")); }, "POST /v1/build-web/cancel",
         Json::object()},
        {"cancel run", [&](auto &c) { return run(c.cancelRun("p1", "r1")); }, "POST /v1/runs/r1/cancel", Json()},
        {"cancel turn", [&](auto &c) { return run(c.cancelTurn("p1", " t9 ")); }, "POST /v1/turns/t9/cancel", Json()},
        {"seed", [&](auto &c) { return run(c.seed("p1", "web_basic", "Site")); }, "POST /v1/seed",
         Json{{"typeId", "web_basic"}, {"projectName", "Site"}}},
    };
    for (const Case &c : cases) {
        const int before = server.requestCount();
        auto out = observe(c.call(client));
        finish(out);
        ASSERT_FALSE(out->error) << c.label << ": " << failureOf(out).toStdString();
        // Exactly one more request per call, which also makes last() below the request of this
        // case.
        ASSERT_EQ(server.requestCount(), before + 1) << c.label;
        const FakeRequest sent = server.requests().last();
        EXPECT_EQ(sentRoute(sent), c.route) << c.label;
        EXPECT_EQ(sentBody(sent), c.body) << c.label;
    }
    // The slash is escaped too, so an id stays a single path segment, and a space becomes %20, not
    // a plus sign.
    EXPECT_EQ(WorkspaceGatewayClient::encodePathComponent("run/1 x?"), "run%2F1%20x%3F");
    // A blank billing turn id sends nothing at all.
    const int before = server.requestCount();
    finish(observe(client.cancelTurn("p1", "  ")));
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(GatewayRoutesTest, FileReadsTellTextFromBytes)
{
    struct Case {
        QByteArray reply;
        QString encoding;
        QString content;
        QByteArray bytes;
        const char *error; // start of the error, or empty
    };
    // In these replies only base64, trimmed and in any case, yields bytes: "AAEC" gives 0, 1, 2
    // and leaves the content empty. A missing encoding or "latin1" reads as utf8, and the number 5
    // becomes the text "5". Text that does not decode fails the read.
    const Case cases[] = {
        {R"({"content":"hi","byteSize":2})", "utf8", "hi", {}, ""},
        {R"({"content":"AAEC","encoding":" BASE64 "})", "base64", {}, QByteArray("\x00\x01\x02", 3), ""},
        {R"({"encoding":"latin1","content":"x"})", "utf8", "x", {}, ""},
        {R"({"encoding":"base64","content":"@@not base64@@"})", {}, {}, {}, "FormatException"},
        {R"({"content":5})", "utf8", "5", {}, ""},
    };
    for (const Case &c : cases) {
        server.enqueue(json(200, c.reply));
        auto out = observe(client.readFileResult("p1", "/data/p1/code/lib/main.dart"));
        finish(out);
        // Tests the first character: an empty string means that the read should succeed.
        if (*c.error) {
            EXPECT_TRUE(failureOf(out).startsWith(c.error)) << failureOf(out).toStdString();
            continue;
        }
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        EXPECT_EQ(out->value->encoding, c.encoding);
        EXPECT_EQ(out->value->content, c.content);
        EXPECT_EQ(out->value->bytes, c.bytes);
        // The absolute "/data/p1/code/lib/main.dart" was cut down to the path inside the project.
        EXPECT_EQ(sentBody(server.requests().last()), (Json{{"path", "lib/main.dart"}}));
    }
    server.enqueue(json(200, R"({"content":"iVBO","encoding":"base64"})"));
    // readFile hands out text only, so a base64 reply is an error here, though readFileResult
    // accepts one. The error names the path within the project.
    auto image = observe(client.readFile("p1", "cloud://p1/assets/logo.png"));
    finish(image);
    EXPECT_EQ(failureOf(image), "Bad state: workspace_file_is_binary:assets/logo.png");
}

TEST_F(GatewayRoutesTest, ReadFileGoesToTheCheckedOutChatsBranch)
{
    // One reply serves both calls below: the read takes "content", the listing takes "chats".
    server.setHandler([](const FakeRequest &) { return json(200, R"({"content":"x","chats":[]})"); });
    AgentBranchSession::markOpen("c1", "p1");
    // The chat is never passed to the client; selecting it here is what adds its id to the read,
    // in the query as well as in the body.
    AgentBranchSession::select("c1", "p1");
    auto read = observe(client.readFile("p1", "a.txt"));
    finish(read);
    ASSERT_FALSE(read->error) << failureOf(read).toStdString();
    const FakeRequest sent = server.requests().last();
    EXPECT_EQ(sentRoute(sent), "POST /v1/files/read?agentChatId=c1");
    EXPECT_EQ(sentBody(sent), (Json{{"path", "a.txt"}, {"agentChatId", "c1"}}));
    finish(observe(client.listAgentBranches("p1")));
    // The list of branches belongs to the project, so it carries no chat id even while c1 is
    // selected.
    EXPECT_EQ(sentRoute(server.requests().last()), "GET /v1/agent-branches");
}

TEST_F(GatewayRoutesTest, RepliesOfTheWrongShapeReadAsEmpty)
{
    // Four entries give two ids: "  c1 " is trimmed and 5 becomes "5", while the plain string and
    // the map without a chatId are skipped.
    server.enqueue(json(200, R"({"chats":[{"chatId":"  c1 "},"text",{},{"chatId":5}]})"));
    auto chats = observe(client.listAgentBranches("p1"));
    finish(chats);
    EXPECT_EQ(*chats->value, QStringList({"c1", "5"}));

    // An entry needs a path to be kept; without a status it stays, with an empty one.
    server.enqueue(json(200, R"({"files":[{"path":"a","status":"M"},"x",{"status":"D"},{"path":"b"}]})"));
    auto files = observe(client.gitCommitFiles("p1", "abc"));
    finish(files);
    EXPECT_EQ(*files->value, (QList<WorkspaceCommitFile>{{"M", "a"}, {"", "b"}}));

    // A map in place of the list and a reply without "chats" both count as no branches, not as an
    // error.
    for (const QByteArray &reply : {QByteArray(R"({"chats":{}})"), QByteArray(R"({"files":"x"})")}) {
        server.enqueue(json(200, reply));
        auto none = observe(client.listAgentBranches("p1"));
        finish(none);
        EXPECT_TRUE(none->value->isEmpty());
    }

    struct ShowCase {
        QByteArray reply;
        std::optional<QString> content;
    };
    // Content alone is not enough: "v1" is returned only when ok is true, and ok without content
    // still gives nothing.
    const ShowCase shows[] = {
        {R"({"ok":true,"content":"v1"})", QString("v1")},
        {R"({"ok":true})", std::nullopt},
        {R"({"missing":true,"content":"v1"})", std::nullopt},
        {R"({"ok":false,"content":"v1"})", std::nullopt},
    };
    for (const ShowCase &s : shows) {
        server.enqueue(json(200, s.reply));
        auto out = observe(client.gitShow("p1", "abc", "a"));
        finish(out);
        EXPECT_EQ(*out->value, s.content) << s.reply.toStdString();
    }
}

TEST_F(GatewayRoutesTest, ListingsAreSharedPerProject)
{
    FakeResponse held = json(200, R"({"paths":["a"," ","b",3,""]})");
    // Holding the reply keeps the first listing in flight, so the later callers have something to
    // join.
    held.hold = true;
    server.setHandler([held](const FakeRequest &) { return held; });
    auto a = observe(client.listFiles("p1"));
    // The project id is trimmed before calls are matched, so " p1 " joins the listing of "p1".
    auto b = observe(client.listFiles(" p1 "));
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    auto c = observe(client.listFiles("p2"));
    auto d = observe(client.listFiles("p2"));
    // The first p2 call needs a request of its own and the second shares it: four callers, two
    // requests.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 2; }));
    server.release();
    finish(a);
    finish(b);
    finish(c);
    finish(d);
    EXPECT_EQ(server.requestCount(), 2);
    // Only the empty path is dropped: a single space is a valid name and stays, and the number 3
    // becomes "3".
    EXPECT_EQ(*a->value, QStringList({"a", " ", "b", "3"}));
    EXPECT_EQ(*b->value, *a->value);
    // Once done, the next call lists again.
    finish(observe(client.listFiles("p1")));
    EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(GatewayRoutesTest, MachineReadIsOneAttemptThatNeverFails)
{
    LogCapture logs;
    server.enqueue(json(503, R"({"error":"workspace_busy"})"));
    auto out = observe(client.readProjectMachine("p1"));
    finish(out);
    ASSERT_FALSE(out->error);
    EXPECT_EQ(*out->value, std::nullopt);
    // The same busy answer that gitCommit tries again ends this call at once; the failure goes to
    // the log and the caller gets an empty value.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(logs.lines(), QStringList({R"(WorkspaceGatewayClient.readProjectMachine: Bad state: workspace_http_503:{"error":"workspace_busy"})"}));
}

TEST_F(GatewayRoutesTest, CommitRetriesABusyWorkspaceWithinItsBudget)
{
    // The server copies its handler for every request: count outside it.
    server.setHandler([n = std::make_shared<std::atomic_int>(0)](const FakeRequest &) {
        // Calls 1 to 3 are answered busy and the fourth succeeds, hence the four requests below.
        return ++*n <= 3 ? json(503, R"({"error":"workspace_busy"})") : json(200, R"({"branch":"main"})");
    });
    auto out = observe(client.gitCommit("p1", "msg"));
    // The retries sleep on the fake clock, so finish would wait here without end; drain advances
    // it over each pause.
    drain(out);
    ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    EXPECT_EQ((*out->value)["branch"], "main");
    EXPECT_EQ(server.requestCount(), 4);

    // Its own loop shares the send's clock: at 480 s both give up with the
    // gateway's last answer.
    server.setHandler([](const FakeRequest &) { return json(503, R"({"error":"workspace_busy"})"); });
    // Taken afresh, since the first commit has already moved the clock.
    const qint64 start = clock.nowMs();
    auto busy = observe(client.gitCommit("p1", "msg"));
    drain(busy);
    EXPECT_EQ(failureOf(busy), R"(Bad state: workspace_http_503:{"error":"workspace_busy"})");
    // The two retry loops do not add up their limits: the whole call ends at 480 s exactly.
    EXPECT_EQ(clock.nowMs() - start, 480000);
}

TEST_F(GatewayRoutesTest, SeedsOfOneProjectShareOneRequest)
{
    server.setHandler([](const FakeRequest &) { return json(200, "{}"); });
    auto a = observe(sessions.seedProject(client, " p1 ", "App", "flutter_app"));
    // Started while the first seed is still running, so it joins that one; the blanks around the
    // first id make no difference.
    auto b = observe(sessions.seedProject(client, "p1", "App", "flutter_app"));
    finish(a);
    finish(b);
    EXPECT_EQ(*a->value, QString("cloud://p1"));
    EXPECT_EQ(*b->value, QString("cloud://p1"));
    EXPECT_EQ(server.requestCount(), 1);
    finish(observe(sessions.seedProject(client, "p1", "App", "flutter_app")));
    // Only seeds that overlap are shared. A finished one is not remembered, so the third call
    // sends again.
    EXPECT_EQ(server.requestCount(), 2);

    // The fixture looks up mintAnswer at every mint, so the swap works in mid-test. p9 has minted
    // nothing so far and gets no token, which ends the seed with an empty value before any
    // request.
    mintAnswer = [](int) { return std::nullopt; };
    auto noToken = observe(sessions.seedProject(client, "p9", "App", "flutter_app"));
    finish(noToken);
    ASSERT_FALSE(noToken->error);
    EXPECT_EQ(*noToken->value, std::nullopt);
    EXPECT_EQ(server.requestCount(), 2);
    auto blank = observe(sessions.seedProject(client, "  ", "App", "flutter_app"));
    finish(blank);
    EXPECT_EQ(*blank->value, std::nullopt);
}
