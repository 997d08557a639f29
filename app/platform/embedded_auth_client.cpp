/*
 * Signs users in from a Google ID token and keeps the accounts, the current user and a locally
 * minted bearer token. signInWithCredential() gets a key set, has the token verified, merges the
 * claims into the stored account and hands over to signInLocally(), which makes it current, saves
 * and notifies. m_accounts and m_user reach the disk through save(), while the token lives only in
 * memory. The methods that change the signed-in user update the members first, then save, then
 * broadcast, so a listener that reads currentUser() meets the new state.
 */
#include "app/platform/embedded_auth_client.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/platform/embedded_identity_provider.h"
#include "app/platform/id_token.h"
#include "app/platform/oauth_provider_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvane {

EmbeddedAuthClient::EmbeddedAuthClient(QString stateFile)
    : m_stateFile(stateFile.isEmpty() ? defaultStateFile() : std::move(stateFile))
{
    // Restoring sends nothing through m_changes, so a subscriber learns of a restored user from
    // currentUser().
    load();
}

QString EmbeddedAuthClient::defaultStateFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/embedded_auth.json");
}

// A missing or unreadable file leaves the client signed out with no accounts. No token is restored
// either, so the first getIdToken() after a restart mints one.
void EmbeddedAuthClient::load()
{
    QFile file(m_stateFile);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        log(QStringLiteral("EmbeddedAuthClient: unreadable account file ignored"));
        return;
    }
    const QJsonObject accounts = doc.object().value(QStringLiteral("accounts")).toObject();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        // An entry that does not parse is skipped without losing the others. The key is the uid
        // inside the record, not the JSON key it was stored under.
        if (auto user = AuthUser::fromJson(it.value().toObject()))
            m_accounts.insert(user->uid, *user);
    }
    const QString current = doc.object().value(QStringLiteral("currentUid")).toString();
    // A current uid without an account record leaves nobody signed in.
    if (m_accounts.contains(current))
        m_user = m_accounts.value(current);
}

// Failures are logged and not thrown, so the change stays in force in memory and is lost at the
// next start unless a later save succeeds.
void EmbeddedAuthClient::save() const
{
    QJsonObject accounts;
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it)
        accounts.insert(it.key(), it.value().toJson());
    const QJsonObject root{{QStringLiteral("accounts"), accounts},
                           {QStringLiteral("currentUid"), m_user ? m_user->uid : QString()}};
    QDir().mkpath(QFileInfo(m_stateFile).absolutePath());
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves
    // the previous account file whole.
    QSaveFile file(m_stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        log(QStringLiteral("EmbeddedAuthClient: could not write the account file"));
        return;
    }
    // Private before any byte is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit())
        log(QStringLiteral("EmbeddedAuthClient: could not write the account file"));
    QFile::setPermissions(m_stateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Overwrites the only token kept, so verifyIdToken() refuses the former one from here on, even if
// its hour had not run out. Minted at 1,000,000 ms, a token expires at 4,600,000 ms.
void EmbeddedAuthClient::mintToken()
{
    m_token = QString::fromLatin1(base64UrlNoPadding(secureRandomBytes(32)));
    m_tokenExpiresAtMs = Clock::instance().nowMs() + tokenLifetimeMs;
}

QCoro::Task<QString> EmbeddedAuthClient::getIdToken(bool forceRefresh)
{
    if (!m_user)
        throw OrvaneError(QStringLiteral("no-current-user"));
    // The cached token is handed out again until its expiry. The comparison matches the one in
    // verifyIdToken(), so a token is not returned at a moment when it would be refused.
    if (forceRefresh || m_token.isEmpty() || Clock::instance().nowMs() >= m_tokenExpiresAtMs)
        mintToken();
    // A copy: QCoro's promise moves from a non-const lvalue it is given,
    // which would empty the member.
    co_return QString(m_token);
}

// The account record stays in m_accounts, so a later sign-in with the same uid finds its creation
// time and display name again. A second call still writes the file but notifies nobody.
QCoro::Task<void> EmbeddedAuthClient::signOut()
{
    const bool wasSignedIn = m_user.has_value();
    m_user.reset();
    m_token.clear();
    m_tokenExpiresAtMs = 0;
    save();
    if (wasSignedIn)
        m_changes.add(std::nullopt);
    co_return;
}

Subscription EmbeddedAuthClient::authStateChanges(StateListener listener)
{
    return m_changes.subscribe(std::move(listener));
}

// A status other than 200 and a body that is not a JSON object give the same error code as a bad
// token.
QCoro::Task<QJsonObject> EmbeddedAuthClient::fetchKeySet(QUrl address)
{
    HttpRequest request;
    request.url = address;
    request.timeoutMs = 20000;
    const HttpResponse response = co_await HttpClient::send(request);
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (response.status != 200 || !doc.isObject())
        throw AuthClientError(QStringLiteral("invalid-credential"), QString());
    co_return doc.object();
}

// The credential is taken by value because the coroutine may suspend while fetching keys, and a
// reference could outlive its target. Account state is read only after that wait.
QCoro::Task<AuthUser> EmbeddedAuthClient::signInWithCredential(GoogleAuthCredential credential)
{
    if (credential.idToken.trimmed().isEmpty())
        throw AuthClientError(QStringLiteral("invalid-credential"), QString());
    const OAuthProviderSettings provider = OAuthProviderSettings::current();
    QJsonObject keySet;
    if (provider.embedded)
        keySet = EmbeddedIdentityProvider::instance().publicKeySet();
    else
        keySet = co_await fetchKeySet(provider.keySetEndpoint);
    IdTokenClaims claims;
    try {
        // The clock gives milliseconds and the verifier is passed seconds, hence the division.
        claims = IdTokenVerifier::verify(credential.idToken, keySet,
                                         {provider.issuers, provider.clientId, Clock::instance().nowMs() / 1000});
    } catch (const OrvaneError &error) {
        log(QStringLiteral("EmbeddedAuthClient: credential refused (") + QString::fromUtf8(error.what()) +
            QLatin1Char(')'));
        throw AuthClientError(QStringLiteral("invalid-credential"), QString());
    }
    // The prefix keeps the two sources of uids apart: subject 123 from a configured provider
    // becomes google-123, while the embedded provider's subject is used as it is.
    const QString uid = provider.embedded ? claims.subject : QStringLiteral("google-") + claims.subject;
    AuthUser user = m_accounts.value(uid);
    const QDateTime now = Clock::instance().now();
    // value() returns a default AuthUser for an unknown uid, so an empty uid marks a first
    // sign-in.
    if (user.uid.isEmpty()) {
        user.uid = uid;
        user.creationTime = now;
        user.displayName = claims.name;
    }
    // A stored name wins over the claim, so one set through updateDisplayName() survives the next
    // sign-in. Email and its verified flag follow the claims each time.
    if (user.displayName.isEmpty())
        user.displayName = claims.name;
    user.email = claims.email;
    user.emailVerified = claims.emailVerified;
    if (!claims.picture.isEmpty())
        user.photoUrl = claims.picture;
    user.providerId = QLatin1String(kGoogleAuthProviderId);
    user.providerIds = {QLatin1String(kGoogleAuthProviderId)};
    user.lastSignInTime = now;
    // Must come before signInLocally(), which does not replace an existing record and would save
    // the old one for a returning user.
    m_accounts.insert(uid, user);
    signInLocally(user);
    co_return user;
}

QCoro::Task<void> EmbeddedAuthClient::reload()
{
    if (m_user && !m_accounts.contains(m_user->uid) && !m_user->isAnonymous) {
        m_user.reset();
        save();
        m_changes.add(std::nullopt);
    }
    co_return;
}

QCoro::Task<void> EmbeddedAuthClient::updateDisplayName(QString displayName)
{
    if (!m_user)
        throw AuthClientError(QStringLiteral("no-current-user"), QStringLiteral("You are not signed in."));
    // The name lives in two copies. save() writes records from m_accounts alone, so changing only
    // m_user would lose the name at restart. The contains() check keeps operator[] from creating a
    // blank account.
    m_user->displayName = displayName;
    if (m_accounts.contains(m_user->uid))
        m_accounts[m_user->uid].displayName = displayName;
    save();
    co_return;
}

void EmbeddedAuthClient::signInLocally(const AuthUser &user)
{
    m_user = user;
    if (!m_accounts.contains(user.uid))
        m_accounts.insert(user.uid, user);
    // A token minted for the previous user must not pass as the new user's, since verifyIdToken()
    // answers with whoever is current.
    m_token.clear();
    m_tokenExpiresAtMs = 0;
    save();
    m_changes.add(m_user);
}

std::optional<QString> EmbeddedAuthClient::verifyIdToken(const QString &token) const
{
    // The empty check keeps an empty argument from matching a cleared m_token.
    if (!m_user || token.isEmpty() || token != m_token || Clock::instance().nowMs() >= m_tokenExpiresAtMs)
        return std::nullopt;
    return m_user->uid;
}

} // namespace orvane
