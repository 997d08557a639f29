/*
 * Tests the hosted sign-in client against two kinds of service. The fixture tests use the
 * authentication emulator for sign-in, renewal, restart, disabled and deleted accounts; the last
 * test uses a scripted HTTP server for replies the emulator does not give. The client keeps the
 * public user fields in a state file and the refresh token in a secret store. A restart is played
 * by building a second client on the same two. Whenever the service says that the account is gone
 * or disabled, the client must end up signed out.
 */
#include "app/platform/backend/hosted/hosted_auth_client.h"
#include "app/platform/memory_secure_store.h"
#include "tests/fixtures/auth_emulator.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::AuthEmulator;
using test::runTask;

// Accounts and tokens have separate base addresses, so the same helper serves the emulator and the
// scripted server.
HostedBackendSettings settingsFor(const QUrl &accounts, const QUrl &tokens)
{
    HostedBackendSettings settings;
    settings.projectId = AuthEmulator::projectId;
    settings.apiKey = AuthEmulator::apiKey;
    settings.identityToolkitBaseUrl = accounts;
    settings.secureTokenBaseUrl = tokens;
    settings.firestoreHost = QStringLiteral("127.0.0.1:1");
    return settings;
}

GoogleAuthCredential googleCredential(const QString &who)
{
    return {QString(), AuthEmulator::googleIdToken(QStringLiteral("google-") + who, who + QStringLiteral("@example.com"),
                                                   who)};
}

// Runs a task that is expected to fail and returns its error, so that a test can look at code and
// message. An exception of another type passes through and fails the test. The void case is split
// off because there is no result to discard.
template<typename Error, typename T>
Error failureOf(QCoro::Task<T> &&task)
{
    try {
        if constexpr (std::is_void_v<T>)
            runTask(std::move(task));
        else
            (void)runTask(std::move(task));
    } catch (const Error &error) {
        return error;
    }
    // Reached only when the task succeeded. It stands outside the try block, so the handler above
    // cannot catch it.
    throw std::runtime_error("the call did not fail as expected");
}

// Accounts at the authentication emulator, one instance for the program.
class HostedAuthClientTest : public ::testing::Test {
protected:
    // Every call builds a new client on the same state file and secret store, so a second call
    // within one test sees what the first client left behind.
    std::unique_ptr<HostedAuthClient> client()
    {
        AuthEmulator &emulator = AuthEmulator::shared();
        return std::make_unique<HostedAuthClient>(
            settingsFor(emulator.identityToolkitBaseUrl(), emulator.secureTokenBaseUrl()),
            home.filePath(QStringLiteral("hosted_auth.json")), secrets);
    }

    // Each test gets its own fixture object, and with it a fresh folder and an empty secret store,
    // so no test starts with the user of another. The accounts at the emulator, however, are
    // shared by the whole program.
    QTemporaryDir home;
    std::shared_ptr<MemorySecureStore> secrets = std::make_shared<MemorySecureStore>();
};

TEST_F(HostedAuthClientTest, TwoGoogleTokensAreTwoAccountsAndARestartStaysSignedInWithTheSecretOutOfTheFile)
{
    // Capturing starts before the first request, so the search for secrets at the end covers the
    // sign-in as well.
    test::LogCapture logs;
    auto first = client();
    std::optional<AuthUser> heard;
    const Subscription listening = first->authStateChanges([&](const std::optional<AuthUser> &user) { heard = user; });

    const AuthUser ada = runTask(first->signInWithCredential(googleCredential(QStringLiteral("ada"))));
    ASSERT_FALSE(ada.uid.isEmpty());
    EXPECT_EQ(ada.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(ada.displayName, QStringLiteral("ada"));
    EXPECT_EQ(ada.providerId, QStringLiteral("google.com"));
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->uid, ada.uid);
    // Giving the user back leaves the signed-in user whole.
    ASSERT_TRUE(first->currentUser());
    EXPECT_EQ(first->currentUser()->uid, ada.uid);
    EXPECT_EQ(first->currentUser()->email, ada.email);
    const QString idToken = runTask(first->getIdToken(false));
    EXPECT_FALSE(idToken.isEmpty());

    // The file holds the public fields only, privately; the refresh token
    // lives in the secret store.
    QFile file(first->stateFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Neither the group nor others may have the read bit.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // Read through the client's own key. Finding a value here also keeps the next check
    // meaningful, since the file is searched for this very token.
    const std::optional<QString> refreshToken = runTask(secrets->read(first->refreshTokenKey()));
    ASSERT_TRUE(refreshToken);
    EXPECT_FALSE(stored.contains(refreshToken->toUtf8()));
    EXPECT_FALSE(stored.contains(idToken.toUtf8()));

    // A restart: a new client on the same file and secret store renews its
    // ID token from the refresh token.
    auto restarted = client();
    // The user is there directly after construction, before any task has run, so it comes from the
    // state file.
    ASSERT_TRUE(restarted->currentUser());
    EXPECT_EQ(restarted->currentUser()->uid, ada.uid);
    EXPECT_FALSE(runTask(restarted->getIdToken(false)).isEmpty());
    runTask(restarted->updateDisplayName(QStringLiteral("Ada L.")));
    // Reload fetches the account again, so the new name is confirmed by the service and not just
    // remembered locally. The emulator's own record is then checked as well.
    runTask(restarted->reload());
    EXPECT_EQ(restarted->currentUser()->displayName, QStringLiteral("Ada L."));
    EXPECT_EQ(AuthEmulator::shared().account(ada.uid).value(QStringLiteral("displayName")).toString(),
              QStringLiteral("Ada L."));

    // Signing in while Ada is still signed in replaces her; no sign-out is needed first.
    const AuthUser bo = runTask(restarted->signInWithCredential(googleCredential(QStringLiteral("bo"))));
    EXPECT_NE(bo.uid, ada.uid);
    EXPECT_EQ(bo.displayName, QStringLiteral("bo"));

    runTask(restarted->signOut());
    EXPECT_FALSE(restarted->currentUser());
    // Signing out has to clear both places: the refresh token in the secret store, and the user in
    // the file, which the new client on the next line would otherwise pick up.
    EXPECT_FALSE(runTask(secrets->read(restarted->refreshTokenKey())));
    EXPECT_FALSE(client()->currentUser());
    // The account stays at the service.
    EXPECT_FALSE(AuthEmulator::shared().account(bo.uid).isEmpty());
    // The tokens searched for are Ada's, read before the restart.
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains(AuthEmulator::apiKey)) << line.toStdString();
        EXPECT_FALSE(line.contains(*refreshToken)) << line.toStdString();
        EXPECT_FALSE(line.contains(idToken)) << line.toStdString();
    }
}

TEST_F(HostedAuthClientTest, TheTokenIsRenewedFiveMinutesBeforeItEndsOrWhenForcedAndADisabledAccountIsSignedOut)
{
    // Must exist before the sign-in, because the token's end is reckoned from the time at which it
    // was received.
    test::FakeClock clock;
    auto signedIn = client();
    const AuthUser cy = runTask(signedIn->signInWithCredential(googleCredential(QStringLiteral("cy"))));
    const QString token = runTask(signedIn->getIdToken(false));
    // Disabling the account at the service makes any contact visible: a call that still succeeds
    // must have used the token in memory, and one that asks the service must fail.
    AuthEmulator::shared().ownerCall(QStringLiteral("update"),
                                     {{QStringLiteral("localId"), cy.uid}, {QStringLiteral("disableUser"), true}});

    // Still the token in memory: nothing asks the service yet.
    clock.advance(3600 * 1000 - HostedAuthClient::renewBeforeEndMs - 1);
    EXPECT_EQ(runTask(signedIn->getIdToken(false)), token);
    // A forced renewal asks the service, which refuses the disabled account.
    const AuthClientError forced = failureOf<AuthClientError>(signedIn->getIdToken(true));
    EXPECT_EQ(forced.message(), QStringLiteral("This account has been disabled."));
    EXPECT_FALSE(signedIn->currentUser());
    // A new client on the same file also finds nobody, so the forced sign-out was stored and did
    // not only change memory.
    EXPECT_FALSE(client()->currentUser());

    // Five minutes before the end, the renewal happens unasked.
    auto other = client();
    const AuthUser dee = runTask(other->signInWithCredential(googleCredential(QStringLiteral("dee"))));
    const QString deeToken = runTask(other->getIdToken(false));
    AuthEmulator::shared().ownerCall(QStringLiteral("update"),
                                     {{QStringLiteral("localId"), dee.uid}, {QStringLiteral("disableUser"), true}});
    // Exactly one millisecond more than in the first half, counted from Dee's own sign-in. That
    // millisecond decides between the token in memory and a renewal: the boundary itself already
    // belongs to renewal.
    clock.advance(3600 * 1000 - HostedAuthClient::renewBeforeEndMs);
    EXPECT_EQ(failureOf<AuthClientError>(other->getIdToken(false)).code(), QStringLiteral("auth/user-disabled"));
    EXPECT_FALSE(other->currentUser());
    EXPECT_FALSE(deeToken.isEmpty());
}

TEST_F(HostedAuthClientTest, AnAccountDeletedAtTheServiceIsSignedOutByReloadAndByRenewal)
{
    auto byReload = client();
    const AuthUser eve = runTask(byReload->signInWithCredential(googleCredential(QStringLiteral("eve"))));
    // Listening begins after the sign-in, so the single event expected below is the sign-out.
    std::vector<std::optional<AuthUser>> heard;
    const Subscription listening = byReload->authStateChanges([&](const std::optional<AuthUser> &user) { heard.push_back(user); });
    AuthEmulator::shared().ownerCall(QStringLiteral("delete"), {{QStringLiteral("localId"), eve.uid}});

    // A deleted account does not make reload fail: the task ends normally and the client is signed
    // out, with its refresh token removed.
    runTask(byReload->reload());
    EXPECT_FALSE(byReload->currentUser());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(heard.front());
    EXPECT_FALSE(runTask(secrets->read(byReload->refreshTokenKey())));

    // The second way to notice a deletion is renewal. Unlike reload, getIdToken must fail, since
    // it has no token to return.
    auto byRenewal = client();
    const AuthUser fay = runTask(byRenewal->signInWithCredential(googleCredential(QStringLiteral("fay"))));
    AuthEmulator::shared().ownerCall(QStringLiteral("delete"), {{QStringLiteral("localId"), fay.uid}});
    (void)failureOf<AuthClientError>(byRenewal->getIdToken(true));
    EXPECT_FALSE(byRenewal->currentUser());
}

// Replies the emulator never gives, from a scripted loopback server.
TEST(HostedAuthClientRepliesTest, RefusalsAndBrokenRepliesBecomeTheirErrorsAndTheKeyTravelsOnlyInItsHeader)
{
    test::FakeHttpServer server;
    QTemporaryDir home;
    // The two base addresses carry different path prefixes, so the recorded paths show which one
    // each request used.
    HostedAuthClient client(settingsFor(server.url(QStringLiteral("/accounts")), server.url(QStringLiteral("/tokens"))),
                            home.filePath(QStringLiteral("hosted_auth.json")), std::make_shared<MemorySecureStore>());
    // An empty message means that only the code is checked for this case.
    struct Case {
        const char *what;
        int status;
        QByteArray body;
        QString code;
        QString message;
    };
    // The last reply has status 200 and full tokens, yet needConfirmation must turn it into an
    // error. In the "refused credential" reply, the text after the colon must not stop the error
    // name from being recognised.
    const Case cases[] = {
        {"not JSON", 200, "<html>", QStringLiteral("auth/internal-error"), QString()},
        {"no localId", 200, R"({"idToken":"t","refreshToken":"r","expiresIn":"3600"})", QStringLiteral("auth/internal-error"), QString()},
        {"refused credential", 400, R"({"error":{"message":"INVALID_IDP_RESPONSE : bad token"}})",
         QStringLiteral("auth/invalid-credential"), QString()},
        {"provider off", 400, R"({"error":{"message":"OPERATION_NOT_ALLOWED"}})", QStringLiteral("auth/operation-not-allowed"),
         QStringLiteral("Google sign-in is not enabled for this back end.")},
        {"disabled", 400, R"({"error":{"message":"USER_DISABLED"}})", QStringLiteral("auth/user-disabled"),
         QStringLiteral("This account has been disabled.")},
        {"another method", 200, R"({"localId":"u1","idToken":"t","refreshToken":"r","expiresIn":"3600","needConfirmation":true})",
         QStringLiteral("auth/account-exists-with-different-credential"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One reply is queued for one sign-in. The same client goes through all cases, so each
        // failure must leave it signed out and ready for the next.
        server.enqueue({c.status, c.body});
        const AuthClientError error = failureOf<AuthClientError>(client.signInWithCredential(googleCredential(QStringLiteral("gil"))));
        EXPECT_EQ(error.code(), c.code);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_FALSE(client.currentUser());
    }

    // Now a sign-in that works, with an access token in place of an ID token. It supplies the
    // refresh token "r1" that the renewal below has to send.
    server.enqueue({200, R"({"localId":"u1","idToken":"t1","refreshToken":"r1","expiresIn":"3600","email":"gil@example.com"})"});
    EXPECT_EQ(runTask(client.signInWithCredential({QStringLiteral("access-1"), QString()})).uid, QStringLiteral("u1"));
    server.enqueue({200, R"({"id_token":"t2","refresh_token":"r2","expires_in":"3600","user_id":"u1"})"});
    EXPECT_EQ(runTask(client.getIdToken(true)), QStringLiteral("t2"));

    const QList<test::FakeRequest> requests = server.requests();
    // Six failed sign-ins, one good sign-in and one renewal make eight requests. Index 6 is
    // therefore the good sign-in and index 7 the renewal; adding a case above shifts both.
    ASSERT_EQ(requests.size(), 8);
    for (const test::FakeRequest &request : requests) {
        // The server's parameters (address and form alike) never hold the key.
        EXPECT_FALSE(request.query.contains(AuthEmulator::apiKey)) << request.query.toStdString();
        EXPECT_EQ(request.headers.value("x-goog-api-key"), AuthEmulator::apiKey.toUtf8());
    }
    EXPECT_EQ(requests.at(0).path, QStringLiteral("/accounts/v1/accounts:signInWithIdp"));
    const QJsonObject signIn = QJsonDocument::fromJson(requests.at(6).body).object();
    // The empty ID token must be left out of the form, not sent as an empty field.
    EXPECT_EQ(signIn.value(QStringLiteral("postBody")).toString(), QStringLiteral("access_token=access-1&providerId=google.com"));
    EXPECT_EQ(signIn.value(QStringLiteral("requestUri")).toString(), QStringLiteral("http://localhost"));
    EXPECT_TRUE(signIn.value(QStringLiteral("returnSecureToken")).toBool());
    EXPECT_EQ(requests.at(7).path, QStringLiteral("/tokens/v1/token"));
    // The renewal sends "r1" from the sign-in; "r2" only arrives in its reply.
    EXPECT_EQ(requests.at(7).body, QByteArray("grant_type=refresh_token&refresh_token=r1"));
}

} // namespace
} // namespace orvane
