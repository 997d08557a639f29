/*
 * Signs the user in to Figma through the browser and returns the tokens as one JSON blob.
 * authorize() drives the steps in order: check the hosts, start the loopback listener, register a
 * client, open the consent page, wait for the code, exchange it. The listener has to run before
 * the browser opens, or the redirect would find nobody. The same redirect address goes into
 * registration, consent page and exchange, and the PKCE verifier leaves the process only with the
 * exchange. Failures travel as exceptions whose text is meant for the user.
 */
#include "app/design/figma_oauth_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/design/figma_oauth_loopback_capture.h"
#include "app/platform/app_settings.h"
#include "app/platform/id_token.h"
#include "app/platform/pkce_helper.h"
#include "app/platform/url_launcher.h"

#include <QHostAddress>
#include <QUrlQuery>

#include <exception>

namespace orvane {

namespace {

// Lifetime assumed when the token reply gives no positive one.
constexpr qint64 kFigmaDefaultExpirySeconds = 3600;

QUrl figmaHostSetting(const char *name, const char *fallback)
{
    return QUrl(AppSettings::value(QString::fromLatin1(name), QString::fromLatin1(fallback)).trimmed());
}

// Trailing slashes of the host's own path are cut so that the join has exactly one: "/base/" with
// "/mcp" gives "/base/mcp", and a bare "/" gives "/mcp".
QUrl figmaEndpoint(const QUrl &host, const QString &path)
{
    QUrl url = host;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

// A member that is not a string reads as empty, so callers treat a null or numeric client_id or
// access_token like a missing one.
QString figmaTrimmedText(const Json &object, const char *key)
{
    const Json &value = jsonMember(object, key);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
}

// An integer as it is, another number truncated, a text parsed after
// trimming; anything else 0.
qint64 figmaExpiresIn(const Json &value)
{
    // Integers also count as numbers in the JSON library, so they are tested first and keep their
    // exact value; 3599.9 is cut to 3599.
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return qint64(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

// Parsing runs with exceptions off, so broken text gives a discarded value instead of a throw.
// That, and valid JSON of another kind such as an array, becomes null, and callers need only test
// is_object().
Json figmaBody(const QByteArray &bytes)
{
    Json body = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    return body.is_object() ? body : Json();
}

} // namespace

FigmaOauthHosts FigmaOauthHosts::fromSettings()
{
    return {figmaHostSetting("figmaWebHost", "https://www.figma.com"),
            figmaHostSetting("figmaApiHost", "https://api.figma.com"),
            figmaHostSetting("figmaMcpHost", "https://mcp.figma.com")};
}

// Plain http is accepted only for a loopback host, since codes and tokens travel over these
// addresses. QHostAddress parses numeric addresses and resolves no names, which is why "localhost"
// is compared separately.
bool FigmaOauthHosts::isUsable() const
{
    for (const QUrl &host : {web, api, mcp}) {
        if (!host.isValid() || host.host().isEmpty())
            return false;
        const QString scheme = host.scheme().toLower();
        const bool loopback = QHostAddress(host.host()).isLoopback() || host.host() == QLatin1String("localhost");
        if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback))
            return false;
    }
    return true;
}

// 32 random bytes become 43 base64url characters without padding, the shortest verifier PKCE
// allows. The challenge comes first in the pair; swapping the two would send the secret half to
// the browser.
QPair<QString, QString> FigmaOauthHelper::createPkcePair()
{
    const QString verifier = QString::fromLatin1(base64UrlNoPadding(secureRandomBytes(32)));
    return {PkceHelper::codeChallengeS256(verifier), verifier};
}

QCoro::Task<HttpResponse> FigmaOauthHelper::_send(HttpRequest request, QString step, QString sentence)
{
    // The raw network error names hosts and exceptions the user cannot act
    // on; it goes to the log, and the user reads the step's sentence. The
    // error text holds no code, verifier or token: those travel in bodies.
    std::optional<QString> failure;
    try {
        QCoro::Task<HttpResponse> sending = HttpClient::send(request);
        const HttpResponse response = co_await std::move(sending);
        co_return response;
    } catch (const OrvaneError &error) {
        // A cancellation passes through unchanged, so callers can still tell it from a failed
        // step.
        if (error.message() == HttpClient::cancelledCode)
            throw;
        failure = error.text();
    }
    log(QStringLiteral("FigmaOauthHelper: ") + step + QStringLiteral(" failed \u2014 ") + *failure);
    throw OrvaneError(sentence);
}

// Registers a client for this sign-in and returns its id, with a secret if the server issued one.
// It asks for a public client, with no authentication at the token endpoint, so an empty secret is
// normal while an empty id is an error.
QCoro::Task<FigmaOauthHelper::RegisteredClient> FigmaOauthHelper::_registerClient(FigmaOauthHosts hosts)
{
    Json body = Json::object();
    body["client_name"] = clientName.toStdString();
    body["redirect_uris"] = Json::array({FigmaOAuthLoopbackHelper::redirectUri().toStdString()});
    body["grant_types"] = Json::array({"authorization_code", "refresh_token"});
    body["response_types"] = Json::array({"code"});
    body["token_endpoint_auth_method"] = "none";
    body["scope"] = scope.toStdString();
    HttpRequest request;
    request.method = "POST";
    request.url = figmaEndpoint(hosts.api, QStringLiteral("/v1/oauth/mcp/register"));
    request.header("Content-Type", "application/json");
    request.body = QByteArray::fromStdString(body.dump());
    QCoro::Task<HttpResponse> sending = _send(request, QStringLiteral("MCP register"), registerFailedMessage);
    const HttpResponse response = co_await std::move(sending);
    // _send returns replies with an error status like any other, so the status is judged here; the
    // log gets the number and not the body.
    if (!response.isSuccess()) {
        log(QStringLiteral("FigmaOauthHelper: MCP register ") + QString::number(response.status));
        if (response.status == 403)
            throw OrvaneError(QStringLiteral(
                "Figma only allows their catalog MCP clients right now. Orvane is waiting on Figma to approve it."));
        throw OrvaneError(registerFailedMessage);
    }
    const Json reply = figmaBody(response.body);
    if (!reply.is_object())
        throw OrvaneError(QStringLiteral("Figma client registration returned an invalid body."));
    RegisteredClient client{figmaTrimmedText(reply, "client_id"), figmaTrimmedText(reply, "client_secret")};
    if (client.clientId.isEmpty())
        throw OrvaneError(QStringLiteral("Figma client registration omitted client_id."));
    co_return client;
}

// Trades the code for tokens and builds the credential blob. The host settings are read and
// checked again, so the call does not depend on authorize() having done it. The verifier must
// belong to the challenge sent with the consent page, or the server refuses the code.
QCoro::Task<Json> FigmaOauthHelper::exchangeAuthorizationCode(QString clientId, QString clientSecret, QString code,
                                                              QString verifier)
{
    const FigmaOauthHosts hosts = FigmaOauthHosts::fromSettings();
    if (!hosts.isUsable())
        throw OrvaneError(notConfiguredMessage);
    QList<QPair<QString, QString>> fields{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("redirect_uri"), FigmaOAuthLoopbackHelper::redirectUri()},
        {QStringLiteral("code_verifier"), verifier},
        {QStringLiteral("client_id"), clientId},
    };
    // The secret is sent only if registration returned one; a public client has none to send.
    if (!clientSecret.isEmpty())
        fields.append({QStringLiteral("client_secret"), clientSecret});
    // Names the same MCP resource as the consent page did, so the token is requested for the
    // server the user agreed to.
    fields.append({QStringLiteral("resource"), figmaEndpoint(hosts.mcp, QStringLiteral("/mcp")).toString()});
    HttpRequest request;
    request.method = "POST";
    request.url = figmaEndpoint(hosts.api, QStringLiteral("/v1/oauth/token"));
    request.header("Content-Type", "application/x-www-form-urlencoded");
    request.body = PkceHelper::formEncode(fields);
    QCoro::Task<HttpResponse> sending = _send(request, QStringLiteral("token exchange"), exchangeFailedMessage);
    const HttpResponse response = co_await std::move(sending);
    if (!response.isSuccess())
        throw OrvaneError(exchangeFailedMessage);
    const Json reply = figmaBody(response.body);
    if (!reply.is_object())
        throw OrvaneError(QStringLiteral("Figma token exchange returned an invalid body."));
    const QString accessToken = figmaTrimmedText(reply, "access_token");
    if (accessToken.isEmpty())
        throw OrvaneError(QStringLiteral("Figma did not return an access token."));
    const QString refreshToken = figmaTrimmedText(reply, "refresh_token");
    // A missing, unreadable, zero or negative lifetime would make the token look expired at once,
    // so the default replaces it.
    qint64 expiresIn = figmaExpiresIn(jsonMember(reply, "expires_in"));
    if (expiresIn <= 0)
        expiresIn = kFigmaDefaultExpirySeconds;
    const Json &tokenType = jsonMember(reply, "token_type");
    const Json &grantedScope = jsonMember(reply, "scope");

    Json blob = Json::object();
    blob["access_token"] = accessToken.toStdString();
    blob["refresh_token"] = refreshToken.toStdString();
    blob["token_type"] = tokenType.is_string() ? tokenType.get<std::string>() : std::string("Bearer");
    // An absolute time in milliseconds: a lifetime of 3600 seconds adds 3,600,000 to the current
    // time.
    blob["expires_at"] = Clock::instance().nowMs() + expiresIn * 1000;
    blob["client_id"] = clientId.toStdString();
    blob["client_secret"] = clientSecret.toStdString();
    blob["redirect_uri"] = FigmaOAuthLoopbackHelper::redirectUri().toStdString();
    // When the reply does not name the granted scope, the requested one is recorded.
    blob["scope"] = grantedScope.is_string() ? grantedScope.get<std::string>() : scope.toStdString();
    blob["user"] = Json{{"email", "Figma"}};
    // Repeats the tokens in a nested object. Here refresh_token is absent when there is none,
    // while the top-level member is then an empty string.
    Json tokens = Json::object();
    if (!refreshToken.isEmpty())
        tokens["refresh_token"] = refreshToken.toStdString();
    tokens["access_token"] = accessToken.toStdString();
    blob["tokens"] = tokens;
    const Json result = blob;
    co_return result;
}

QCoro::Task<std::optional<Json>> FigmaOauthHelper::authorize()
{
    // An installation without Figma's addresses fails before it takes the
    // port or opens the browser.
    const FigmaOauthHosts hosts = FigmaOauthHosts::fromSettings();
    if (!hosts.isUsable())
        throw OrvaneError(notConfiguredMessage);
    // The state goes both to the listener and into the consent page's address; the listener
    // accepts a code only if the redirect brings the same value back.
    const QString state = PkceHelper::randomUuid(true);
    const QPair<QString, QString> pkce = createPkcePair();
    QCoro::Task<std::shared_ptr<FigmaOAuthLoopbackCapture>> starting = FigmaOAuthLoopbackHelper::start(state);
    const std::shared_ptr<FigmaOAuthLoopbackCapture> capture = co_await std::move(starting);
    std::optional<Json> blob;
    std::exception_ptr failure;
    // From here the port is taken, so whatever is thrown by registration, browser launch, wait or
    // exchange has to be caught before the listener can be closed.
    try {
        QCoro::Task<RegisteredClient> registering = _registerClient(hosts);
        const RegisteredClient client = co_await std::move(registering);
        QUrl page = figmaEndpoint(hosts.web, QStringLiteral("/oauth/mcp"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("client_id"), client.clientId);
        query.addQueryItem(QStringLiteral("redirect_uri"), capture->redirectUri());
        query.addQueryItem(QStringLiteral("scope"), scope);
        query.addQueryItem(QStringLiteral("state"), state);
        query.addQueryItem(QStringLiteral("code_challenge"), pkce.first);
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        query.addQueryItem(QStringLiteral("resource"), figmaEndpoint(hosts.mcp, QStringLiteral("/mcp")).toString());
        page.setQuery(query);
        if (!UrlLauncher::launchExternal(page))
            throw OrvaneError(QStringLiteral("Could not open Figma in your browser."));
        QCoro::Task<std::optional<QString>> waiting = capture->waitForCode();
        const std::optional<QString> code = co_await std::move(waiting);
        // No code means the user cancelled, the wait timed out or the redirect was unusable. The
        // blob then stays empty and the caller gets none instead of an exception.
        if (code && !code->isEmpty()) {
            QCoro::Task<Json> exchanging =
                exchangeAuthorizationCode(client.clientId, client.clientSecret, *code, pkce.second);
            blob = co_await std::move(exchanging);
        }
    } catch (...) {
        // The exception is kept and rethrown later, so that success and failure share the one
        // close() below.
        failure = std::current_exception();
    }
    // The port is free again before the caller hears anything.
    capture->close();
    if (failure)
        std::rethrow_exception(failure);
    const std::optional<Json> result = blob;
    co_return result;
}

QCoro::Task<std::optional<Json>> FigmaOauthSignIn::authorize()
{
    QCoro::Task<std::optional<Json>> signingIn = FigmaOauthHelper::authorize();
    const std::optional<Json> blob = co_await std::move(signingIn);
    co_return blob;
}

} // namespace orvane
