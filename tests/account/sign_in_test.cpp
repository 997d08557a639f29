/*
 * Runs Google sign-in end to end on loopback, with a callback in place of the browser and a local
 * HTTP server in place of the provider. A test sets `redirectFor`, which turns the authorization
 * address into a redirect; the opener installed by the fixture fetches that redirect in a spawned
 * task and stores the answer in `page`. The helper receives the fetch, trades the code at the
 * provider's token address and yields a credential, which can then be handed to the embedded auth
 * client. Settings overrides carry the endpoints, so a provider object must exist before an
 * attempt starts. Attempts share one fixed port, hence the repeated checks that it is free again.
 */
#include "app/account/windows_google_sign_in_helper.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/embedded_auth_client.h"
#include "app/platform/embedded_identity_provider.h"
#include "app/platform/id_token.h"
#include "app/platform/pkce_helper.h"
#include "app/toolchain/preview_port_helper.h"
#include "tests/account/account_fixture.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/log_capture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr const char *kClientId = "client-123.apps.example";
constexpr const char *kIssuer = "https://issuer.example";

// Takes its arguments by value so that the coroutine frame keeps the response and the counter
// alive after the opener has returned. The count falls after the page is stored, so a count of
// zero means the page is settled.
QCoro::Task<void> visitAsBrowser(QUrl address, std::shared_ptr<HttpResponse> page, std::shared_ptr<int> pending)
{
    HttpRequest request;
    request.url = address;
    // Shorter than the 25000 ms that TearDown waits, so a visit without an answer can time out
    // before the fixture is taken down.
    request.timeoutMs = 20000;
    *page = co_await HttpClient::send(request);
    --*pending;
}

// A sign-in whose port is held: its ten probes run on the clock until it ends.
void runProbesOnTheClock(const Observed<std::optional<GoogleAuthCredential>> &attempt, FakeClock &clock)
{
    // Each round lets ready work run and then jumps to the next timer, so no real time is spent
    // waiting. The second look at `done` is needed because processing events may have just ended
    // the attempt. A negative due time moves nothing, and the limit of 100 rounds stops a stuck
    // attempt from hanging the test.
    for (int round = 0; round < 100 && !attempt.done; ++round) {
        processEvents();
        if (!attempt.done && clock.nextDueIn() >= 0)
            clock.advance(clock.nextDueIn());
    }
}

// Tries to bind the port itself. The temporary server closes when it goes out of scope, so the
// check does not keep the port it has just tested.
bool loopbackPortIsFree()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, WindowsGoogleSignInHelper::loopbackPort);
}

// A provider on loopback: its token address answers with an ID token signed
// by a key of the test, its key-set address publishes that key.
class FakeOAuthProvider {
public:
    FakeHttpServer server;
    RsaSigningKey key;
    // Claims of a token that should be accepted: `iss` and `aud` equal the issuer and client id
    // set in the constructor. The expiry is left out here and added when the token is signed.
    QJsonObject claims{{"iss", kIssuer}, {"aud", kClientId}, {"sub", "g-42"}, {"email", "Ann@Example.com"},
                       {"email_verified", true}, {"name", "Ann Example"}};
    // When set, this reply is sent unchanged instead of a signed token. The handler reads it on
    // each request, so a test can change it between attempts.
    std::optional<FakeResponse> tokenReply;

    FakeOAuthProvider()
    {
        // The handler captures `this`, so the provider has to stay alive and in place for as long
        // as requests can arrive.
        server.setHandler([this](const FakeRequest &request) {
            if (request.path == "/keys")
                return FakeResponse{200, QJsonDocument(key.publicKeySet()).toJson()};
            if (request.path == "/token") {
                if (tokenReply)
                    return *tokenReply;
                QJsonObject signedClaims = claims;
                // An expiry chosen by the test is kept; otherwise the token lasts 3600 seconds
                // from the moment of the request. This is system time, which advancing a FakeClock
                // in a test does not move.
                if (!signedClaims.contains("exp"))
                    signedClaims.insert("exp", double(QDateTime::currentSecsSinceEpoch() + 3600));
                return FakeResponse{200, QJsonDocument(QJsonObject{{"access_token", "at-1"},
                                                                   {"id_token", key.sign(signedClaims)}})
                                             .toJson()};
            }
            return FakeResponse{404, "{}"};
        });
        AppSettings::setOverride("googleDesktopOAuthClientId", kClientId);
        AppSettings::setOverride("googleOAuthAuthorizationEndpoint", server.url("/auth").toString());
        AppSettings::setOverride("googleOAuthTokenEndpoint", server.url("/token").toString());
        AppSettings::setOverride("googleOAuthKeySetEndpoint", server.url("/keys").toString());
        AppSettings::setOverride("googleOAuthIssuers", kIssuer);
    }

    // Gives the form of the first token request, so later exchanges with the same provider are not
    // seen here. Without such a request the query is empty and its lookups yield empty strings.
    QUrlQuery tokenForm() const
    {
        for (const FakeRequest &request : server.requests()) {
            if (request.path == "/token")
                return QUrlQuery(QString::fromUtf8(request.body));
        }
        return {};
    }
};

class SignInTest : public AccountEnvironment {
protected:
    std::shared_ptr<EmbeddedAuthClient> auth;
    // Filled on each opening, even when no redirect is set, so its size counts how often an
    // attempt got as far as the browser.
    QList<QUrl> opened;
    std::shared_ptr<HttpResponse> page = std::make_shared<HttpResponse>();
    // Browser visits still reading their page; a test ends only once they did.
    std::shared_ptr<int> pendingVisits = std::make_shared<int>(0);
    // What the "browser" does with the authorization address.
    std::function<QUrl(const QUrl &authorization)> redirectFor;

    void SetUp() override
    {
        AccountEnvironment::SetUp();
        auth = std::make_shared<EmbeddedAuthClient>(dir.filePath("auth/accounts.json"));
        AuthClient::install(auth);
        // Reports success even if `redirectFor` is empty. The attempt then waits as it would for a
        // user who never finishes in the browser, which the timeout and takeover tests rely on.
        WindowsGoogleSignInHelper::setBrowserOpener([this](const QUrl &url) {
            opened << url;
            if (redirectFor) {
                // Raised before the task is spawned, so that TearDown cannot see zero while a
                // visit is under way.
                ++*pendingVisits;
                spawn(visitAsBrowser(redirectFor(url), page, pendingVisits));
            }
            return true;
        });
    }
    void TearDown() override
    {
        // Visits are drained first, while the fixture is still whole. The opener captures `this`
        // and is cleared before the fixture goes away, so no later opening can reach a destroyed
        // object.
        pumpUntil([&] { return *pendingVisits == 0; }, 25000);
        WindowsGoogleSignInHelper::setBrowserOpener({});
        EmbeddedIdentityProvider::setLocalAccountForTest(std::nullopt);
        AccountEnvironment::TearDown();
    }

    // Copies the state of this very attempt into the redirect. With state `abc`, the query
    // `state={state}&code=c-1` becomes `/?state=abc&code=c-1` on the redirect address. A query
    // without the placeholder, such as `state=forged`, passes through unchanged.
    static QUrl callback(const QUrl &authorization, const QString &query)
    {
        QString text = query;
        text.replace("{state}", QUrlQuery(authorization).queryItemValue("state"));
        return QUrl(WindowsGoogleSignInHelper::redirectUri() + "/?" + text);
    }
};

} // namespace

TEST(SignInValuesTest, VerifierStateAndChallengeHaveTheirForms)
{
    const QString verifier = PkceHelper::createCodeVerifier();
    EXPECT_EQ(verifier.size(), 128);
    // These characters need no escaping in a URL, so the verifier reaches the token address
    // exactly as it was hashed.
    static const QRegularExpression allowed("^[0-9A-Za-z._~-]+$");
    EXPECT_TRUE(allowed.match(verifier).hasMatch());
    EXPECT_NE(verifier, PkceHelper::createCodeVerifier());
    EXPECT_EQ(PkceHelper::randomState().size(), 32);
    // RFC 7636, appendix B.
    EXPECT_EQ(PkceHelper::codeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // A provider error that mentions `client_secret` has to lead the user to the setting that
    // supplies it.
    EXPECT_TRUE(WindowsGoogleSignInHelper::_userFacingTokenError("invalid_request: client_secret is missing.")
                    .contains("googleOAuthClientSecret"));
}

TEST_F(SignInTest, EmbeddedSignInCreatesTheRecordWithoutABrowserAndKeepsStaffFields)
{
    // No FakeOAuthProvider is created here, so the settings choose the embedded provider. Its
    // local account supplies the uid and identity that the stored record is compared with.
    const auto local = EmbeddedIdentityProvider::localAccount();
    runTask(account().signInWithGoogle(screen()), 30000);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(auth->currentUser().has_value());
    EXPECT_EQ(auth->currentUser()->uid, local.uid);
    const auto document = store->read("Users/" + local.uid);
    ASSERT_TRUE(document.has_value());
    const QVariantMap identity = document->value("userProvider").toMap();
    EXPECT_EQ(identity.value("displayName").toString(), local.displayName);
    // The record holds the address in lower case, whatever case the local account uses.
    EXPECT_EQ(identity.value("email").toString(), local.email.toLower());
    EXPECT_TRUE(identity.value("emailVerified").toBool());
    // The role belongs to staff, so a first sign-in must leave the key out altogether and not
    // write a default.
    EXPECT_FALSE(document->contains("userRole"));
    // The client writes no balance: the embedded ledger grants its starting
    // balance once the new record is read.
    ASSERT_TRUE(test::pumpUntil([&] { return store->read("Users/" + local.uid)->contains("tokenBalance"); }));
    EXPECT_EQ(store->read("Users/" + local.uid)->value("tokenBalance").toLongLong(),
              AppConstant::embeddedStartingTokenBalance());
    EXPECT_EQ(appContainer().read<ControllerNavigator>().currentRoute(), "/CompleteProfileView");
    EXPECT_TRUE(loopbackPortIsFree());
    EXPECT_FALSE(EmbeddedIdentityProvider::instance().isRunning());

    // Staff grant a balance; signing in again reads it and never overwrites it.
    QVariantMap granted = *document;
    // The copy in `document` comes from the first read, so the staff balance goes into a record
    // that otherwise matches what sign-in wrote. After the second sign-in both the user in memory
    // and the store must show 777 and not the starting balance.
    granted.insert("tokenBalance", 777);
    store->put("Users/" + local.uid, granted);
    runTask(account().signOut());
    EXPECT_EQ(appContainer().read<ControllerNavigator>().currentRoute(), "/SignInView");
    runTask(account().signInWithGoogle(screen()), 30000);
    ASSERT_TRUE(account().user().has_value());
    EXPECT_EQ(account().user()->tokenBalance, 777);
    EXPECT_EQ(store->read("Users/" + local.uid)->value("tokenBalance").toInt(), 777);

    // The account file keeps the user across a restart, privately.
    EmbeddedAuthClient restarted(auth->stateFile());
    ASSERT_TRUE(restarted.currentUser().has_value());
    EXPECT_EQ(restarted.currentUser()->uid, local.uid);
    // The mask 0x0077 covers the group and other permission bits of QFileDevice, so the result
    // must be empty: nobody but the owner may read or write the file.
    EXPECT_EQ(QFile::permissions(auth->stateFile()) & 0x0077, QFileDevice::Permissions());
}

TEST_F(SignInTest, EmbeddedCodesAreSingleUseAndNeedTheVerifier)
{
    // Started and stopped by hand, because this test calls the separate steps directly and does
    // not run a whole sign-in.
    ASSERT_TRUE(EmbeddedIdentityProvider::instance().start());
    OAuthProviderSettings provider = OAuthProviderSettings::current();
    ASSERT_TRUE(provider.embedded);
    const QString verifier = PkceHelper::createCodeVerifier();
    HttpRequest authorize;
    authorize.url = WindowsGoogleSignInHelper::authorizationUrl(
        provider, PkceHelper::codeChallengeS256(verifier), "st");
    // The client hands back the 302 itself and does not follow it. The code can therefore be read
    // from the Location header with nothing listening on the redirect port.
    const HttpResponse approval = runTask(HttpClient::send(authorize));
    ASSERT_EQ(approval.status, 302);
    const QString code = QUrlQuery(QUrl(QString::fromUtf8(approval.header("Location")))).queryItemValue("code");
    ASSERT_FALSE(code.isEmpty());

    // A fresh verifier has a valid form but does not hash to the challenge sent above, so the
    // exchange fails on the mismatch alone.
    const QString wrongVerifier = PkceHelper::createCodeVerifier();
    EXPECT_THROW(runTask(WindowsGoogleSignInHelper::_exchangeCodeForTokens(provider, code, wrongVerifier)), OrvaneError);
    // The failed try spent the code.
    EXPECT_THROW(runTask(WindowsGoogleSignInHelper::_exchangeCodeForTokens(provider, code, verifier)), OrvaneError);
    EmbeddedIdentityProvider::instance().stop();
}

// Follows one good attempt from the opened address to the token form. Hashing the posted verifier
// must give the challenge from the authorization address, which proves that both came from the
// same attempt.
TEST_F(SignInTest, ProviderFlowSendsTheVerifierOfTheChallengeAndNoBlankSecret)
{
    FakeOAuthProvider provider;
    redirectFor = [](const QUrl &url) { return callback(url, "state={state}&code=c-1"); };
    const auto credential = runTask(WindowsGoogleSignInHelper::obtainFirebaseCredential(), 30000);
    ASSERT_TRUE(credential.has_value());
    ASSERT_EQ(opened.size(), 1);
    const QUrlQuery authorization(opened.first());
    EXPECT_EQ(authorization.queryItemValue("client_id"), kClientId);
    // The redirect address is percent-encoded inside the query, so it is fully decoded before the
    // comparison.
    EXPECT_EQ(authorization.queryItemValue("redirect_uri", QUrl::FullyDecoded), "http://127.0.0.1:47823");
    const QUrlQuery form = provider.tokenForm();
    EXPECT_EQ(PkceHelper::codeChallengeS256(form.queryItemValue("code_verifier")),
              authorization.queryItemValue("code_challenge"));
    EXPECT_EQ(form.queryItemValue("code"), "c-1");
    // With no secret configured the field must be absent, since an empty `client_secret` would
    // still be sent as a value.
    EXPECT_FALSE(form.hasQueryItem("client_secret"));
    // The browser visit runs as its own task and may still be reading when the credential is
    // ready, so the page has to be waited for.
    EXPECT_TRUE(pumpUntil([&] { return page->status == 200; }));
    EXPECT_TRUE(page->body.contains("<h1>Signed in with Google</h1>"));
    EXPECT_TRUE(page->body.contains("<title>Signed in with Google — Orvane + Google</title>"));
    EXPECT_TRUE(loopbackPortIsFree());

    // The credential signs in only after its ID token checks out.
    const AuthUser user = runTask(auth->signInWithCredential(*credential));
    // The auth user keeps the spelling of the claim; lower case is applied to the stored record,
    // not here.
    EXPECT_EQ(user.email, "Ann@Example.com");
    EXPECT_TRUE(user.emailVerified);
}

TEST_F(SignInTest, CallbackFailuresAnswerTheBrowserAndCloseTheListener)
{
    FakeOAuthProvider provider;
    // The stray request carries no state at all and ends the attempt like a wrong one. Declining
    // is the user's choice, so it gives an empty result and no error, while another provider error
    // throws although both show the same page. In the last row `%20` decodes to one space, which
    // has to count as no code.
    const struct {
        const char *label;
        const char *query; // empty: a request without a query
        const char *thrown; // empty: no credential and no error
        const char *page;
    } cases[] = {
        {"state mismatch", "state=forged&code=c-1", "OAuth state mismatch — sign-in aborted.", "Security check failed"},
        {"stray request", "", "OAuth state mismatch — sign-in aborted.", "Security check failed"},
        {"declined", "state={state}&error=access_denied", "", "Sign-in cancelled"},
        {"other error", "state={state}&error=server_error", "Google sign-in failed: server_error", "Sign-in cancelled"},
        {"no code", "state={state}&code=%20", "Google sign-in did not return an authorization code.",
         "No authorization code received."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        *page = HttpResponse();
        // Captured by value below, because `redirectFor` is a member and outlives this pass of the
        // loop.
        const QString query = QString::fromUtf8(c.query);
        redirectFor = [query](const QUrl &url) {
            return query.isEmpty() ? QUrl(WindowsGoogleSignInHelper::redirectUri() + "/favicon.ico")
                                   : callback(url, query);
        };
        // Observed and not run directly, since some rows end in an error and others in an empty
        // credential, and both are inspected afterwards.
        auto outcome = observe(WindowsGoogleSignInHelper::obtainFirebaseCredential());
        ASSERT_TRUE(pumpUntil([&] { return outcome->done; }, 20000));
        if (*c.thrown) {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(errorText(outcome->error), QString::fromUtf8(c.thrown));
        } else {
            ASSERT_FALSE(outcome->error);
            EXPECT_FALSE(outcome->value->has_value());
        }
        // The page was cleared at the start of the row, so a 200 here belongs to this attempt.
        // Failures also answer with 200, because the browser is shown a readable page and not an
        // HTTP error.
        EXPECT_TRUE(pumpUntil([&] { return page->status == 200; }));
        EXPECT_TRUE(page->body.contains(c.page));
        EXPECT_TRUE(loopbackPortIsFree());
    }
}

// The redirect is good in each row, so the failure comes from the token address. The browser page
// reports that failure too, which means its answer has to wait for the exchange. A body that is
// not JSON leaves just the status to report, an error description is quoted, and a 200 without
// tokens still fails.
TEST_F(SignInTest, TokenExchangeFailuresGiveTheirPages)
{
    FakeOAuthProvider provider;
    redirectFor = [](const QUrl &url) { return callback(url, "state={state}&code=c-1"); };
    const struct {
        FakeResponse reply;
        const char *thrown;
        const char *page;
    } cases[] = {
        {{502, "<html>bad gateway</html>", "text/html"}, "Google token exchange failed (502).", "Could not complete sign-in"},
        {{400, R"({"error":"invalid_request","error_description":"client_secret is missing."})"},
         "Failed to obtain access credentials. Error: client_secret is missing. Status code: 400",
         "googleOAuthClientSecret"},
        {{200, R"({"token_type":"Bearer"})"}, "Google sign-in did not return tokens.", "Could not complete sign-in"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.thrown);
        // Created anew for each row, so the lines checked below come from this attempt and not
        // from an earlier one.
        LogCapture logs;
        *page = HttpResponse();
        provider.tokenReply = c.reply;
        auto outcome = observe(WindowsGoogleSignInHelper::obtainFirebaseCredential());
        ASSERT_TRUE(pumpUntil([&] { return outcome->done; }, 20000));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(errorText(outcome->error), QString::fromUtf8(c.thrown));
        EXPECT_TRUE(pumpUntil([&] { return page->status == 200; }));
        EXPECT_TRUE(page->body.contains(c.page));
        EXPECT_TRUE(logs.contains(QStringLiteral("WindowsGoogleSignInHelper: ")));
        EXPECT_FALSE(logs.contains("c-1")); // the code never reaches a log line
        EXPECT_TRUE(loopbackPortIsFree());
    }
}

TEST_F(SignInTest, ASecretSettingIsSentWhenSet)
{
    FakeOAuthProvider provider;
    // The spaces around the value are deliberate: the form must carry the trimmed `s3cret`.
    AppSettings::setOverride("googleOAuthClientSecret", " s3cret ");
    redirectFor = [](const QUrl &url) { return callback(url, "state={state}&code=c-1"); };
    ASSERT_TRUE(runTask(WindowsGoogleSignInHelper::obtainFirebaseCredential(), 30000).has_value());
    EXPECT_EQ(provider.tokenForm().queryItemValue("client_secret"), "s3cret");
}

// No redirect is set, so the opener reports success and nothing comes back. The attempt must first
// reach its port probe and have that delay advanced; the redirect wait starts after the browser
// has opened.
TEST_F(SignInTest, NoRedirectWithinFiveMinutesGivesNoCredential)
{
    FakeOAuthProvider provider;
    FakeClock clock;
    auto outcome = observe(WindowsGoogleSignInHelper::obtainFirebaseCredential());
    processEvents();
    clock.advance(PreviewPortHelper::kProbeSettleMs);
    ASSERT_TRUE(pumpUntil([&] { return !opened.isEmpty(); }));
    // Stops one millisecond short of the limit and then takes the last one, which fixes the wait
    // at exactly `redirectWaitMs`.
    clock.advance(WindowsGoogleSignInHelper::redirectWaitMs - 1);
    EXPECT_FALSE(outcome->done);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
    // Running out of time counts like a declined sign-in: an empty credential without an error.
    ASSERT_FALSE(outcome->error);
    EXPECT_FALSE(outcome->value->has_value());
    EXPECT_TRUE(loopbackPortIsFree());
}

// The holder is an ordinary server outside the helper, so the attempt has to give up after its
// probes and must not close it.
TEST_F(SignInTest, APortHeldByAnotherListenerIsLeftAloneAndNothingOpens)
{
    FakeOAuthProvider provider;
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, WindowsGoogleSignInHelper::loopbackPort));
    FakeClock clock;
    auto outcome = observe(WindowsGoogleSignInHelper::obtainFirebaseCredential());
    runProbesOnTheClock(*outcome, clock);
    ASSERT_TRUE(outcome->done);
    ASSERT_TRUE(outcome->error);
    // The holder lives in the test process, so the pid named in the message is the test's own.
    EXPECT_EQ(errorText(outcome->error),
              QStringLiteral("Preview port 47823 is still in use. Stop other previews and try again. (held by pid %1)")
                  .arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(opened.isEmpty());
    // A connection that still arrives at the holder shows that the failed attempt left the foreign
    // listener working.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, WindowsGoogleSignInHelper::loopbackPort);
    EXPECT_TRUE(pumpUntil([&] { return holder.hasPendingConnections(); }));
}

TEST_F(SignInTest, ARetryListensOnceTheOtherHolderHasFreedThePort)
{
    FakeOAuthProvider provider;
    FakeClock clock;
    redirectFor = [](const QUrl &url) { return callback(url, "state={state}&code=c-1"); };
    // Held by pointer so that the port can be released in the middle of the test.
    auto holder = std::make_unique<QTcpServer>();
    ASSERT_TRUE(holder->listen(QHostAddress::LocalHost, WindowsGoogleSignInHelper::loopbackPort));
    auto first = observe(WindowsGoogleSignInHelper::obtainFirebaseCredential());
    runProbesOnTheClock(*first, clock);
    ASSERT_TRUE(first->done);
    ASSERT_TRUE(first->error);
    // Compares just the beginning, because the full message goes on to name the holding process.
    EXPECT_TRUE(errorText(first->error).startsWith(PreviewPortHelper::portInUseMessage(WindowsGoogleSignInHelper::loopbackPort)));
    EXPECT_TRUE(opened.isEmpty());

    // Destroying the server closes its socket before the second attempt probes. A single settle
    // delay is then enough, as the first probe finds the port free.
    holder.reset();
    auto second = observe(WindowsGoogleSignInHelper::obtainFirebaseCredential());
    processEvents();
    clock.advance(PreviewPortHelper::kProbeSettleMs);
    ASSERT_TRUE(pumpUntil([&] { return second->done; }, 20000));
    ASSERT_FALSE(second->error) << errorText(second->error).toStdString();
    EXPECT_TRUE(second->value->has_value());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(loopbackPortIsFree());
}

// Unlike a foreign holder, an earlier attempt of the same program gives way. Starting the second
// ends the first with an empty credential and no error, and its listener closes so that the second
// can bind.
TEST_F(SignInTest, ARetryTakesThePortFromThisProgramsOwnWaitingAttempt)
{
    FakeOAuthProvider provider;
    FakeClock clock;
    // The browser of the first attempt never comes back.
    auto first = observe(WindowsGoogleSignInHelper::obtainFirebaseCredential());
    processEvents();
    clock.advance(PreviewPortHelper::kProbeSettleMs);
    ASSERT_TRUE(pumpUntil([&] { return opened.size() == 1; }));
    // Confirms that the first attempt is really listening; otherwise the second would have nothing
    // to take over.
    EXPECT_FALSE(loopbackPortIsFree());

    redirectFor = [](const QUrl &url) { return callback(url, "state={state}&code=c-1"); };
    auto second = observe(WindowsGoogleSignInHelper::obtainFirebaseCredential());
    ASSERT_TRUE(pumpUntil([&] { return first->done; }));
    EXPECT_FALSE(first->error);
    EXPECT_FALSE(first->value->has_value());
    // The second attempt still has its own settle delay to pass after the first has let go, so the
    // clock is advanced once more.
    processEvents();
    clock.advance(PreviewPortHelper::kProbeSettleMs);
    ASSERT_TRUE(pumpUntil([&] { return second->done; }, 20000));
    ASSERT_FALSE(second->error) << errorText(second->error).toStdString();
    EXPECT_TRUE(second->value->has_value());
    // Asserted and not just expected, because both entries are indexed below.
    ASSERT_EQ(opened.size(), 2);
    // The redirect carried the second attempt's own state.
    EXPECT_NE(QUrlQuery(opened[0]).queryItemValue("state"), QUrlQuery(opened[1]).queryItemValue("state"));
    EXPECT_TRUE(pumpUntil([&] { return page->body.contains("Signed in with Google"); }));
    EXPECT_TRUE(loopbackPortIsFree());
}

TEST_F(SignInTest, IdTokensFromTheWrongPlaceAreRefused)
{
    FakeOAuthProvider provider;
    // Its public half is not in the key set the provider publishes, so a signature made with it
    // cannot be matched.
    RsaSigningKey foreign;
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 3600;
    // Builds otherwise valid claims with one changed entry. The expiry goes in before the chosen
    // key, so passing `exp` replaces the good value: the expired row ends up 10 seconds in the
    // past.
    auto claimsWith = [&](const char *key, QJsonValue value) {
        QJsonObject claims = provider.claims;
        claims.insert("exp", double(later));
        claims.insert(key, value);
        return claims;
    };
    // The foreign and unsigned rows set `sub` to the value it already has, so their claims are
    // good and the signature alone is at fault. For the unsigned one, `header.payload.signature`
    // is cut to its first two parts and a dot is added, which leaves an empty signature.
    const struct {
        const char *label;
        QString token;
    } cases[] = {
        {"wrong audience", provider.key.sign(claimsWith("aud", "someone-else"))},
        {"wrong issuer", provider.key.sign(claimsWith("iss", "https://evil.example"))},
        {"expired", provider.key.sign(claimsWith("exp", double(QDateTime::currentSecsSinceEpoch() - 10)))},
        {"foreign key", foreign.sign(claimsWith("sub", "g-42"))},
        {"malformed", "not.a-token"},
        {"unsigned", provider.key.sign(claimsWith("sub", "g-42")).section('.', 0, 1) + "."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(runTask(auth->signInWithCredential(GoogleAuthCredential{"at", c.token})), AuthClientError);
        // A refusal must not leave a half-finished sign-in behind, so the current user is checked
        // after each token.
        EXPECT_FALSE(auth->currentUser().has_value());
    }
}
