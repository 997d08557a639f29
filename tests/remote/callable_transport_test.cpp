/*
 * Tests the callable helper in two layers: parseSuccessData on replies built in memory, then
 * invokeUrl against a local fake server with a fake signed-in user. Both layers use
 * callableStatusTable, so the mapping from status to code is checked with and without a real
 * connection. A test sets up the server's reply before it makes the call, then reads the recorded
 * requests and token counters. Those counters also prove what did not happen, such as a request
 * sent after a refused address.
 */
#include "app/core/errors.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/windows_firebase_callable_helper.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/task_runner.h"
#include "tests/remote/callable_reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// One row of the reply table. A row fills either result or the pair of code and message.
struct ReplyCase {
    const char *name;
    int status;
    QByteArray body;
    // Either the result (as compact JSON of {"v": result}) or a failure.
    QByteArray result;
    // Empty marks a row that must succeed. A success is checked against this being empty, and a
    // failure against its exact value, so either kind of mix-up is caught.
    QString code;
    QString message;
};

// Builds the reply as the parser receives it. callableReply, in contrast, builds what the fake
// server sends over the connection.
HttpResponse transportReply(int status, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// The value is wrapped in an object because a QJsonDocument has only an object or an array at its
// top. A bare null or 1 could not be written without the wrapper.
QByteArray transportResultJson(const QVariant &value)
{
    return QJsonDocument(QJsonObject{{"v", QJsonValue::fromVariant(value)}}).toJson(QJsonDocument::Compact);
}


} // namespace

TEST(CallableReplyTest, RepliesAreReadAsResultsOrFailures)
{
    // Longer than the parser keeps: of these 1000 characters only the first 400 become the
    // message.
    const QString page1000 = QString(1000, QLatin1Char('x'));
    // The rows fix an order of precedence. An error object wins over a result even under status
    // 200, and a result wins over a response. Inside the error object, status comes before code,
    // and RESOURCE_EXHAUSTED is turned into resource-exhausted. An error that is plain text does
    // not count as an error object: under 200 the reply merely lacks a result, while under 403 the
    // status gives the code and the whole body becomes the message.
    const std::vector<ReplyCase> cases{
        {"result object", 200, R"({"result": {"a": 1}})", R"({"v":{"a":1}})", {}, {}},
        {"result null", 200, R"({"result": null})", R"({"v":null})", {}, {}},
        {"response only", 200, R"({"response": {"b": 2}})", R"({"v":{"b":2}})", {}, {}},
        {"result wins over response", 201, R"({"response": 2, "result": 1})", R"({"v":1})", {}, {}},
        {"error object under 200", 200, R"({"error": {"status": "RESOURCE_EXHAUSTED", "message": "Out of tokens"}})",
         {}, "resource-exhausted", "Out of tokens"},
        {"error object beats result", 200, R"({"result": 1, "error": {"status": "UNAVAILABLE", "message": "m"}})", {},
         "unavailable", "m"},
        {"code member when no status", 500, R"({"error": {"code": "FAILED_PRECONDITION", "message": "x"}})", {},
         "failed-precondition", "x"},
        {"neither status nor code", 200, R"({"error": {"message": "m"}})", {}, "internal", "m"},
        {"blank status", 200, R"({"error": {"status": "  ", "message": "m"}})", {}, "internal", "m"},
        {"no message", 400, R"({"error": {"status": "NOT_FOUND"}})", {}, "not-found", "Callable failed"},
        {"error text is no error object", 200, R"({"error": "nope"})", {}, "internal",
         "Callable response missing result"},
        {"error text under 403", 403, R"({"error": "nope"})", {}, "permission-denied", R"({"error": "nope"})"},
        {"empty object", 200, "{}", {}, "internal", "Callable response missing result"},
        {"not JSON", 200, "<html>ok</html>", {}, "internal", "Callable returned non-JSON body"},
        {"JSON list", 200, "[1, 2]", {}, "internal", "Callable returned non-JSON body"},
        {"empty 200", 200, "", {}, "internal", "Callable returned non-JSON body"},
        {"503 with text", 503, "Service Unavailable", {}, "internal", "Service Unavailable"},
        {"503 empty", 503, "", {}, "internal", "Callable HTTP 503"},
        {"401 page cut to 400", 401, page1000.toUtf8(), {}, "unauthenticated", page1000.left(400)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QVariant value = WindowsFirebaseCallableHelper::parseSuccessData(transportReply(c.status, c.body));
            EXPECT_TRUE(c.code.isEmpty()) << "succeeded";
            // Comparing JSON text also tells a null result from an empty object.
            EXPECT_EQ(transportResultJson(value), c.result);
        } catch (const OrvaneCallableException &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

namespace {

// Statuses without an error object and the code each one fails with.
const std::vector<std::pair<int, QString>> &callableStatusTable()
{
    // Static because callers get a reference to it. 502 and 503 share "internal" with 500, while
    // 504 has a code of its own. The last five rows, from 503 on, include the statuses that have
    // no specific code and end as "unknown".
    static const std::vector<std::pair<int, QString>> table{
        {400, "invalid-argument"}, {401, "unauthenticated"},   {403, "permission-denied"}, {404, "not-found"},
        {409, "already-exists"},   {429, "resource-exhausted"}, {499, "cancelled"},        {504, "deadline-exceeded"},
        {500, "internal"},         {502, "internal"},          {503, "internal"},          {418, "unknown"},
        {407, "unknown"},          {302, "unknown"},           {100, "unknown"},
    };
    return table;
}

} // namespace

TEST(CallableReplyTest, StatusWithoutErrorObjectMapsToCode)
{
    for (const auto &[status, code] : callableStatusTable()) {
        try {
            // "boom" is not JSON, so the status alone has to supply the code and the body becomes
            // the message.
            WindowsFirebaseCallableHelper::parseSuccessData(transportReply(status, "boom"));
            ADD_FAILURE() << status << " succeeded";
        } catch (const OrvaneCallableException &e) {
            EXPECT_EQ(e.code(), code) << status;
            EXPECT_EQ(e.message(), QStringLiteral("boom")) << status;
            EXPECT_EQ(e.text(), QStringLiteral("OrvaneCallableException(%1, boom)").arg(code));
        }
    }
}

// Fixture for calls over a local connection, with a user signed in before each test.
class CallableInvokeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Signed in is the starting point. A test for the signed-out case clears the user itself.
        m_auth->setUser(FakeAuthClient::sampleUser());
        m_auth->setToken(QStringLiteral("tok-123"));
    }

    // The server's own address is plain http, which the helper accepts for loopback hosts.
    QString endpoint() const { return m_server.url(QStringLiteral("/beginAiTurn")).toString(); }

    // Runs the call to its end, so a failure comes out of here as an exception for the test to
    // catch.
    OrvaneCallableResult invoke(const QVariantMap &request, const QString &url, qint64 timeoutMs = 60000)
    {
        return runTask(WindowsFirebaseCallableHelper::invokeUrl(request, timeoutMs, url));
    }

    InstalledFakeAuth m_auth;
    FakeHttpServer m_server;
};

TEST_F(CallableInvokeTest, PostsDataEnvelopeWithFreshBearerToken)
{
    m_server.enqueue(callableReply(200, R"({"result": {"turnId": "t1"}})"));
    // The space in front of the address must be trimmed, or the call would be refused as no https
    // address.
    const auto result = invoke({{"modelId", "grok-4.7"}, {"fastMode", true}}, QStringLiteral(" ") + endpoint());

    EXPECT_EQ(result.data.toMap(), (QVariantMap{{"turnId", "t1"}}));
    ASSERT_EQ(m_server.requestCount(), 1);
    const FakeRequest request = m_server.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/beginAiTurn"));
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(request.headers.value("authorization"), QByteArray("Bearer tok-123"));
    // Compared as parsed maps, since the order of members in the body carries no meaning.
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object().toVariantMap(),
              (QVariantMap{{"data", QVariantMap{{"modelId", "grok-4.7"}, {"fastMode", true}}}}));
    // A call asks for a fresh token first and touches the cached one only when that fails.
    EXPECT_EQ(m_auth->forcedRefreshCount(), 1);
    EXPECT_EQ(m_auth->cachedTokenCount(), 0);
}

TEST_F(CallableInvokeTest, TokenFallsBackToCachedOneAndIsLeftOutWithoutUser)
{
    // A handler answers every request, unlike enqueue, so the calls below need no reply of their
    // own.
    m_server.setHandler([](const FakeRequest &) { return callableReply(200, R"({"result": true})"); });
    // The forced refresh is tried once and fails, then the cached token is asked for once, which
    // is why both counters stand at 1 after the first call.
    m_auth->failForcedRefresh(QStringLiteral("token service down"));
    m_auth->setToken(QStringLiteral("cached-tok"));
    invoke({}, endpoint());
    EXPECT_EQ(m_server.requests().last().headers.value("authorization"), QByteArray("Bearer cached-tok"));
    EXPECT_EQ(m_auth->forcedRefreshCount(), 1);
    EXPECT_EQ(m_auth->cachedTokenCount(), 1);

    // Both requests failing: the second error, unchanged, and no request.
    m_auth->failCachedToken(QStringLiteral("no cached token"));
    try {
        invoke({}, endpoint());
        ADD_FAILURE() << "call went through without a token";
    } catch (const OrvaneError &e) {
        // The text is that of the cached lookup, not "token service down" from the refresh before
        // it.
        EXPECT_EQ(e.text(), QStringLiteral("no cached token"));
    }
    // Still the one request of the first call.
    EXPECT_EQ(m_server.requestCount(), 1);

    // Nobody signed in: the request goes out without credentials.
    m_auth->setUser(std::nullopt);
    invoke({}, endpoint());
    EXPECT_EQ(m_server.requestCount(), 2);
    EXPECT_FALSE(m_server.requests().last().headers.contains("authorization"));
    // The two refreshes belong to the two calls made while signed in.
    EXPECT_EQ(m_auth->forcedRefreshCount(), 2); // not asked without a user
}

TEST_F(CallableInvokeTest, BadEndpointsAreRefusedBeforeTokenOrRequest)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"", "Callable URL is empty"},
        {"   ", "Callable URL is empty"},
        {"http://functions.example/beginAiTurn", "Callable URL must be an https address"},
        {"http://10.0.0.5:8080/fn", "Callable URL must be an https address"},
        {"ftp://127.0.0.1/fn", "Callable URL must be an https address"},
        {"beginAiTurn", "Callable URL must be an https address"},
        {"https://", "Callable URL must be an https address"},
    };
    for (const auto &[url, message] : cases) {
        try {
            invoke({}, url);
            ADD_FAILURE() << url.toStdString() << " accepted";
        } catch (const OrvaneCallableException &e) {
            EXPECT_EQ(e.code(), QStringLiteral("invalid-argument")) << url.toStdString();
            EXPECT_EQ(e.message(), message) << url.toStdString();
        }
    }
    // The address is checked first, so a bad one costs neither a token refresh nor a connection.
    EXPECT_EQ(m_auth->forcedRefreshCount(), 0);
    EXPECT_EQ(m_server.requestCount(), 0);

    // The accepted side of the rule: https to a named host, and http to this machine by name or by
    // IPv6 loopback address.
    EXPECT_TRUE(WindowsFirebaseCallableHelper::isAllowedEndpoint(QUrl("https://functions.example/fn")));
    EXPECT_TRUE(WindowsFirebaseCallableHelper::isAllowedEndpoint(QUrl("http://localhost:9000/fn")));
    EXPECT_TRUE(WindowsFirebaseCallableHelper::isAllowedEndpoint(QUrl("http://[::1]:9000/fn")));
}

TEST_F(CallableInvokeTest, FailuresOfEncodingAndTransportPassThrough)
{
    // A value JSON cannot hold: the encoder's error, and nothing is sent.
    try {
        // QDateTime has no JSON form of its own, and the encoder refuses it instead of turning it
        // into text.
        invoke({{"when", QDateTime::fromMSecsSinceEpoch(0)}}, endpoint());
        ADD_FAILURE() << "encoded a date";
    } catch (const OrvaneError &e) {
        EXPECT_EQ(e.kind(), OrvaneError::Kind::Argument);
    }
    EXPECT_EQ(m_server.requestCount(), 0);

    // A failure reply becomes the callable failure.
    m_server.enqueue(callableReply(200, R"({"error": {"status": "PERMISSION_DENIED", "message": "Staff only"}})"));
    try {
        invoke({}, endpoint());
        ADD_FAILURE() << "failure reply accepted";
    } catch (const OrvaneCallableException &e) {
        // Status 200 does not make this a success; the error object decides.
        EXPECT_EQ(e.text(), QStringLiteral("OrvaneCallableException(permission-denied, Staff only)"));
    }
}

TEST_F(CallableInvokeTest, ExchangeLongerThanTheLimitFailsWithTimeout)
{
    // With this clock in place, time moves only through advance(), so a limit of nine minutes is
    // tested without waiting.
    FakeClock clock;
    FakeResponse held = callableReply(200, R"({"result": 1})");
    // The server takes the request but keeps back its answer until release().
    held.hold = true;
    m_server.enqueue(held);
    // Started without waiting for its end, because the test has to move the clock while the call
    // is still open.
    auto call = observe(WindowsFirebaseCallableHelper::invokeUrl({}, 540000, endpoint()));
    // The clock must not move before the request has arrived, so that the time-out falls on an
    // open exchange.
    ASSERT_TRUE(pumpUntil([&] { return m_server.requestCount() == 1; }));
    clock.advance(539999);
    // One millisecond short of the 540000 limit the call must still be waiting. The next advance
    // reaches the limit exactly.
    EXPECT_FALSE(call->done);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return call->done; }));
    EXPECT_TRUE(isErrorKind(call->error, OrvaneError::Kind::Timeout)) << errorText(call->error).toStdString();
    // Lets go of the held reply, which nobody waits for any more.
    m_server.release();
}

TEST_F(CallableInvokeTest, EveryStatusTheServerAnswersFailsWithTheTableCode)
{
    // Sent over a real connection, so that no status is taken for a failure
    // of the transport (Qt files a 407 among its proxy errors).
    int sent = 0;
    for (const auto &[status, code] : callableStatusTable()) {
        // Leaves out 100, which is an interim status and no final answer, and 302, since redirects
        // have their own test. Of the 15 rows, 13 are sent.
        if (status < 200 || (status >= 300 && status < 400))
            continue;
        SCOPED_TRACE(status);
        m_server.enqueue(callableReply(status, "boom"));
        ++sent;
        try {
            invoke({}, endpoint());
            ADD_FAILURE() << status << " succeeded";
        } catch (const OrvaneCallableException &e) {
            EXPECT_EQ(e.code(), code);
            EXPECT_EQ(e.message(), QStringLiteral("boom"));
        } catch (...) {
            // An error of another type would mean the status was taken for a broken connection. It
            // is reported here so that the loop goes on to the remaining statuses.
            ADD_FAILURE() << status << " failed below HTTP: " << errorText(std::current_exception()).toStdString();
        }
    }
    // One request for each status sent, so no failure was retried behind the caller's back.
    EXPECT_EQ(m_server.requestCount(), sent);
}

TEST_F(CallableInvokeTest, RedirectsAreNotFollowedAndFailAsUnknown)
{
    // The redirect target is a second server, so a followed redirect would show up in its request
    // count.
    FakeHttpServer elsewhere;
    const QString target = elsewhere.url(QStringLiteral("/collect")).toString();
    // 307 and 308 ask a client to repeat the same method and body, so following them would hand
    // the prompt to the other host.
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const bool signedIn : {true, false}) {
            SCOPED_TRACE(testing::Message() << status << (signedIn ? " signed in" : " signed out"));
            m_auth->setUser(signedIn ? std::optional(FakeAuthClient::sampleUser()) : std::nullopt);
            // The body is empty, so the message falls back to the status, as in "Callable HTTP
            // 302".
            FakeResponse moved = callableReply(status, "");
            moved.headers.append({"Location", target.toUtf8()});
            m_server.enqueue(moved);
            try {
                invoke({{"prompt", "secret plans"}}, endpoint());
                ADD_FAILURE() << "redirect answered as a success";
            } catch (const OrvaneCallableException &e) {
                EXPECT_EQ(e.code(), QStringLiteral("unknown"));
                EXPECT_EQ(e.message(), QStringLiteral("Callable HTTP %1").arg(status));
            }
        }
    }
    // Five statuses, each signed in and signed out, make 10 calls with one request each.
    EXPECT_EQ(m_server.requestCount(), 10);
    EXPECT_EQ(elsewhere.requestCount(), 0);
}
