#include "app/firebase/tooling/firebase_cli_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_google_server.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;

class FirebaseGoogleApiTest : public ::testing::Test {
protected:
    QUrl at(const QString &path) const { return QUrl(google.baseUrl() + path); }

    // Jumps over the poll waits; each exchange runs in real time.
    template<typename T>
    T drive(QCoro::Task<T> &&task)
    {
        // Time is stepped by the helper's own poll interval, which lets the operation test work
        // out elapsed fake time from the number of polls.
        return test::runOverWaits(clock, std::move(task), Cli::kOperationPollMs);
    }

    test::FakeGoogleServer google;
    test::FakeClock clock;
};

TEST_F(FirebaseGoogleApiTest, EveryOutcomeBecomesAResult)
{
    // Keeps the status and body but changes the content type, for replies that are not JSON.
    const auto plain = [](int status, const QByteArray &body) {
        test::FakeResponse response = test::FakeGoogleServer::json(status, body);
        response.contentType = "text/plain";
        return response;
    };
    // Stdout is the body exactly as received, even on failure. Stderr is the trimmed
    // error.message, or error itself when that is a string, and otherwise HTTP plus the status. A
    // blank message counts as none, so the 403 case reads HTTP 403.
    const struct {
        const char *label;
        test::FakeResponse reply;
        int exitCode;
        QString stdoutText;
        QString stderrText;
    } cases[] = {
        {"empty 204", test::FakeGoogleServer::json(204, ""), 0, "", ""},
        {"empty 200", test::FakeGoogleServer::json(200, ""), 0, "", ""},
        {"200 body", test::FakeGoogleServer::json(200, R"({"projectId":"p"})"), 0, R"({"projectId":"p"})", ""},
        {"404 with Google's message", test::FakeGoogleServer::json(404, R"({"error":{"code":404,"message":" Not found here "}})"),
         404, R"({"error":{"code":404,"message":" Not found here "}})", "Not found here"},
        {"500 HTML", plain(500, "<html>oops</html>"), 500, "<html>oops</html>", "HTTP 500"},
        {"plain-text error", test::FakeGoogleServer::json(409, R"({"error":"  already there "})"), 409,
         R"({"error":"  already there "})", "already there"},
        {"blank message", test::FakeGoogleServer::json(403, R"({"error":{"message":"  "}})"), 403,
         R"({"error":{"message":"  "}})", "HTTP 403"},
        {"text body", plain(429, "slow down"), 429, "slow down", "HTTP 429"},
    };
    for (const auto &c : cases) {
        // The same path is routed anew for each case, replacing the reply of the one before.
        google.route("GET", "/v1beta1/projects/p", c.reply);
        const FirebaseCliResult result = test::runTask(Cli::_httpJson("GET", "tok-1", at("/v1beta1/projects/p")));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.label;
        EXPECT_EQ(result.stdoutText, c.stdoutText) << c.label;
        EXPECT_EQ(result.stderrText, c.stderrText) << c.label;
    }
    const test::FakeRequest get = google.requests("GET").last();
    EXPECT_EQ(get.headers.value("authorization"), "Bearer tok-1");
    // The CLI name and version travel in two headers, and both expectations change together when
    // the version does.
    EXPECT_EQ(get.headers.value("user-agent"), "FirebaseCLI/15.26.0");
    EXPECT_EQ(get.headers.value("x-client-version"), "FirebaseCLI/15.26.0");
    EXPECT_EQ(get.headers.value("accept"), "application/json");

    google.route("POST", "/v1/projects", test::FakeGoogleServer::json(200, "{}"));
    test::runTask(Cli::_httpJson("POST", "tok-1", at("/v1/projects"), Json{{"projectId", "p"}, {"name", "P"}}));
    google.route("POST", "/v1beta1/projects/p:addFirebase", test::FakeGoogleServer::json(200, "{}"));
    test::runTask(Cli::_httpJson("POST", "tok-1", at("/v1beta1/projects/p:addFirebase")));
    const QList<test::FakeRequest> posts = google.requests("POST");
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].headers.value("content-type"), "application/json");
    // The keys keep the order they were given in; sorted ones would put name before projectId.
    EXPECT_EQ(posts[0].body, R"({"projectId":"p","name":"P"})");
    // Without a JSON argument the POST carries neither a body nor a content type.
    EXPECT_FALSE(posts[1].headers.contains("content-type"));
    EXPECT_TRUE(posts[1].body.isEmpty());

    // Nothing is expected to listen on port 1 of the loopback address, so the connection is
    // refused. Only the start of the message is compared, since the rest may differ.
    const FirebaseCliResult refused = test::runTask(Cli::_httpJson("GET", "t", QUrl("http://127.0.0.1:1/x")));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.stderrText.startsWith("SocketException")) << refused.stderrText.toStdString();
}

TEST_F(FirebaseGoogleApiTest, ABodySlowerThanTheLimitIsATimeOut)
{
    // The reply begins and then hangs after a single brace, so the limit has to cover reading the
    // body and not just waiting for the first answer.
    test::FakeResponse slow = test::FakeGoogleServer::json(200, "{");
    slow.stallAfterBody = true;
    google.route("GET", "/v1beta1/projects/slow", slow);
    // The call is started without being awaited, because it can end only after this test has moved
    // the clock.
    auto call = test::observe(Cli::_httpJson("GET", "t", at("/v1beta1/projects/slow")));
    // The request must have reached the server, and pending events must have run, before time
    // jumps. Otherwise the jump could pass before the exchange is under way.
    ASSERT_TRUE(test::pumpUntil([&] { return google.requests().size() == 1; }));
    test::processEvents();
    clock.advance(Cli::kGoogleCallTimeoutMs);
    ASSERT_TRUE(test::pumpUntil([&] { return call->done; }));
    EXPECT_EQ(call->value->exitCode, 1);
    // The partial body is discarded rather than handed on as output.
    EXPECT_EQ(call->value->stdoutText, "");
    EXPECT_EQ(call->value->stderrText, "Timed out talking to Google Cloud.");
    // Releases the stalled reply before the fixture tears the server down.
    google.http().release();
}

TEST_F(FirebaseGoogleApiTest, OperationsAreAwaitedUntilDoneFailedOrTimedOut)
{
    const QString path = "/v1/operations/cp.1";
    const QByteArray pending = R"({"name":"operations/cp.1","done":false})";
    // An operation that finishes with an error gives exit code 1 although its HTTP status was 200,
    // while a poll refused by the server ends the wait at once with that status. An operation that
    // never finishes returns the caller's message and no output.
    const struct {
        const char *label;
        QList<test::FakeResponse> polls;
        int exitCode;
        QString stdoutText;
        QString stderrText;
        int pollCount;
    } cases[] = {
        {"done with error",
         {test::FakeGoogleServer::json(200, pending),
          test::FakeGoogleServer::json(200, R"({"name":"operations/cp.1","done":true,"error":{"message":" quota "}})")},
         1, R"({"name":"operations/cp.1","done":true,"error":{"message":" quota "}})", "quota", 2},
        {"done", {test::FakeGoogleServer::json(200, R"({"name":"operations/cp.1","done":true})")}, 0,
         R"({"name":"operations/cp.1","done":true})", "", 1},
        {"a failing poll", {test::FakeGoogleServer::json(200, pending), test::FakeGoogleServer::json(403, R"({"error":{"message":"denied"}})")},
         403, R"({"error":{"message":"denied"}})", "denied", 2},
        {"never done", {test::FakeGoogleServer::json(200, pending)}, 1, "", "Still waiting.", 45},
    };
    for (const auto &c : cases) {
        // The last reply repeats once the list is used up, which is how one pending answer serves
        // all 45 polls of the final case.
        google.routeSequence("GET", path, c.polls);
        // Requests pile up over the cases on one shared path, so each case counts from here.
        const int before = google.requests("GET", path).size();
        const qint64 start = clock.nowMs();
        const FirebaseCliResult result = drive(Cli::_awaitGoogleJsonOperation("t", at(path), "Still waiting."));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.label;
        EXPECT_EQ(result.stdoutText, c.stdoutText) << c.label;
        EXPECT_EQ(result.stderrText, c.stderrText) << c.label;
        EXPECT_EQ(google.requests("GET", path).size() - before, c.pollCount) << c.label;
        // The first poll goes out at once and a wait lies between polls, so 2 polls take 1
        // interval. The case that never finishes takes 44 intervals plus 2000 ms.
        EXPECT_EQ(clock.nowMs() - start, (c.pollCount - 1) * Cli::kOperationPollMs + (c.pollCount == 45 ? 2000 : 0))
            << c.label;
    }
}

TEST(FirebaseGoogleApiReadersTest, BodiesOfEveryShapeAreRead)
{
    // Blank text, an array and malformed JSON all give nullopt instead of an error, so callers
    // have a single failure to handle.
    EXPECT_EQ(Cli::_decodeJsonMap("  "), std::nullopt);
    EXPECT_EQ(Cli::_decodeJsonMap("[1]"), std::nullopt);
    EXPECT_EQ(Cli::_decodeJsonMap("{bad"), std::nullopt);
    EXPECT_EQ(Cli::_decodeJsonMap(R"( {"a":1} )"), (Json{{"a", 1}}));
    EXPECT_EQ(Cli::googleOperationName(R"({"name":" operations/x "})"), QStringLiteral("operations/x"));
    // A name counts as an operation only under operations/, so a finished resource such as
    // projects/p is not polled as one.
    EXPECT_EQ(Cli::googleOperationName(R"({"name":"projects/p"})"), std::nullopt);
    EXPECT_EQ(Cli::googleOperationName("{}"), std::nullopt);
    EXPECT_TRUE(Cli::googleOperationIsDone(R"({"done":true})"));
    // Only the boolean true means done; the string is not converted.
    EXPECT_FALSE(Cli::googleOperationIsDone(R"({"done":"true"})"));
    EXPECT_EQ(Cli::googleOperationErrorMessage(R"({"done":true,"error":"plain"})"), QStringLiteral("plain"));
    EXPECT_EQ(Cli::googleOperationErrorMessage(R"({"done":true})"), std::nullopt);
}

} // namespace
} // namespace orvane
