/*
 * Plays a small OAuth server on loopback that vouches for the operating system's user. start()
 * opens the listener and handle() routes its requests: authorize() stores a code challenge under a
 * fresh random code and redirects with that code, then exchange() takes the code, checks the
 * verifier against the challenge and returns a signed ID token. Pending codes and the listener end
 * with stop(), but the signing key stays, so a token issued just before can still be checked
 * against publicKeySet().
 */
#include "app/platform/embedded_identity_provider.h"

#include "app/core/clock.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace orvane {

namespace {

// Holds the account set by setLocalAccountForTest(). While it has a value, localAccount() returns
// it and does not ask the system.
std::optional<EmbeddedIdentityProvider::LocalAccount> &localAccountOverride()
{
    static std::optional<EmbeddedIdentityProvider::LocalAccount> account;
    return account;
}

// The length counts random bytes, not characters: 32 bytes become 43 base64url characters.
QString randomToken(int bytes)
{
    return QString::fromLatin1(base64UrlNoPadding(secureRandomBytes(bytes)));
}

void sendJsonError(LoopbackResponder &responder, const QString &error, const QString &description)
{
    const QJsonObject body{{QStringLiteral("error"), error}, {QStringLiteral("error_description"), description}};
    responder.send(400, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace

EmbeddedIdentityProvider &EmbeddedIdentityProvider::instance()
{
    static EmbeddedIdentityProvider provider;
    return provider;
}

// The key is made on first use and kept for the life of the process. Replacing it would make ID
// tokens signed earlier fail against the key set handed out afterwards.
RsaSigningKey &EmbeddedIdentityProvider::signingKey()
{
    if (!m_key)
        m_key = std::make_unique<RsaSigningKey>();
    return *m_key;
}

QJsonObject EmbeddedIdentityProvider::publicKeySet() { return signingKey().publicKeySet(); }

// Calling this while running restarts the provider: pending codes are dropped and the port may
// change, so endpoints must be read again after each start.
bool EmbeddedIdentityProvider::start()
{
    stop();
    // Makes the key up front, so no request has to wait for its generation.
    signingKey();
    m_server = std::make_unique<LoopbackHttpServer>();
    // Capturing this is sound because the provider is a process-wide static that owns the server.
    m_server->setHandler([this](const LoopbackHttpRequest &request, LoopbackResponder responder) {
        handle(request, std::move(responder));
    });
    if (!m_server->listen(0)) {
        // Dropping the server makes the endpoint getters return empty addresses instead of ones
        // with no listener behind them.
        m_server.reset();
        return false;
    }
    return true;
}

// May be called when nothing runs. Codes that were not exchanged are forgotten, so they cannot be
// redeemed after a restart.
void EmbeddedIdentityProvider::stop()
{
    if (m_server)
        m_server->close();
    m_server.reset();
    m_codes.clear();
}

bool EmbeddedIdentityProvider::isRunning() const { return m_server && m_server->isListening(); }

static QUrl embeddedEndpoint(quint16 port, const char *path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)));
}

// The port is known only from the live listener, so this and the two getters below are empty
// before a successful start() and after stop().
QUrl EmbeddedIdentityProvider::authorizationEndpoint() const
{
    return m_server ? embeddedEndpoint(m_server->port(), "/authorize") : QUrl();
}

QUrl EmbeddedIdentityProvider::tokenEndpoint() const
{
    return m_server ? embeddedEndpoint(m_server->port(), "/token") : QUrl();
}

QUrl EmbeddedIdentityProvider::keySetEndpoint() const
{
    return m_server ? embeddedEndpoint(m_server->port(), "/keys") : QUrl();
}

EmbeddedIdentityProvider::LocalAccount EmbeddedIdentityProvider::localAccount()
{
    if (localAccountOverride())
        return *localAccountOverride();
    QString login;
    QString fullName;
    // getpwuid() returns storage that later calls may overwrite, so the fields are copied into
    // strings at once.
    if (const passwd *entry = getpwuid(getuid())) {
        login = QString::fromLocal8Bit(entry->pw_name);
        // The GECOS field: full name, then comma-separated extras.
        fullName = QString::fromLocal8Bit(entry->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
    }
    if (login.isEmpty())
        login = qEnvironmentVariable("USER", QStringLiteral("user"));
    QString host = QSysInfo::machineHostName().toLower();
    host.remove(QRegularExpression(QStringLiteral("[^a-z0-9.-]")));
    if (host.isEmpty())
        host = QStringLiteral("local");
    LocalAccount account;
    account.displayName = fullName.isEmpty() ? login : fullName;
    account.email = login.toLower() + QLatin1Char('@') + host + QStringLiteral(".localhost");
    // The id is built from the email alone, as local- plus the first 24 of 64 hex digits. A new
    // full name keeps it, while a new login or host name changes it. EmbeddedAuthClient keys its
    // accounts by this value, so another derivation would turn existing users into new ones.
    account.uid = QStringLiteral("local-") +
                  QString::fromLatin1(
                      QCryptographicHash::hash(account.email.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    return account;
}

void EmbeddedIdentityProvider::setLocalAccountForTest(std::optional<LocalAccount> account)
{
    localAccountOverride() = std::move(account);
}

// Each path through here and the two handlers sends exactly one reply. The method counts as well
// as the path, so a GET of /token is answered with 404.
void EmbeddedIdentityProvider::handle(const LoopbackHttpRequest &request, LoopbackResponder responder)
{
    if (request.malformed) {
        responder.send(400, "text/plain", "Bad Request");
        return;
    }
    if (request.method == "GET" && request.path == QLatin1String("/authorize")) {
        authorize(request, responder);
    } else if (request.method == "POST" && request.path == QLatin1String("/token")) {
        exchange(request, responder);
    } else if (request.method == "GET" && request.path == QLatin1String("/keys")) {
        responder.send(200, "application/json", QJsonDocument(publicKeySet()).toJson(QJsonDocument::Compact));
    } else {
        responder.send(404, "text/plain", "Not Found");
    }
}

// Approves at once, without asking the user. A request that fails a check gets a plain 400 and no
// redirect, since the redirect address may be the very part that failed.
void EmbeddedIdentityProvider::authorize(const LoopbackHttpRequest &request, LoopbackResponder &responder)
{
    const QUrlQuery &query = request.query;
    const QString redirectUri = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QUrl redirect(redirectUri);
    // Only the loopback listener of this machine may receive a code.
    if (query.queryItemValue(QStringLiteral("client_id")) != QLatin1String(clientId) ||
        redirect.scheme() != QLatin1String("http") || redirect.host() != QLatin1String("127.0.0.1") ||
        query.queryItemValue(QStringLiteral("response_type")) != QLatin1String("code") ||
        query.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256") ||
        query.queryItemValue(QStringLiteral("code_challenge")).isEmpty()) {
        responder.send(400, "text/plain", "Bad Request");
        return;
    }
    const QString code = randomToken(32);
    // The redirect address is stored as the decoded text, because exchange() compares it as a
    // string. A code made at 5,000 ms is refused from 65,000 ms on.
    m_codes.insert(code, PendingCode{query.queryItemValue(QStringLiteral("code_challenge")), redirectUri,
                                     QLatin1String(clientId), Clock::instance().nowMs() + codeLifetimeMs});
    QUrl target(redirect);
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("code"), code);
    back.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    // Replaces whatever query the redirect address carried. The state goes back unchanged so that
    // the client can match the answer to its request.
    target.setQuery(back);
    responder.send(302, "text/plain", QByteArray(), {{"Location", target.toEncoded()}});
}

// Proves that the caller is the one who started the flow: only it knows the verifier whose hash
// was sent to authorize(). Every refusal gives the same invalid_grant answer, whichever check
// failed.
void EmbeddedIdentityProvider::exchange(const LoopbackHttpRequest &request, LoopbackResponder &responder)
{
    // Form encoding writes a space as a plus, which QUrlQuery does not decode. The swap must
    // precede decoding, while a real plus is still written as %2B.
    const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // Single use: whatever follows, this code is spent.
    const auto pending = m_codes.take(code);
    const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
    // The S256 method: SHA-256 of the verifier in unpadded base64url, the form in which the
    // challenge arrived.
    const QByteArray challenge =
        base64UrlNoPadding(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
    // For an unknown or already used code take() gives a default PendingCode. Its empty challenge
    // shows this, since authorize() does not store an empty one.
    if (code.isEmpty() || pending.challenge.isEmpty() || Clock::instance().nowMs() >= pending.expiresAtMs ||
        form.queryItemValue(QStringLiteral("grant_type")) != QLatin1String("authorization_code") ||
        form.queryItemValue(QStringLiteral("client_id")) != pending.clientId ||
        form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) != pending.redirectUri ||
        verifier.isEmpty() || QString::fromLatin1(challenge) != pending.challenge) {
        sendJsonError(responder, QStringLiteral("invalid_grant"), QStringLiteral("The code is invalid or expired."));
        return;
    }
    const LocalAccount account = localAccount();
    // Token times are in seconds: a clock at 10,500 ms gives iat 10 and exp 3610.
    const qint64 now = Clock::instance().nowMs() / 1000;
    const QJsonObject claims{{QStringLiteral("iss"), QLatin1String(issuer)},
                             {QStringLiteral("aud"), QLatin1String(clientId)},
                             {QStringLiteral("sub"), account.uid},
                             {QStringLiteral("email"), account.email},
                             {QStringLiteral("email_verified"), true},
                             {QStringLiteral("name"), account.displayName},
                             {QStringLiteral("iat"), double(now)},
                             {QStringLiteral("exp"), double(now + tokenLifetimeSeconds)}};
    // The access token is not stored, and no path in handle() accepts one. The ID token is what
    // carries the identity.
    const QJsonObject reply{{QStringLiteral("access_token"), randomToken(32)},
                            {QStringLiteral("id_token"), signingKey().sign(claims)},
                            {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                            {QStringLiteral("expires_in"), double(tokenLifetimeSeconds)}};
    responder.send(200, "application/json", QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

} // namespace orvane
