/*
 * Drives the Figma sign-in end to end against a fake API server, with a fake browser standing in
 * for the URL launcher. The opener records the authorization URL, asks the browser callback for an
 * answer and queues a real HTTP request to the loopback port, so the code comes back over a socket
 * as it would from a browser. Registration and token replies come from fields that a test sets
 * before it calls authorize(). Port, host overrides and opener are process-wide, so the
 * constructor sets them and the destructor puts them back. Most tests end by checking that the
 * port was released.
 */
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/design/figma_oauth_helper.h"
#include "app/design/figma_oauth_loopback_capture.h"
#include "app/platform/app_settings.h"
#include "app/platform/pkce_helper.h"
#include "app/platform/url_launcher.h"
#include "app/toolchain/preview_port_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// What the browser does with the authorization page: none leaves the tab
// open without an answer.
using BrowserAnswer = std::function<std::optional<QString>(const QUrlQuery &page)>;

// Member initializers run before the constructor body, so the clock, the fake server and the
// canned replies already exist when the hosts and handlers are wired up. The opener and the server
// handler both capture this fixture and read its fields at call time, which is why a test can
// change a reply after construction.
class FigmaOauthHelperTest : public ::testing::Test {
protected:
    FigmaOauthHelperTest()
    {
        port = test::closedLoopbackPort();
        FigmaOAuthLoopbackHelper::setLoopbackPort(port);
        AppSettings::setOverride(QStringLiteral("figmaWebHost"), QStringLiteral("https://figma.test"));
        // The override ends in a slash, yet the server later sees /v1/oauth/mcp/register with a
        // single leading slash, so the join of host and path is exercised too.
        AppSettings::setOverride(QStringLiteral("figmaApiHost"), api.url(QStringLiteral("/")).toString());
        AppSettings::setOverride(QStringLiteral("figmaMcpHost"), QStringLiteral("https://mcp.figma.test"));
        UrlLauncher::setOpenerForTest([this](const QUrl &url) {
            opened.append(url);
            // An empty optional means the tab stays open: the URL is recorded and the launch still
            // counts as successful, but no callback follows.
            const std::optional<QString> query = browser ? browser(QUrlQuery(url)) : std::nullopt;
            if (query) {
                // The browser follows the redirect after the page was opened.
                const QString target = QStringLiteral("http://127.0.0.1:%1/callback?%2").arg(port).arg(*query);
                // Queued rather than called directly, so the opener returns to the sign-in code
                // first and the request starts from the event loop. The target is captured by
                // value because the local string is gone by the time the lambda runs.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [this, target] {
                        HttpRequest request;
                        request.url = QUrl(target);
                        // Observed and not awaited: blocking here would keep the event loop from
                        // serving the loopback page that this very request asks for.
                        callbackPage = test::observe(HttpClient::send(request));
                    },
                    Qt::QueuedConnection);
            }
            return true;
        });
        api.setHandler([this](const test::FakeRequest &request) {
            test::FakeResponse response;
            // Asks the client not to reuse the connection, so the token request does not depend on
            // the one opened for the registration.
            response.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
            // Any path other than the registration gets the token reply, with the response's
            // default status.
            if (request.path.endsWith(QLatin1String("/register"))) {
                response.status = registerStatus;
                response.body = registerBody;
            } else {
                response.body = tokenBody;
            }
            return response;
        });
    }
    ~FigmaOauthHelperTest() override
    {
        // The opener holds a pointer to this fixture, so it has to go before the fixture does.
        UrlLauncher::setOpenerForTest({});
        AppSettings::clearOverrides();
        FigmaOAuthLoopbackHelper::setLoopbackPort(FigmaOAuthLoopbackHelper::kDefaultLoopbackPort);
    }

    // Jumps over the port probes' short waits only: a request in flight
    // keeps its own longer limit, which must not pass.
    std::optional<Json> authorize() { return test::runOverWaits(clock, FigmaOauthHelper::authorize(), 1000); }

    // Turns the outcome into text that can be compared. A sign-in that ends without a code also
    // yields the marker, since the result of authorize() is dropped; exceptions of other types
    // pass through and fail the test.
    QString failureOf()
    {
        try {
            authorize();
        } catch (const OrvaneError &error) {
            return error.text();
        }
        return QStringLiteral("<no failure>");
    }

    // Proves the release by binding the port itself. The probe closes on return, so the check does
    // not occupy the port for the next sign-in.
    bool portIsFree()
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, quint16(port));
    }

    // The redirect request can still be running when authorize() returns, so the page is pumped
    // for here. The result is empty when no callback was sent or when the request ended without a
    // response.
    QByteArray callbackBody()
    {
        if (!callbackPage)
            return {};
        test::pumpUntil([&] { return callbackPage->done; });
        return callbackPage->value ? callbackPage->value->body : QByteArray();
    }

    // Echoes the state from the authorization page, which is what makes the callback acceptable.
    // The two-argument arg() fills both places in one pass, so a percent sign inside the state
    // cannot be taken for a place marker.
    static std::optional<QString> answerWith(const QUrlQuery &page, const QString &code)
    {
        return QStringLiteral("state=%1&code=%2").arg(page.queryItemValue(QStringLiteral("state")), code);
    }

    test::FakeClock clock;
    test::FakeHttpServer api;
    quint16 port = 0;
    int registerStatus = 201;
    // The blanks around the id, and around the token below, are deliberate: the tests expect
    // "cid-1" and "at-1", so both values must be trimmed.
    QByteArray registerBody = R"({"client_id": " cid-1 "})";
    QByteArray tokenBody = R"({"access_token": " at-1 ", "scope": "mcp:connect files"})";
    BrowserAnswer browser = [](const QUrlQuery &page) { return answerWith(page, QStringLiteral("code-1")); };
    QList<QUrl> opened;
    // Null until a queued redirect has been sent; it holds the latest one.
    std::shared_ptr<test::Observed<HttpResponse>> callbackPage;
};

TEST_F(FigmaOauthHelperTest, ASignInRegistersOpensFigmaAndExchangesTheCode)
{
    // Capturing starts before the sign-in so that the secrecy check at the end covers its log
    // lines.
    test::LogCapture logs;
    const std::optional<Json> blob = authorize();
    ASSERT_TRUE(blob.has_value());
    // Collects the keys in iteration order. The expected list is not alphabetical, so the JSON
    // type has to keep insertion order and the blob has to be built in this order.
    QStringList members;
    for (auto it = blob->begin(); it != blob->end(); ++it)
        members << QString::fromStdString(it.key());
    EXPECT_EQ(members, (QStringList{"access_token", "refresh_token", "token_type", "expires_at", "client_id",
                                    "client_secret", "redirect_uri", "scope", "user", "tokens"}));
    EXPECT_EQ((*blob)["access_token"], "at-1");
    EXPECT_EQ((*blob)["refresh_token"], "");
    EXPECT_EQ((*blob)["token_type"], "Bearer");
    // No "expires_in": an hour from the exchange.
    EXPECT_EQ((*blob)["expires_at"].get<qint64>(), clock.nowMs() + 3600 * 1000);
    EXPECT_EQ((*blob)["client_id"], "cid-1");
    EXPECT_EQ((*blob)["client_secret"], "");
    EXPECT_EQ((*blob)["redirect_uri"], FigmaOAuthLoopbackHelper::redirectUri().toStdString());
    EXPECT_EQ((*blob)["scope"], "mcp:connect files");
    EXPECT_EQ((*blob)["user"], (Json{{"email", "Figma"}}));
    // The nested object leaves out the refresh token that the server did not send, while the outer
    // blob still carries the key.
    EXPECT_EQ((*blob)["tokens"].dump(), R"({"access_token":"at-1"})");
    EXPECT_TRUE(callbackBody().contains("Signed in to Figma"));

    const QList<test::FakeRequest> requests = api.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, QStringLiteral("/v1/oauth/mcp/register"));
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
    // Compared as raw bytes, so a change in member order or spacing fails here even if the JSON
    // means the same.
    EXPECT_EQ(requests[0].body,
              QByteArray(R"({"client_name":"Orvane Vivodur","redirect_uris":[")") +
                  FigmaOAuthLoopbackHelper::redirectUri().toUtf8() +
                  R"("],"grant_types":["authorization_code","refresh_token"],"response_types":["code"],)"
                  R"("token_endpoint_auth_method":"none","scope":"mcp:connect"})");
    EXPECT_EQ(requests[1].path, QStringLiteral("/v1/oauth/token"));
    const QUrlQuery form(QString::fromUtf8(requests[1].body));
    QStringList fields;
    for (const auto &item : form.queryItems())
        fields << item.first;
    // No secret was registered, so none is sent.
    EXPECT_EQ(fields, (QStringList{"grant_type", "code", "redirect_uri", "code_verifier", "client_id", "resource"}));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("code-1"));
    // The resource is the MCP host override with /mcp appended. Full decoding matters because the
    // URL travels percent-encoded inside the form.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("resource"), QUrl::FullyDecoded), QStringLiteral("https://mcp.figma.test/mcp"));

    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QStringLiteral("figma.test"));
    EXPECT_EQ(opened[0].path(), QStringLiteral("/oauth/mcp"));
    const QUrlQuery page(opened[0]);
    QStringList parameters;
    for (const auto &item : page.queryItems())
        parameters << item.first;
    EXPECT_EQ(parameters, (QStringList{"response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge",
                                       "code_challenge_method", "resource"}));
    EXPECT_EQ(page.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    // The verifier appears only in the token request, while the browser saw just its hash. 43
    // characters is the shortest verifier PKCE allows, and also what 32 bytes take in unpadded
    // base64url (256 bits / 6, rounded up).
    const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
    EXPECT_EQ(verifier.size(), 43);
    // Ties the two requests together: the challenge shown to the browser must derive from the
    // verifier sent later, or a real server would refuse the exchange.
    EXPECT_EQ(page.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded),
              PkceHelper::codeChallengeS256(verifier));

    // Codes, verifiers, states and tokens reach no log line.
    const QString state = page.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    for (const QString &secret : {QStringLiteral("code-1"), verifier, state, QStringLiteral("at-1")})
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
    EXPECT_TRUE(portIsFree());
}

TEST_F(FigmaOauthHelperTest, ARegisteredSecretAndARefreshTokenAreKept)
{
    registerBody = R"({"client_id": "cid-2", "client_secret": " s3 "})";
    // The lifetime arrives as a string and must still be read as a number: "120" becomes 120 *
    // 1000 ms after the current time. The lower-case token type is kept as received.
    tokenBody = R"({"access_token": "at-2", "refresh_token": "rt-2", "expires_in": "120", "token_type": "bearer"})";
    const std::optional<Json> blob = authorize();
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ((*blob)["client_secret"], "s3");
    EXPECT_EQ((*blob)["token_type"], "bearer");
    // The reply names no scope, so the blob falls back to the scope that was requested.
    EXPECT_EQ((*blob)["scope"], "mcp:connect");
    EXPECT_EQ((*blob)["expires_at"].get<qint64>() - clock.nowMs(), 120 * 1000);
    // With both tokens present the refresh token comes first, and the text comparison pins that
    // order.
    EXPECT_EQ((*blob)["tokens"].dump(), R"({"refresh_token":"rt-2","access_token":"at-2"})");
    // value(1) gives a default request if the exchange was not made, so the expectation fails
    // instead of the test crashing on an index.
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(api.requests().value(1).body)).queryItemValue(QStringLiteral("client_secret")),
              QStringLiteral("s3"));
}

TEST_F(FigmaOauthHelperTest, FailuresGiveTheirSentenceAndFreeThePort)
{
    // Cases run in the order of the flow: first the registration status, then its body, then the
    // token body. Blank strings count as missing, as with the client id "  " and the access token
    // " ".
    const struct {
        const char *what;
        int status;
        QByteArray registration;
        QByteArray token;
        QString failure;
    } cases[] = {
        {"refused client", 403, R"({})", R"({})",
         "Figma only allows their catalog MCP clients right now. Orvane is waiting on Figma to approve it."},
        {"other status", 500, R"({})", R"({})", "Figma could not register Orvane as an MCP client. Try again."},
        {"not an object", 201, R"([1])", R"({})", "Figma client registration returned an invalid body."},
        {"no client id", 201, R"({"client_id": "  "})", R"({})", "Figma client registration omitted client_id."},
        {"token body", 201, R"({"client_id": "c"})", "not json", "Figma token exchange returned an invalid body."},
        {"no token", 201, R"({"client_id": "c"})", R"({"access_token": " "})", "Figma did not return an access token."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so the count below covers that case's sign-in alone.
        test::LogCapture logs;
        registerStatus = c.status;
        registerBody = c.registration;
        tokenBody = c.token;
        EXPECT_EQ(failureOf(), c.failure);
        // A port left bound here would also spoil the next case, which listens on the same one.
        EXPECT_TRUE(portIsFree());
        // A refused status is logged with its number, for example "MCP register 403", exactly
        // once. The other cases have an accepted status and fail on content.
        if (c.status != 201) {
            EXPECT_EQ(logs.count(QStringLiteral("FigmaOauthHelper: MCP register %1").arg(c.status)), 1);
        }
    }
}

// Offline, or with Figma unreachable, the user reads the step's sentence,
// never the network's own error; that goes to the log.
TEST_F(FigmaOauthHelperTest, AFailedConnectionGivesTheStepsSentenceNotTheNetworkError)
{
    const struct {
        const char *what;
        bool apiUnreachable;
        QString failure;
        // Ends at the dash on purpose: the network error's text follows it and varies, so only the
        // fixed part is matched.
        QString logged;
    } cases[] = {
        {"no server at the API host", true, FigmaOauthHelper::registerFailedMessage,
         "FigmaOauthHelper: MCP register failed \u2014 "},
        {"token connection dropped", false, FigmaOauthHelper::exchangeFailedMessage,
         "FigmaOauthHelper: token exchange failed \u2014 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture logs;
        // Overrides outlast an iteration, so the second case has to point the host back at the
        // fake server after the first one aimed it at a closed port.
        if (c.apiUnreachable) {
            AppSettings::setOverride(QStringLiteral("figmaApiHost"),
                                     QStringLiteral("http://127.0.0.1:%1/").arg(test::closedLoopbackPort()));
        } else {
            AppSettings::setOverride(QStringLiteral("figmaApiHost"), api.url(QStringLiteral("/")).toString());
            api.setHandler([](const test::FakeRequest &request) {
                test::FakeResponse response;
                response.body = R"({"client_id": "c"})";
                // Registration succeeds and only the token path loses its connection, which puts
                // the failure in the exchange step.
                response.dropConnection = request.path.endsWith(QLatin1String("/token"));
                return response;
            });
        }
        EXPECT_EQ(failureOf(), c.failure);
        EXPECT_TRUE(portIsFree());
        EXPECT_EQ(logs.count(c.logged), 1);
    }
}

TEST_F(FigmaOauthHelperTest, CallbacksWithoutAValidCodeGiveNone)
{
    // These outcomes are not errors: the sign-in ends with an empty optional and the browser tab
    // gets a page that tells the user why. In the first case the code itself is the usual one, so
    // the mismatched state alone causes the rejection.
    const struct {
        const char *what;
        BrowserAnswer answer;
        QByteArray page;
    } cases[] = {
        {"wrong state", [](const QUrlQuery &) { return std::optional<QString>("state=guess&code=code-1"); },
         "Sign-in failed"},
        {"denied", [](const QUrlQuery &) { return std::optional<QString>("error=access_denied"); }, "Sign-in cancelled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's page, so callbackBody() cannot match against stale text.
        callbackPage.reset();
        browser = c.answer;
        const int before = api.requestCount();
        EXPECT_EQ(authorize(), std::nullopt);
        // Registered, but nothing was exchanged.
        EXPECT_EQ(api.requestCount(), before + 1);
        if (!c.page.isEmpty()) {
            EXPECT_TRUE(callbackBody().contains(c.page));
        }
        EXPECT_TRUE(portIsFree());
    }

    // The browser never comes back: after 300 s the sign-in gives none.
    browser = [](const QUrlQuery &) { return std::optional<QString>(); };
    auto waiting = test::observe(FigmaOauthHelper::authorize());
    // Steps the clock by hand through the short port probes until the browser is opened. Only a
    // single pending timer due within the probe time is jumped; the long wait for the code must
    // stay untouched for the check below. The target is three because the two cases above opened
    // one page each.
    ASSERT_TRUE(test::pumpUntil([&] {
        if (clock.pendingTimers() == 1 && clock.nextDueIn() <= PreviewPortHelper::kProbeSettleMs)
            clock.advance(clock.nextDueIn());
        return opened.size() == 3;
    }));
    // Checks both sides of the limit: one millisecond early the sign-in is still waiting, and the
    // last millisecond ends it. Events are processed in between so that an early timeout would
    // have had the chance to show.
    clock.advance(FigmaOAuthLoopbackCapture::kWaitForCodeMs - 1);
    test::processEvents();
    EXPECT_FALSE(waiting->done);
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return waiting->done; }));
    EXPECT_FALSE(waiting->error);
    // The outer value says the task finished, the inner one that it finished without a blob, so a
    // timeout looks the same to the caller as a refusal.
    EXPECT_EQ(*waiting->value, std::nullopt);
    EXPECT_TRUE(portIsFree());
}

TEST_F(FigmaOauthHelperTest, AnEmptyHostFailsBeforeThePortOrTheBrowser)
{
    AppSettings::setOverride(QStringLiteral("figmaApiHost"), QString());
    // Occupying the port proves the order of checks: had the port been tried first, the failure
    // would be the port-in-use sentence instead.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    EXPECT_EQ(failureOf(), FigmaOauthHelper::notConfiguredMessage);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(api.requestCount(), 0);
}

TEST_F(FigmaOauthHelperTest, APortHeldByAnotherListenerIsLeftAlone)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    // Only the beginning is compared, so further text may follow the port message.
    EXPECT_TRUE(failureOf().startsWith(PreviewPortHelper::portInUseMessage(port)));
    EXPECT_TRUE(opened.isEmpty());
    // The holder still answers.
    QTcpSocket visitor;
    visitor.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(test::pumpUntil([&] { return holder.hasPendingConnections(); }));
    EXPECT_TRUE(holder.isListening());
}

TEST_F(FigmaOauthHelperTest, TheLoopbackAnswersOtherMethodsAndTheIcon)
{
    // Uses the loopback without the rest of the sign-in. Events run first so that start() reaches
    // its probe wait; then advancing the clock by that wait lets it go on to listen.
    auto started = test::observe(FigmaOAuthLoopbackHelper::start(QStringLiteral("s")));
    test::processEvents();
    clock.advance(PreviewPortHelper::kProbeSettleMs);
    ASSERT_TRUE(test::pumpUntil([&] { return started->done; }));
    ASSERT_FALSE(started->error);
    const std::shared_ptr<FigmaOAuthLoopbackCapture> capture = *started->value;
    const auto send = [&](const QByteArray &method, const QString &path) {
        HttpRequest request;
        request.method = method;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
        return test::runTask(HttpClient::send(request)).status;
    };
    // State and code are both right here, so it is the method alone that is refused, and the
    // capture must stay open afterwards.
    EXPECT_EQ(send("POST", QStringLiteral("/callback?state=s&code=c")), 405);
    EXPECT_EQ(send("GET", QStringLiteral("/favicon.ico")), 404);
    EXPECT_FALSE(capture->isCompleted());
    // %20c%20 decodes to a c between blanks, and the captured code is the trimmed "c".
    EXPECT_EQ(send("GET", QStringLiteral("/callback?state=s&code=%20c%20")), 200);
    // Only the first answer counts.
    EXPECT_EQ(send("GET", QStringLiteral("/callback?error=late")), 200);
    // Waiting after the callback still delivers the code, so the order of the two does not matter;
    // the later error callback got a normal page but did not replace the result.
    EXPECT_EQ(test::runTask(capture->waitForCode()), QStringLiteral("c"));
    capture->close();
    EXPECT_TRUE(portIsFree());
}

} // namespace
} // namespace orvane
