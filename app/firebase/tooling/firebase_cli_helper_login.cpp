#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/firebase/tooling/firebase_oauth_loopback_capture.h"
#include "app/firebase/tooling/firebase_oauth_loopback_helper.h"
#include "app/platform/app_constant.h"
#include "app/platform/pkce_helper.h"

#include <QUrlQuery>

namespace orvane {

namespace {

std::shared_ptr<FirebaseLoginSession> &firebaseActiveLoginSlot()
{
    static std::shared_ptr<FirebaseLoginSession> slot;
    return slot;
}

QUrl firebaseAddressWithQuery(const QString &address, const QList<QPair<QString, QString>> &query)
{
    QUrl url(address);
    url.setQuery(QString::fromLatin1(PkceHelper::formEncode(query)), QUrl::StrictMode);
    return url;
}

HttpRequest &firebaseIdentify(HttpRequest &request)
{
    const QByteArray agent = FirebaseCliHelper::cliUserAgent.toLatin1();
    return request.header("User-Agent", agent).header("X-Client-Version", agent);
}

Json firebaseBodyObject(const QByteArray &body)
{
    Json parsed = Json::parse(body.toStdString(), nullptr, false);
    return parsed.is_object() ? parsed : Json();
}

} // namespace

QStringList FirebaseCliHelper::loginScopes()
{
    return {QStringLiteral("email"), QStringLiteral("openid"),
            QStringLiteral("https://www.googleapis.com/auth/cloudplatformprojects.readonly"),
            QStringLiteral("https://www.googleapis.com/auth/firebase"),
            QStringLiteral("https://www.googleapis.com/auth/cloud-platform")};
}

std::shared_ptr<FirebaseLoginSession> FirebaseCliHelper::activeLogin() { return firebaseActiveLoginSlot(); }

void FirebaseCliHelper::cancelActiveLogin()
{
    const std::shared_ptr<FirebaseLoginSession> session = std::exchange(firebaseActiveLoginSlot(), nullptr);
    if (session)
        session->cancel();
}

QCoro::Task<std::shared_ptr<FirebaseLoginSession>> FirebaseCliHelper::beginLogin(bool reauth)
{
    cancelActiveLogin();
    if (AppConstant::firebaseCliOAuthClientId().isEmpty())
        throw OrvaneError(OrvaneError::Kind::State, loginNotConfiguredMessage);
    std::shared_ptr<FirebaseLoginSession> session;
    try {
        QCoro::Task<std::shared_ptr<FirebaseLoginSession>> starting = _beginLoopbackLogin(reauth);
        session = co_await std::move(starting);
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper: loopback login unavailable — ") +
            errorText(std::current_exception()));
    }
    if (!session) {
        QCoro::Task<std::shared_ptr<FirebaseLoginSession>> remote = _beginRemoteLogin(reauth);
        session = co_await std::move(remote);
    }
    firebaseActiveLoginSlot() = session;
    co_return session;
}

QCoro::Task<std::shared_ptr<FirebaseLoginSession>> FirebaseCliHelper::_beginLoopbackLogin(bool reauth)
{
    const QString state = PkceHelper::randomUuid(false);
    QCoro::Task<std::shared_ptr<FirebaseOAuthLoopbackCapture>> starting = FirebaseOAuthLoopbackHelper::start(state);
    std::shared_ptr<FirebaseOAuthLoopbackCapture> capture = co_await std::move(starting);
    const QString verifier = PkceHelper::hexCodeVerifier();
    QList<QPair<QString, QString>> query{
        {QStringLiteral("client_id"), AppConstant::firebaseCliOAuthClientId()},
        {QStringLiteral("redirect_uri"), capture->redirectUri()},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), loginScopes().join(QLatin1Char(' '))},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), PkceHelper::codeChallengeS256(verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    };
    if (reauth)
        query.append({QStringLiteral("prompt"), QStringLiteral("consent")});
    auto session = std::make_shared<FirebaseLoginSession>();
    session->authorizeUrl =
        firebaseAddressWithQuery(AppConstant::googleAccountsBaseUrl() + QStringLiteral("/o/oauth2/auth"), query)
            .toString(QUrl::FullyEncoded);
    session->codeVerifier = verifier;
    session->redirectUri = capture->redirectUri();
    session->capture = std::move(capture);
    co_return session;
}

QCoro::Task<std::shared_ptr<FirebaseLoginSession>> FirebaseCliHelper::_beginRemoteLogin(bool reauth)
{
    const QString sessionId = PkceHelper::randomUuid(true);
    const QString verifier = PkceHelper::hexCodeVerifier();
    const QString challenge = PkceHelper::codeChallengeS256(verifier);
    const QString service = AppConstant::firebaseRemoteLoginBaseUrl();
    HttpRequest attest;
    attest.method = "POST";
    attest.url = QUrl(service + QStringLiteral("/attest"));
    attest.header("Content-Type", "application/json").header("Accept", "application/json");
    firebaseIdentify(attest);
    attest.body = QByteArray::fromStdString(Json{{"session_id", sessionId.toStdString()}}.dump());
    attest.timeoutMs = kAttestTimeoutMs;
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = HttpClient::send(attest);
        response = co_await std::move(sending);
    } catch (const OrvaneError &error) {
        if (error.kind() == OrvaneError::Kind::Timeout)
            throw OrvaneError(OrvaneError::Kind::State,
                              QStringLiteral("Firebase sign-in took too long. Tap “Try again”."));
        throw;
    }
    if (!response.isSuccess()) {
        log(QStringLiteral("FirebaseCliHelper: attest failed (") + QString::number(response.status) +
            QStringLiteral(") ") + QString::fromUtf8(response.body));
        if (const std::optional<QString> detail = _httpErrorDetail(response.body))
            throw OrvaneError(OrvaneError::Kind::State,
                              QStringLiteral("Could not start Firebase sign-in: ") + *detail +
                                  QStringLiteral(". Tap “Try again”."));
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("Could not start Firebase sign-in (") +
                                                        QString::number(response.status) +
                                                        QStringLiteral("). Tap “Try again”."));
    }
    const Json body = Json::parse(response.body.toStdString());
    const QString token = body.is_object() ? jsonText(body, "token").trimmed() : QString();
    if (token.isEmpty())
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("Could not start Firebase sign-in. Tap “Try again”."));
    QList<QPair<QString, QString>> query{{QStringLiteral("code_challenge"), challenge},
                                         {QStringLiteral("session"), sessionId},
                                         {QStringLiteral("attest"), token}};
    if (reauth)
        query.append({QStringLiteral("prompt"), QStringLiteral("consent")});
    auto session = std::make_shared<FirebaseLoginSession>();
    session->authorizeUrl =
        firebaseAddressWithQuery(service + QStringLiteral("/login"), query).toString(QUrl::FullyEncoded);
    session->codeVerifier = verifier;
    co_return session;
}

QCoro::Task<bool> FirebaseCliHelper::completeLogin(QString code, std::shared_ptr<FirebaseLoginSession> session)
{
    if (!session)
        co_return false;
    QCoro::Task<bool> completing = session->complete(code);
    const bool stored = co_await std::move(completing);
    if (firebaseActiveLoginSlot() == session)
        firebaseActiveLoginSlot().reset();
    co_return stored;
}

std::optional<QString> FirebaseCliHelper::_httpErrorDetail(const QByteArray &body)
{
    const Json object = firebaseBodyObject(body);
    if (!object.is_object())
        return std::nullopt;
    for (const char *key : {"error_description", "error"}) {
        const QString text = jsonText(object, key).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

Json FirebaseCliHelper::_userFromIdToken(const QString &idToken)
{
    const Json fallback = Json{{"email", ""}};
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (idToken.isEmpty() || parts.size() < 2)
        return fallback;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fallback;
    const Json payload = Json::parse(decoded.decoded.toStdString(), nullptr, false);
    return payload.is_object() ? payload : fallback;
}

QCoro::Task<bool> FirebaseCliHelper::completeRemoteLogin(QString rawCode, QString codeVerifier,
                                                         std::optional<QString> redirectUri)
{
    const QString code = rawCode.trimmed();
    if (code.isEmpty() || (!redirectUri && codeVerifier.isEmpty()))
        co_return false;
    const QString clientId = AppConstant::firebaseCliOAuthClientId();
    if (clientId.isEmpty()) {
        log(QStringLiteral("FirebaseCliHelper: ") + loginNotConfiguredMessage);
        co_return false;
    }
    try {
        QList<QPair<QString, QString>> fields{
            {QStringLiteral("code"), code},
            {QStringLiteral("client_id"), clientId},
            {QStringLiteral("client_secret"), AppConstant::firebaseCliOAuthClientSecret()},
            {QStringLiteral("redirect_uri"),
             redirectUri.value_or(AppConstant::firebaseRemoteLoginBaseUrl() + QStringLiteral("/complete"))},
            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        };
        if (!codeVerifier.isEmpty())
            fields.append({QStringLiteral("code_verifier"), codeVerifier});
        HttpRequest exchange;
        exchange.method = "POST";
        exchange.url = QUrl(AppConstant::googleAccountsBaseUrl() + QStringLiteral("/o/oauth2/token"));
        exchange.header("Content-Type", "application/x-www-form-urlencoded");
        firebaseIdentify(exchange);
        exchange.body = PkceHelper::formEncode(fields);
        exchange.timeoutMs = kTokenExchangeTimeoutMs;
        QCoro::Task<HttpResponse> sending = HttpClient::send(exchange);
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200) {
            log(QStringLiteral("FirebaseCliHelper: remote login token exchange failed (") +
                QString::number(response.status) + QStringLiteral(") ") + QString::fromUtf8(response.body));
            co_return false;
        }
        Json tokens = firebaseBodyObject(response.body);
        if (!tokens.is_object() || jsonText(tokens, "access_token").trimmed().isEmpty())
            co_return false;
        if (jsonText(tokens, "refresh_token").trimmed().isEmpty()) {
            const std::optional<Json> stored = _readFirebaseCredentialTokens();
            const QString kept = stored ? jsonText(*stored, "refresh_token").trimmed() : QString();
            if (kept.isEmpty())
                co_return false;
            tokens["refresh_token"] = kept.toStdString();
        }
        const Json &expiresIn = jsonMember(tokens, "expires_in");
        const qint64 seconds = expiresIn.is_number() ? expiresIn.get<qint64>() : 3600;
        tokens["expiry_date"] = Clock::instance().nowMs() + seconds * 1000;
        const Json user = _userFromIdToken(jsonText(tokens, "id_token"));
        QCoro::Task<void> writing = _writeFirebaseCredentials(loginScopes(), tokens, user);
        co_await std::move(writing);
        co_return true;
    } catch (const OrvaneError &error) {
        if (error.kind() == OrvaneError::Kind::Timeout)
            co_return false;
        log(QStringLiteral("FirebaseCliHelper: completeRemoteLogin failed — ") + error.text());
        co_return false;
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper: completeRemoteLogin failed — ") + errorText(std::current_exception()));
        co_return false;
    }
}

} // namespace orvane
