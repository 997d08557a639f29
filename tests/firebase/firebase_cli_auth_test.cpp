#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/app_settings.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_google_server.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;
using State = FirebaseCliAuthState;

// Google on loopback, the credential file in a home of its own, only the
// kit's tools on the search path, virtual time.
class FirebaseCliAuthTest : public ::testing::Test {
protected:
    FirebaseCliAuthTest()
    {
        AppSettings::setOverride("firebaseCliOAuthClientId", "cli-client.apps");
        AppSettings::setOverride("firebaseCliOAuthClientSecret", "cliSecret0123456789abcdef");
    }
    ~FirebaseCliAuthTest() override { QFile::remove(Cli::_toolingMarkerFile()); }

    void storeTokens(const Json &tokens)
    {
        Cli::writeConfigstoreBlob(Json{{"tokens", tokens}, {"activeProjects", {{"/p", "x"}}}, {"usage", true},
                                       {"gemini", false}, {"user", {{"email", "a@b.c"}}}, {"loginScopes", {"email"}}});
    }
    Json tokens() const { return Cli::_readFirebaseCredentialTokens().value_or(Json()); }
    // Firebase tools answering per command.
    void addFirebase(const QByteArray &loginList, const QByteArray &projectsList)
    {
        test::FakeTools::Behaviour behaviour;
        behaviour.script = "case \"$*\" in\n*login:list*) printf '%s' '" + loginList +
                           "'; exit 0;;\n*projects:list*) printf '%s' '" + projectsList + "'; exit 0;;\nesac\n";
        tools.add("firebase", behaviour);
    }

    QTemporaryDir home;
    test::ScopedEnv homeVar{"HOME", QFile::encodeName(home.path())};
    test::ScopedEnv configVar{"XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config")};
    test::FakeTools tools;
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
    test::FakeGoogleServer google;
    test::FakeClock clock;
};

TEST_F(FirebaseCliAuthTest, ATokenWithLessThanAMinuteLeftIsRefreshed)
{
    google.route("POST", "/token", test::FakeGoogleServer::json(200, R"({"access_token":"fresh","expires_in":120})"));
    const struct {
        qint64 leftMs;
        const char *answer;
        int refreshes;
    } cases[] = {{61000, "stored", 0}, {59000, "fresh", 1}};
    for (const auto &c : cases) {
        storeTokens(Json{{"access_token", "stored"}, {"refresh_token", "rt"}, {"expiry_date", clock.nowMs() + c.leftMs}});
        const int before = google.requests("POST", "/token").size();
        EXPECT_EQ(test::runTask(Cli::accessTokenFromFirebaseCredentials()), QString::fromLatin1(c.answer));
        EXPECT_EQ(google.requests("POST", "/token").size() - before, c.refreshes) << c.leftMs;
    }
    const test::FakeRequest refresh = google.requests("POST", "/token").last();
    const QUrlQuery form(QString::fromUtf8(refresh.body));
    EXPECT_EQ(form.queryItems(), (QList<QPair<QString, QString>>{{"client_id", "cli-client.apps"},
                                                                 {"client_secret", "cliSecret0123456789abcdef"},
                                                                 {"refresh_token", "rt"},
                                                                 {"grant_type", "refresh_token"}}));
    EXPECT_EQ(refresh.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(jsonText(tokens(), "access_token"), "fresh");
    EXPECT_EQ(tokens()["expiry_date"].get<qint64>(), clock.nowMs() + 120 * 1000);
    EXPECT_EQ(jsonText(tokens(), "refresh_token"), "rt");

    // Without "expires_in" the new token lasts an hour.
    google.route("POST", "/token", test::FakeGoogleServer::json(200, R"({"access_token":"fresh-2"})"));
    storeTokens(Json{{"access_token", "old"}, {"refresh_token", "rt"}, {"expiry_date", "not a number"}});
    EXPECT_EQ(test::runTask(Cli::accessTokenFromFirebaseCredentials()), QStringLiteral("fresh-2"));
    EXPECT_EQ(tokens()["expiry_date"].get<qint64>(), clock.nowMs() + 3600 * 1000);
}

TEST_F(FirebaseCliAuthTest, AFailedRefreshGivesNoToken)
{
    storeTokens(Json{{"access_token", "old"}, {"refresh_token", "rt"}, {"expiry_date", 0}});
    google.route("POST", "/token", test::FakeGoogleServer::json(400, R"({"error":"invalid_grant"})"));
    EXPECT_EQ(test::runTask(Cli::accessTokenFromFirebaseCredentials()), std::nullopt);
    google.route("POST", "/token", test::FakeGoogleServer::json(200, R"({"access_token":"  "})"));
    EXPECT_EQ(test::runTask(Cli::accessTokenFromFirebaseCredentials()), std::nullopt);
    EXPECT_EQ(jsonText(tokens(), "access_token"), "old");

    // A refused connection is caught, logged and answered with none.
    AppSettings::setOverride("googleOAuthTokenBaseUrl", QStringLiteral("http://127.0.0.1:%1").arg(test::closedLoopbackPort()));
    test::LogCapture logs;
    EXPECT_EQ(test::runTask(Cli::accessTokenFromFirebaseCredentials()), std::nullopt);
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines()[0].startsWith("FirebaseCliHelper.accessTokenFromFirebaseCredentials: "));
    EXPECT_TRUE(logs.lines()[0].contains("Connection refused")) << logs.lines()[0].toStdString();

    // No client configured: no refresh is sent at all.
    AppSettings::setOverride("googleOAuthTokenBaseUrl", google.baseUrl());
    AppSettings::setOverride("firebaseCliOAuthClientId", "");
    const int before = google.requests().size();
    EXPECT_EQ(test::runTask(Cli::accessTokenFromFirebaseCredentials()), std::nullopt);
    EXPECT_EQ(google.requests().size(), before);
    // Nothing stored: none.
    Cli::clearStoredCredentials();
    EXPECT_EQ(test::runTask(Cli::accessTokenFromFirebaseCredentials()), std::nullopt);
}

TEST_F(FirebaseCliAuthTest, TheSignInStateComesFromTheFileThenTheTools)
{
    EXPECT_FALSE(test::runTask(Cli::hasStoredFirebaseCredentials()));
    EXPECT_EQ(test::runTask(Cli::authState()), State::notLoggedIn);

    storeTokens(Json{{"access_token", "at"}, {"refresh_token", "rt"}, {"expiry_date", clock.nowMs() + 600000}});
    EXPECT_EQ(test::runTask(Cli::authState()), State::authenticated);
    EXPECT_TRUE(test::runTask(Cli::isLoggedIn()));
    EXPECT_TRUE(tools.calls("firebase").isEmpty());

    // An expired token whose refresh fails: the tools decide, else the
    // stored refresh token asks for a new sign-in.
    google.route("POST", "/token", test::FakeGoogleServer::json(401, R"({"error":"invalid_grant"})"));
    storeTokens(Json{{"access_token", "at"}, {"refresh_token", "rt"}, {"expiry_date", 0}});
    EXPECT_TRUE(test::runTask(Cli::hasStoredFirebaseCredentials()));
    EXPECT_EQ(test::runTask(Cli::authState()), State::needsReauth);
    ASSERT_TRUE(test::writeTestFile(Cli::_toolingMarkerFile(), R"({"version":"15.6.0","flutterfire":false})"));
    const struct {
        QByteArray loginList;
        QByteArray projects;
        State state;
    } cases[] = {
        {"Logged in as ann@example.com", R"({"status":"success","result":[]})", State::authenticated},
        {"Logged in as ann@example.com", R"({"status":"error","error":"x"})", State::needsReauth},
        {"Logged in as ann@example.com", "Authentication Error: Your credentials are no longer valid.", State::needsReauth},
        {"Logged in as ann@example.com", "nothing to read", State::authenticated},
        {"No authorized accounts", R"({"result":[]})", State::needsReauth},
    };
    for (const auto &c : cases) {
        addFirebase(c.loginList, c.projects);
        EXPECT_EQ(test::runTask(Cli::authState()), c.state) << c.loginList.toStdString() << " / " << c.projects.toStdString();
    }
}

TEST_F(FirebaseCliAuthTest, AProjectListRunIsClassified)
{
    const struct {
        FirebaseCliResult run;
        State state;
    } cases[] = {
        {{1, "", "Error: Authentication Error: Please run firebase login --reauth"}, State::needsReauth},
        {{0, R"({"status":"error"})", ""}, State::needsReauth},
        {{0, R"({"status":"error","result":[]})", ""}, State::authenticated},
        {{0, R"({"status":"success","result":null})", ""}, State::authenticated},
        {{1, "not json", "something else"}, State::notLoggedIn},
        {{0, "[1]", ""}, State::notLoggedIn},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cli::authStateFromProjectsListResult(c.run), c.state) << c.run.combinedOutput().toStdString();
}

TEST_F(FirebaseCliAuthTest, TheSignedInAccountIsReadThroughTheRunnerWithoutItsColours)
{
    storeTokens(Json{{"refresh_token", "rt"}});
    tools.add("firebase", {.out = "\x1b[1mLogged in as\x1b[22m \x1b[36mann@example.com\x1b[39m\n", .exitCode = 2});
    EXPECT_EQ(test::runTask(Cli::loggedInAccountEmail()), QStringLiteral("ann@example.com"));
    ASSERT_EQ(tools.calls("firebase").size(), 1);
    EXPECT_EQ(tools.calls("firebase")[0].arguments, QStringList{"login:list"});
    EXPECT_EQ(Cli::parseLoggedInAccountEmail("i  LOGGED IN AS  bob@example.com "), QStringLiteral("bob@example.com"));
    EXPECT_EQ(Cli::parseLoggedInAccountEmail("No authorized accounts"), std::nullopt);
    tools.add("firebase", {.out = "No authorized accounts\n"});
    EXPECT_EQ(test::runTask(Cli::loggedInAccountEmail()), std::nullopt);
}

TEST_F(FirebaseCliAuthTest, AGoogleCloudSignInComesFirst)
{
    storeTokens(Json{{"access_token", "from-file"}, {"refresh_token", "rt"}, {"expiry_date", clock.nowMs() + 600000}});
    EXPECT_EQ(test::runTask(Cli::accessToken()), QStringLiteral("from-file"));
    test::FakeTools::Behaviour gcloud;
    gcloud.script = "case \"$*\" in\n*application-default*) printf ' adc-token \\n'; exit 0;;\nesac\nexit 1\n";
    tools.add("gcloud", gcloud);
    EXPECT_EQ(test::runTask(Cli::accessToken()), QStringLiteral("adc-token"));
    EXPECT_EQ(tools.calls("gcloud").size(), 2);
    EXPECT_EQ(tools.calls("gcloud")[0].arguments, (QStringList{"auth", "print-access-token"}));
    tools.add("gcloud", {.out = "user-token\n"});
    EXPECT_EQ(test::runTask(Cli::accessToken()), QStringLiteral("user-token"));
    EXPECT_EQ(test::runTask(Cli::accessTokenFromFirebaseCredentials()), QStringLiteral("from-file"));
}

TEST_F(FirebaseCliAuthTest, SigningOutKeepsTheToolsOwnSettings)
{
    tools.add("firebase");
    storeTokens(Json{{"refresh_token", "rt"}});
    test::runTask(Cli::logout());
    const Json file = Cli::readLegacyConfigstoreBlob().value_or(Json());
    EXPECT_EQ(file, (Json{{"activeProjects", {{"/p", "x"}}}, {"usage", true}, {"gemini", false}}));
    ASSERT_EQ(tools.calls("firebase").size(), 1);
    EXPECT_EQ(tools.calls("firebase")[0].arguments, (QStringList{"--non-interactive", "logout"}));
}

TEST(FirebaseCliSignInErrorTest, LoginAndAuthFailuresAreRecognised)
{
    const struct {
        const char *text;
        bool authRelated;
        bool loginRequired;
    } cases[] = {
        {"Error: Have you run firebase login?", false, true},
        {"Permission denied while reading", false, false},
        {"PERMISSION DENIED by OAuth scope", true, true},
        {"\x1b[31mNot Logged In\x1b[0m", false, true},
        {"Sign in to Firebase in Orvane, then try again.", false, true},
        {"Could not read your Firebase account email. Sign in again from the setup dialog.", false, true},
        {"Your credentials are no longer valid. Please run firebase login --reauth", true, true},
        {"Request had invalid authentication credentials.", true, true},
        {"ERROR: (gcloud) You do not currently have an active account selected.", false, true},
        {"", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Cli::isAuthRelatedError(c.text), c.authRelated) << c.text;
        EXPECT_EQ(Cli::isLoginRequiredError(c.text), c.loginRequired) << c.text;
    }
}

} // namespace
} // namespace orvane
