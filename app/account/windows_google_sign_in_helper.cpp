#include "app/account/windows_google_sign_in_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/core/spawn.h"
#include "app/firebase/tooling/oauth_loopback_html_helper.h"
#include "app/platform/embedded_identity_provider.h"
#include "app/platform/id_token.h"
#include "app/platform/loopback_http_server.h"
#include "app/platform/pkce_helper.h"
#include "app/toolchain/preview_port_helper.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QUrlQuery>

#include <coroutine>

namespace orvane {

namespace {

const QString kSignInFailedTitle = QStringLiteral("Sign-in failed");
const QString kReturnToApp = QStringLiteral("You can close this tab and return to Orvane Vivodur.");

// Errors whose message this flow wrote (exchange failures, missing tokens):
// the browser gets a page for them, transport errors leave it without one.
class GoogleSignInFlowError : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

WindowsGoogleSignInHelper::BrowserOpener &browserOpener()
{
    static WindowsGoogleSignInHelper::BrowserOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// The first request of the listener, or the end of the wait.
struct RedirectSlot {
    std::optional<LoopbackHttpRequest> request;
    LoopbackResponder responder;
    bool timedOut = false;
    std::coroutine_handle<> waiter;
    // While the attempt listens: its listener, so that a newer attempt can
    // free the port at once.
    LoopbackHttpServer *listener = nullptr;

    void wake()
    {
        if (auto w = std::exchange(waiter, nullptr))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [w] { w.resume(); }, Qt::QueuedConnection);
    }

    // A newer attempt of this process takes the port: this one ends as if
    // the wait had run out, and its listener closes now, not when it resumes.
    void abandon()
    {
        timedOut = true;
        if (listener)
            listener->close();
        wake();
    }
};

// The attempt of this process that holds the redirect port, if any. The port
// is fixed, so a retry could otherwise only wait for it and fail naming this
// very process as the holder.
std::weak_ptr<RedirectSlot> &listeningAttempt()
{
    static std::weak_ptr<RedirectSlot> attempt;
    return attempt;
}

struct RedirectAwaiter {
    std::shared_ptr<RedirectSlot> slot;
    bool await_ready() const noexcept { return slot->request.has_value() || slot->timedOut; }
    void await_suspend(std::coroutine_handle<> h) { slot->waiter = h; }
    void await_resume() const noexcept {}
};

void answerPage(LoopbackResponder &responder, const QString &message, const QString &title, OAuthLoopbackPageTone tone)
{
    OAuthLoopbackHtmlHelper::respond(responder, message, OAuthLoopbackProvider::google, title, tone);
}

// With the embedded provider there is no browser: the program requests the
// authorization address and follows its redirect to the listener.
QCoro::Task<void> followAuthorizationAddress(QUrl address)
{
    try {
        HttpRequest authorize;
        authorize.url = address;
        authorize.timeoutMs = 20000;
        const HttpResponse approval = co_await HttpClient::send(authorize);
        const QUrl target = QUrl(QString::fromUtf8(approval.header("Location")));
        if (approval.status != 302 || target.host() != QLatin1String("127.0.0.1") ||
            target.port() != WindowsGoogleSignInHelper::loopbackPort) {
            log(QStringLiteral("WindowsGoogleSignInHelper: the embedded provider did not approve (") +
                QString::number(approval.status) + QLatin1Char(')'));
            co_return;
        }
        HttpRequest callback;
        callback.url = target;
        callback.timeoutMs = WindowsGoogleSignInHelper::redirectWaitMs;
        (void)co_await HttpClient::send(callback);
    } catch (...) {
        log(QStringLiteral("WindowsGoogleSignInHelper: embedded sign-in request failed: ") +
            SecretRedaction::redact(errorText(std::current_exception())));
    }
}

// Everything a sign-in holds open, released in every outcome.
struct SignInScope {
    std::shared_ptr<RedirectSlot> slot = std::make_shared<RedirectSlot>();
    std::unique_ptr<LoopbackHttpServer> listener;
    bool embedded = false;
    TimerHandle waitTimer;
    ~SignInScope()
    {
        waitTimer.cancel();
        slot->listener = nullptr;
        if (listener)
            listener->close();
        if (embedded)
            EmbeddedIdentityProvider::instance().stop();
    }
};

} // namespace

void WindowsGoogleSignInHelper::setBrowserOpener(BrowserOpener opener)
{
    browserOpener() = opener ? std::move(opener) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

QString WindowsGoogleSignInHelper::redirectUri() { return QStringLiteral("http://127.0.0.1:%1").arg(loopbackPort); }

QUrl WindowsGoogleSignInHelper::authorizationUrl(const OAuthProviderSettings &provider, const QString &challenge,
                                                 const QString &state)
{
    QUrl url = provider.authorizationEndpoint;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), provider.clientId);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri());
    query.addQueryItem(QStringLiteral("scope"),
                       QStringLiteral("email openid https://www.googleapis.com/auth/userinfo.email "
                                      "https://www.googleapis.com/auth/userinfo.profile"));
    query.addQueryItem(QStringLiteral("code_challenge"), challenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), state);
    // Full percent-encoding: the redirect address and scopes carry ':' and '/'.
    QString encoded;
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

QString WindowsGoogleSignInHelper::_userFacingTokenError(const QString &error)
{
    if (error.contains(QLatin1String("client_secret is missing")))
        return QStringLiteral("Orvane Vivodur needs the Desktop OAuth client secret from Google Cloud (same screen as "
                              "your Desktop client ID). Add it to the setting googleOAuthClientSecret, or confirm the "
                              "OAuth client type is Desktop app — not Web.");
    return QStringLiteral("Could not complete sign-in. Close this tab and try again in Orvane Vivodur.");
}

QCoro::Task<QJsonObject> WindowsGoogleSignInHelper::_exchangeCodeForTokens(OAuthProviderSettings provider, QString code,
                                                                          QString verifier)
{
    QList<QPair<QString, QString>> fields{{QStringLiteral("client_id"), provider.clientId},
                                          {QStringLiteral("code"), code},
                                          {QStringLiteral("code_verifier"), verifier},
                                          {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                          {QStringLiteral("redirect_uri"), redirectUri()}};
    if (!provider.clientSecret.trimmed().isEmpty())
        fields.append({QStringLiteral("client_secret"), provider.clientSecret.trimmed()});
    HttpRequest request;
    request.method = "POST";
    request.url = provider.tokenEndpoint;
    request.header("Content-Type", "application/x-www-form-urlencoded");
    request.body = PkceHelper::formEncode(fields);
    request.timeoutMs = tokenExchangeTimeoutMs;
    const HttpResponse response = co_await HttpClient::send(request);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw GoogleSignInFlowError(QStringLiteral("Google token exchange failed (%1).").arg(response.status));
    const QJsonObject reply = doc.object();
    if (response.status == 200)
        co_return reply;
    QString reason = reply.value(QStringLiteral("error_description")).toString();
    if (reason.isEmpty())
        reason = reply.value(QStringLiteral("error")).toString();
    throw GoogleSignInFlowError(QStringLiteral("Failed to obtain access credentials. Error: ") + reason +
                                QStringLiteral(" Status code: ") + QString::number(response.status));
}

QCoro::Task<std::optional<GoogleAuthCredential>> WindowsGoogleSignInHelper::obtainFirebaseCredential()
{
    SignInScope scope;
    // An earlier attempt that already has its redirect finishes on its own.
    if (const std::shared_ptr<RedirectSlot> earlier = listeningAttempt().lock(); earlier && !earlier->request)
        earlier->abandon();
    // Never taken from another process: the sign-in fails and opens nothing.
    QCoro::Task<void> freeing = PreviewPortHelper::ensureLoopbackPortAvailable(loopbackPort);
    co_await std::move(freeing);
    scope.embedded = OAuthProviderSettings::configuredClientId().isEmpty();
    if (scope.embedded && !EmbeddedIdentityProvider::instance().start())
        throw OrvaneError(QStringLiteral("Could not start the local sign-in service."));
    const OAuthProviderSettings provider = OAuthProviderSettings::current();
    const QString verifier = PkceHelper::createCodeVerifier();
    const QString state = PkceHelper::randomState();
    const QUrl address = authorizationUrl(provider, PkceHelper::codeChallengeS256(verifier), state);

    const std::shared_ptr<RedirectSlot> slot = scope.slot;
    scope.listener = std::make_unique<LoopbackHttpServer>();
    scope.listener->setHandler([slot](const LoopbackHttpRequest &request, LoopbackResponder responder) {
        if (slot->request || slot->timedOut) {
            responder.send(404, "text/plain", "Not Found");
            return;
        }
        slot->request = request;
        slot->responder = std::move(responder);
        slot->wake();
    });
    bool addressInUse = false;
    if (!scope.listener->listen(loopbackPort, &addressInUse)) {
        if (addressInUse)
            throw OrvaneError(PreviewPortHelper::portInUseMessage(loopbackPort));
        throw OrvaneError(QStringLiteral("Could not listen for the Google sign-in redirect."));
    }
    slot->listener = scope.listener.get();
    listeningAttempt() = slot;
    if (scope.embedded) {
        spawn(followAuthorizationAddress(address), QStringLiteral("embedded sign-in"));
    } else if (!browserOpener()(address)) {
        throw OrvaneError(QStringLiteral("Could not open Google sign-in in your browser."));
    }

    scope.waitTimer = Clock::instance().singleShot(redirectWaitMs, [slot] {
        slot->timedOut = true;
        slot->wake();
    });
    RedirectAwaiter awaiter{slot};
    co_await awaiter;
    scope.waitTimer.cancel();
    if (!slot->request)
        co_return std::nullopt;

    const LoopbackHttpRequest &request = *slot->request;
    LoopbackResponder &responder = slot->responder;
    if (request.malformed || request.method != "GET") {
        answerPage(responder, QStringLiteral("Invalid callback from Google."), kSignInFailedTitle,
                   OAuthLoopbackPageTone::error);
        throw OrvaneError(QStringLiteral("Invalid OAuth callback from Google."));
    }
    if (!request.hasQuery ||
        !PkceHelper::sameState(state, request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded))) {
        answerPage(responder, QStringLiteral("Security check failed. Close this tab and try again."),
                   kSignInFailedTitle, OAuthLoopbackPageTone::error);
        throw OrvaneError(QStringLiteral("OAuth state mismatch — sign-in aborted."));
    }
    if (request.query.hasQueryItem(QStringLiteral("error"))) {
        answerPage(responder, kReturnToApp, QStringLiteral("Sign-in cancelled"), OAuthLoopbackPageTone::cancelled);
        const QString error = request.query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        if (error == QLatin1String("access_denied"))
            co_return std::nullopt;
        throw OrvaneError(QStringLiteral("Google sign-in failed: ") + error);
    }
    const QString code = request.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).trimmed();
    if (code.isEmpty()) {
        answerPage(responder, QStringLiteral("No authorization code received."), kSignInFailedTitle,
                   OAuthLoopbackPageTone::error);
        throw OrvaneError(QStringLiteral("Google sign-in did not return an authorization code."));
    }
    try {
        const QJsonObject tokens = co_await _exchangeCodeForTokens(provider, code, verifier);
        GoogleAuthCredential credential{tokens.value(QStringLiteral("access_token")).toString(),
                                        tokens.value(QStringLiteral("id_token")).toString()};
        if (credential.accessToken.isEmpty() && credential.idToken.isEmpty())
            throw GoogleSignInFlowError(QStringLiteral("Google sign-in did not return tokens."));
        answerPage(responder, kReturnToApp, QStringLiteral("Signed in with Google"), OAuthLoopbackPageTone::success);
        co_return credential;
    } catch (const GoogleSignInFlowError &error) {
        const QString message = error.message();
        log(QStringLiteral("WindowsGoogleSignInHelper: ") + SecretRedaction::redact(message));
        answerPage(responder, _userFacingTokenError(message), kSignInFailedTitle, OAuthLoopbackPageTone::error);
        throw;
    }
}

} // namespace orvane
