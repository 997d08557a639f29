#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_oauth_loopback_helper.h"
#include "app/platform/app_settings.h"
#include "app/platform/pkce_helper.h"
#include "app/toolchain/preview_port_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_google_server.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;

QUrlQuery formOf(const QByteArray &body)
{
    return QUrlQuery(QString::fromUtf8(QByteArray(body).replace('+', ' ')));
}

QString idTokenWith(const QByteArray &payload)
{
    return QStringLiteral("eyJhbGciOiJub25lIn0.") +
           QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".sig");
}

// A configured client, Google played on loopback, the credential file in a
// home of its own, the capture on a port of its own, virtual time.
class FirebaseCliLoginTest : public ::testing::Test {
protected:
    FirebaseCliLoginTest()
    {
        AppSettings::setOverride("firebaseCliOAuthClientId", "cli-client.apps");
        AppSettings::setOverride("firebaseCliOAuthClientSecret", "cliSecret0123456789abcdef");
        FirebaseOAuthLoopbackHelper::setLoopbackPort(test::closedLoopbackPort());
    }
    ~FirebaseCliLoginTest() override
    {
        Cli::cancelActiveLogin();
        FirebaseOAuthLoopbackHelper::setLoopbackPort(FirebaseOAuthLoopbackHelper::kDefaultLoopbackPort);
    }

    // Jumps over the port probes' waits; replies arrive in real time.
    template<typename T>
    T drive(QCoro::Task<T> &&task)
    {
        return test::runOverWaits(clock, std::move(task), PreviewPortHelper::kAttempts * PreviewPortHelper::kStepMs);
    }

    Json storedTokens() const { return Cli::_readFirebaseCredentialTokens().value_or(Json()); }
    void redirect(const std::shared_ptr<FirebaseLoginSession> &session, const QString &code)
    {
        const QUrlQuery address(QUrl(session->authorizeUrl));
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/?state=%2&code=%3")
                               .arg(FirebaseOAuthLoopbackHelper::loopbackPort())
                               .arg(address.queryItemValue("state"), code));
        const HttpResponse page = test::runTask(HttpClient::send(request));
        EXPECT_TRUE(page.body.contains("Signed in to Firebase"));
    }

    QTemporaryDir home;
    test::ScopedEnv homeVar{"HOME", QFile::encodeName(home.path())};
    test::ScopedEnv configVar{"XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config")};
    test::FakeGoogleServer google;
    test::FakeClock clock;
};

TEST_F(FirebaseCliLoginTest, TheLoopbackSignInSendsPkceAndStoresTheExchangedTokens)
{
    google.route("POST", "/o/oauth2/token",
                 test::FakeGoogleServer::json(
                     200, QByteArray::fromStdString(Json{{"access_token", "at-1"},
                                                         {"refresh_token", "rt-1"},
                                                         {"expires_in", 1800},
                                                         {"id_token", idTokenWith(R"({"email":"ann@example.com"})").toStdString()}}
                                                        .dump())));
    const std::shared_ptr<FirebaseLoginSession> session = drive(Cli::beginLogin(false));
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->isRemoteLogin());
    EXPECT_EQ(Cli::activeLogin(), session);
    const QUrl address(session->authorizeUrl);
    EXPECT_EQ(address.path(), "/o/oauth2/auth");
    const QUrlQuery query(address);
    QStringList names;
    for (const auto &[name, value] : query.queryItems())
        names.append(name);
    EXPECT_EQ(names, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "state", "code_challenge",
                                  "code_challenge_method"}));
    EXPECT_EQ(query.queryItemValue("client_id"), "cli-client.apps");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              QStringLiteral("http://localhost:%1").arg(FirebaseOAuthLoopbackHelper::loopbackPort()));
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(formOf(address.query(QUrl::FullyEncoded).toUtf8()).queryItemValue("scope", QUrl::FullyDecoded),
              Cli::loginScopes().join(' '));
    EXPECT_EQ(Cli::loginScopes().size(), 5);
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(query.queryItemValue("state")).hasMatch());

    auto completed = test::observe(Cli::completeLogin(QString(), session));
    redirect(session, "c-9");
    ASSERT_TRUE(test::pumpUntil([&] { return completed->done; }));
    ASSERT_FALSE(completed->error);
    EXPECT_TRUE(*completed->value);
    EXPECT_EQ(Cli::activeLogin(), nullptr);

    const QList<test::FakeRequest> exchanges = google.requests("POST", "/o/oauth2/token");
    ASSERT_EQ(exchanges.size(), 1);
    const QUrlQuery form = formOf(exchanges[0].body);
    EXPECT_EQ(form.queryItemValue("code"), "c-9");
    EXPECT_EQ(form.queryItemValue("client_id"), "cli-client.apps");
    EXPECT_EQ(form.queryItemValue("client_secret"), "cliSecret0123456789abcdef");
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    EXPECT_EQ(form.queryItemValue("grant_type"), "authorization_code");
    EXPECT_EQ(PkceHelper::codeChallengeS256(form.queryItemValue("code_verifier")), query.queryItemValue("code_challenge"));
    EXPECT_EQ(exchanges[0].headers.value("user-agent"), "FirebaseCLI/15.26.0");
    EXPECT_EQ(exchanges[0].headers.value("x-client-version"), "FirebaseCLI/15.26.0");

    const Json file = Cli::readLegacyConfigstoreBlob().value_or(Json());
    EXPECT_EQ(jsonText(file["tokens"], "access_token"), "at-1");
    EXPECT_EQ(jsonText(file["tokens"], "refresh_token"), "rt-1");
    EXPECT_EQ(file["tokens"]["expiry_date"].get<qint64>(), clock.nowMs() + 1800 * 1000);
    EXPECT_EQ(jsonText(file["user"], "email"), "ann@example.com");
    EXPECT_EQ(file["loginScopes"].size(), 5u);

    // Exchanged once: a later completion answers false and sends nothing.
    EXPECT_FALSE(test::runTask(session->complete(QStringLiteral("c-10"))));
    EXPECT_EQ(google.requests("POST", "/o/oauth2/token").size(), 1);
}

TEST_F(FirebaseCliLoginTest, ReauthenticationAsksForConsentOnBothRoads)
{
    const std::shared_ptr<FirebaseLoginSession> loopback = drive(Cli::beginLogin(true));
    EXPECT_EQ(QUrlQuery(QUrl(loopback->authorizeUrl)).queryItemValue("prompt"), "consent");
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    FirebaseOAuthLoopbackHelper::setLoopbackPort(holder.serverPort());
    google.route("POST", "/attest", test::FakeGoogleServer::json(200, R"({"token":"att-1"})"));
    for (const bool reauth : {true, false}) {
        const std::shared_ptr<FirebaseLoginSession> remote = drive(Cli::beginLogin(reauth));
        ASSERT_TRUE(remote->isRemoteLogin());
        EXPECT_EQ(QUrlQuery(QUrl(remote->authorizeUrl)).hasQueryItem("prompt"), reauth);
    }
    // Starting again cancelled the loopback session.
    EXPECT_TRUE(loopback->completed);
}

TEST_F(FirebaseCliLoginTest, AHeldPortLeadsToTheRemoteSignInAndTheHolderLives)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    FirebaseOAuthLoopbackHelper::setLoopbackPort(holder.serverPort());
    google.route("POST", "/attest", test::FakeGoogleServer::json(200, R"({"token":" att-1 "})"));
    google.route("POST", "/o/oauth2/token",
                 test::FakeGoogleServer::json(200, R"({"access_token":"at-2","refresh_token":"rt-2","id_token":"x.%%%.y"})"));
    test::LogCapture logs;
    const std::shared_ptr<FirebaseLoginSession> session = drive(Cli::beginLogin(false));
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isRemoteLogin());
    EXPECT_FALSE(session->hasCapture());
    EXPECT_TRUE(logs.contains(QStringLiteral("FirebaseCliHelper: loopback login unavailable — Preview port %1 is "
                                             "still in use. Stop other previews and try again. (held by pid %2)")
                                  .arg(holder.serverPort())
                                  .arg(QCoreApplication::applicationPid())));
    EXPECT_TRUE(holder.isListening());

    const QUrl address(session->authorizeUrl);
    EXPECT_EQ(address.path(), "/login");
    const QUrlQuery query(address);
    const QList<test::FakeRequest> attests = google.requests("POST", "/attest");
    ASSERT_EQ(attests.size(), 1);
    const Json attestBody = Json::parse(attests[0].body.toStdString());
    EXPECT_EQ(query.queryItemValue("session"), jsonText(attestBody, "session_id"));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(query.queryItemValue("session"))
                    .hasMatch());
    EXPECT_EQ(query.queryItemValue("attest"), "att-1");
    EXPECT_EQ(attests[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(attests[0].headers.value("user-agent"), "FirebaseCLI/15.26.0");

    EXPECT_TRUE(test::runTask(Cli::completeLogin(QStringLiteral(" pasted "), session)));
    const QUrlQuery form = formOf(google.requests("POST", "/o/oauth2/token").value(0).body);
    EXPECT_EQ(form.queryItemValue("code"), "pasted");
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), google.baseUrl() + "/complete");
    EXPECT_EQ(PkceHelper::codeChallengeS256(form.queryItemValue("code_verifier")), query.queryItemValue("code_challenge"));
    EXPECT_EQ(form.queryItemValue("code_verifier").size(), 64);
    // An ID token that does not decode leaves an empty e-mail.
    EXPECT_EQ(Cli::readLegacyConfigstoreBlob().value_or(Json())["user"], (Json{{"email", ""}}));
    // Default lifetime of an hour.
    EXPECT_EQ(storedTokens()["expiry_date"].get<qint64>(), clock.nowMs() + 3600 * 1000);
    EXPECT_FALSE(test::runTask(session->complete(QStringLiteral("again"))));
}

TEST_F(FirebaseCliLoginTest, ARemoteSessionCompletedBlankStaysCompleted)
{
    auto session = std::make_shared<FirebaseLoginSession>();
    session->codeVerifier = PkceHelper::hexCodeVerifier();
    EXPECT_FALSE(test::runTask(session->complete(QStringLiteral("  "))));
    EXPECT_FALSE(test::runTask(session->complete(QStringLiteral("real"))));
    EXPECT_TRUE(google.requests().isEmpty());
}

TEST_F(FirebaseCliLoginTest, AttestFailuresReachTheCallerAsTheirTexts)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    FirebaseOAuthLoopbackHelper::setLoopbackPort(holder.serverPort());
    const struct {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {403, R"({"error_description":" Attestation refused ","error":"denied"})",
         "Could not start Firebase sign-in: Attestation refused. Tap “Try again”."},
        {403, R"({"error":"denied"})", "Could not start Firebase sign-in: denied. Tap “Try again”."},
        {403, "", "Could not start Firebase sign-in (403). Tap “Try again”."},
        {200, R"({"token":"  "})", "Could not start Firebase sign-in. Tap “Try again”."},
    };
    for (const auto &c : cases) {
        google.route("POST", "/attest", test::FakeGoogleServer::json(c.status, c.body));
        try {
            drive(Cli::beginLogin(false));
            ADD_FAILURE() << "no failure for " << c.body.toStdString();
        } catch (const OrvaneError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST_F(FirebaseCliLoginTest, AMissingRefreshTokenIsTakenFromTheFileOrFailsTheExchange)
{
    google.route("POST", "/o/oauth2/token", test::FakeGoogleServer::json(200, R"({"access_token":"at-3","expires_in":60})"));
    EXPECT_FALSE(test::runTask(Cli::completeRemoteLogin(QStringLiteral("c"), QStringLiteral("v"))));
    EXPECT_EQ(Cli::readLegacyConfigstoreBlob(), std::nullopt);

    Cli::writeConfigstoreBlob(Json{{"tokens", {{"refresh_token", "kept-rt"}}}, {"activeProjects", {{"/p", "x"}}}});
    EXPECT_TRUE(test::runTask(Cli::completeRemoteLogin(QStringLiteral("c"), QStringLiteral("v"))));
    const Json file = Cli::readLegacyConfigstoreBlob().value_or(Json());
    EXPECT_EQ(jsonText(file["tokens"], "refresh_token"), "kept-rt");
    EXPECT_EQ(jsonText(file["tokens"], "access_token"), "at-3");
    EXPECT_EQ(file["activeProjects"], (Json{{"/p", "x"}}));

    // Blank codes and flows without verifier or redirect send nothing.
    const int before = google.requests().size();
    EXPECT_FALSE(test::runTask(Cli::completeRemoteLogin(QStringLiteral(" "), QStringLiteral("v"))));
    EXPECT_FALSE(test::runTask(Cli::completeRemoteLogin(QStringLiteral("c"))));
    EXPECT_EQ(google.requests().size(), before);

    google.route("POST", "/o/oauth2/token", test::FakeGoogleServer::json(400, R"({"error":"invalid_grant"})"));
    test::LogCapture logs;
    EXPECT_FALSE(test::runTask(Cli::completeRemoteLogin(QStringLiteral("c"), QStringLiteral("v"))));
    EXPECT_TRUE(logs.contains(R"(FirebaseCliHelper: remote login token exchange failed (400) {"error":"invalid_grant"})"));
}

TEST_F(FirebaseCliLoginTest, WithoutAClientIdNothingStarts)
{
    AppSettings::setOverride("firebaseCliOAuthClientId", "");
    auto started = test::observe(Cli::beginLogin(false));
    test::processEvents();
    ASSERT_TRUE(started->done);
    ASSERT_TRUE(started->error);
    EXPECT_EQ(errorText(started->error),
              "Bad state: Firebase sign-in is not configured on this installation. Set firebaseCliOAuthClientId and "
              "firebaseCliOAuthClientSecret.");
    EXPECT_TRUE(google.requests().isEmpty());
    EXPECT_EQ(clock.pendingTimers(), 0);
    QTcpServer port;
    EXPECT_TRUE(port.listen(QHostAddress::LocalHost, quint16(FirebaseOAuthLoopbackHelper::loopbackPort())));
    EXPECT_EQ(Cli::activeLogin(), nullptr);
}

TEST(FirebaseCliIdTokenTest, ThePayloadIsTheUserOrTheFallback)
{
    const Json fallback{{"email", ""}};
    EXPECT_EQ(Cli::_userFromIdToken(idTokenWith(R"({"email":"a@b.c","sub":"1"})")), (Json{{"email", "a@b.c"}, {"sub", "1"}}));
    for (const QString &token : {QString(), QStringLiteral("only-one-part"), QStringLiteral("a.%%%.c"),
                                 idTokenWith("[1,2]"), idTokenWith("not json")})
        EXPECT_EQ(Cli::_userFromIdToken(token), fallback) << token.toStdString();
}

} // namespace
} // namespace orvane
