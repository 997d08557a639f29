#include "app/platform/backend/hosted/hosted_auth_client.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/platform/secure_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrlQuery>

namespace orvane {

namespace {

// The service's error codes, as "CODE" or "CODE : detail".
QString serviceErrorCode(const QJsonObject &reply)
{
    const QString message = reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    const qsizetype separator = message.indexOf(QLatin1Char(':'));
    return (separator < 0 ? message : message.left(separator)).trimmed();
}

AuthClientError authErrorFor(const QString &serviceCode)
{
    if (serviceCode == QLatin1String("USER_DISABLED"))
        return AuthClientError(QStringLiteral("auth/user-disabled"), QStringLiteral("This account has been disabled."));
    if (serviceCode == QLatin1String("INVALID_IDP_RESPONSE"))
        return AuthClientError(QStringLiteral("auth/invalid-credential"), QString());
    if (serviceCode == QLatin1String("OPERATION_NOT_ALLOWED"))
        return AuthClientError(QStringLiteral("auth/operation-not-allowed"),
                               QStringLiteral("Google sign-in is not enabled for this back end."));
    if (serviceCode.isEmpty())
        return AuthClientError(QStringLiteral("auth/internal-error"), QString());
    return AuthClientError(QStringLiteral("auth/") + serviceCode.toLower().replace(QLatin1Char('_'), QLatin1Char('-')),
                           QString());
}

// Codes after which the session cannot go on.
bool endsSession(const QString &code)
{
    static const QStringList codes{QStringLiteral("auth/token-expired"), QStringLiteral("auth/invalid-refresh-token"),
                                   QStringLiteral("auth/user-not-found"), QStringLiteral("auth/user-disabled"),
                                   QStringLiteral("auth/invalid-id-token")};
    return codes.contains(code);
}

AuthClientError internalError() { return AuthClientError(QStringLiteral("auth/internal-error"), QString()); }

AuthClientError disabledError() { return authErrorFor(QStringLiteral("USER_DISABLED")); }

bool isDisabledError(const AuthClientError &error) { return error.code() == QLatin1String("auth/user-disabled"); }

QUrl withPath(QUrl base, const QString &path)
{
    base.setPath(base.path() + path);
    return base;
}

std::optional<QDateTime> dateFromMs(const QJsonValue &value)
{
    bool ok = false;
    const qint64 ms = value.toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

HostedAuthClient::HostedAuthClient(HostedBackendSettings settings, QString stateFile,
                                   std::shared_ptr<SecureStore> secrets)
    : m_settings(std::move(settings)),
      m_stateFile(stateFile.isEmpty() ? defaultStateFile() : std::move(stateFile)),
      m_secrets(secrets ? std::move(secrets) : SecureStore::shared())
{
    load();
}

QString HostedAuthClient::defaultStateFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/hosted_auth.json");
}

QString HostedAuthClient::refreshTokenKey() const
{
    return QStringLiteral("hostedAuthRefreshToken.") + m_settings.projectId;
}

void HostedAuthClient::load()
{
    QFile file(m_stateFile);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        log(QStringLiteral("HostedAuthClient: unreadable account file ignored"));
        return;
    }
    // A file of another project says nothing about this one.
    if (doc.object().value(QStringLiteral("projectId")).toString() != m_settings.projectId)
        return;
    m_user = AuthUser::fromJson(doc.object().value(QStringLiteral("user")).toObject());
}

void HostedAuthClient::save() const
{
    QJsonObject root{{QStringLiteral("projectId"), m_settings.projectId}};
    if (m_user)
        root.insert(QStringLiteral("user"), m_user->toJson());
    QDir().mkpath(QFileInfo(m_stateFile).absolutePath());
    QSaveFile file(m_stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        log(QStringLiteral("HostedAuthClient: could not write the account file"));
        return;
    }
    // Private before any byte is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit())
        log(QStringLiteral("HostedAuthClient: could not write the account file"));
    QFile::setPermissions(m_stateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QCoro::Task<QJsonObject> HostedAuthClient::post(QUrl url, QByteArray contentType, QByteArray body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.timeoutMs = requestTimeoutMs;
    request.header("Content-Type", contentType);
    request.header("X-Goog-Api-Key", m_settings.apiKey.toUtf8());
    request.body = std::move(body);
    const HttpResponse response = co_await HttpClient::send(std::move(request));
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (!doc.isObject()) {
        log(QStringLiteral("HostedAuthClient: the service answered %1 without JSON").arg(response.status));
        throw internalError();
    }
    if (!response.isSuccess() || doc.object().contains(QStringLiteral("error"))) {
        const QString code = serviceErrorCode(doc.object());
        log(QStringLiteral("HostedAuthClient: the service refused (%1 %2)")
                .arg(response.status)
                .arg(code.isEmpty() ? QStringLiteral("no code") : code));
        throw authErrorFor(code);
    }
    co_return doc.object();
}

QCoro::Task<QJsonObject> HostedAuthClient::postAccounts(QString method, QJsonObject body)
{
    QJsonObject reply = co_await post(withPath(m_settings.identityToolkitBaseUrl, QStringLiteral("/v1/accounts:") + method),
                                      "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_return reply;
}

void HostedAuthClient::applyAccount(const QJsonObject &account)
{
    AuthUser user = m_user.value_or(AuthUser{});
    user.uid = account.value(QStringLiteral("localId")).toString();
    for (auto [key, target] : {std::pair{QStringLiteral("displayName"), &user.displayName},
                               std::pair{QStringLiteral("email"), &user.email},
                               std::pair{QStringLiteral("photoUrl"), &user.photoUrl},
                               std::pair{QStringLiteral("phoneNumber"), &user.phoneNumber}}) {
        if (account.contains(key))
            *target = account.value(key).toString();
    }
    if (account.contains(QStringLiteral("emailVerified")))
        user.emailVerified = account.value(QStringLiteral("emailVerified")).toBool();
    if (account.contains(QStringLiteral("providerId")))
        user.providerId = account.value(QStringLiteral("providerId")).toString();
    if (account.contains(QStringLiteral("providerUserInfo"))) {
        user.providerIds.clear();
        for (const QJsonValue &info : account.value(QStringLiteral("providerUserInfo")).toArray())
            user.providerIds.append(info.toObject().value(QStringLiteral("providerId")).toString());
        if (user.providerId.isEmpty() && !user.providerIds.isEmpty())
            user.providerId = user.providerIds.first();
    } else if (user.providerIds.isEmpty() && !user.providerId.isEmpty()) {
        user.providerIds = {user.providerId};
    }
    if (auto created = dateFromMs(account.value(QStringLiteral("createdAt"))))
        user.creationTime = created;
    if (auto lastLogin = dateFromMs(account.value(QStringLiteral("lastLoginAt"))))
        user.lastSignInTime = lastLogin;
    m_user = user;
}

QCoro::Task<AuthUser> HostedAuthClient::signInWithCredential(GoogleAuthCredential credential)
{
    QUrlQuery postBody;
    if (!credential.idToken.trimmed().isEmpty())
        postBody.addQueryItem(QStringLiteral("id_token"), credential.idToken.trimmed());
    else if (!credential.accessToken.trimmed().isEmpty())
        postBody.addQueryItem(QStringLiteral("access_token"), credential.accessToken.trimmed());
    else
        throw AuthClientError(QStringLiteral("auth/invalid-credential"), QString());
    postBody.addQueryItem(QStringLiteral("providerId"), QLatin1String(kGoogleAuthProviderId));
    const QJsonObject request{{QStringLiteral("postBody"), postBody.toString(QUrl::FullyEncoded)},
                              {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                              {QStringLiteral("returnSecureToken"), true}};
    const std::weak_ptr<bool> alive = m_alive;
    const QJsonObject reply = co_await postAccounts(QStringLiteral("signInWithIdp"), request);
    if (alive.expired())
        throw OrvaneError(QStringLiteral("The authentication client was closed."));
    if (reply.value(QStringLiteral("needConfirmation")).toBool()) {
        throw AuthClientError(QStringLiteral("auth/account-exists-with-different-credential"),
                              QStringLiteral("An account already exists with this e-mail address and another "
                                             "sign-in method."));
    }
    const QString uid = reply.value(QStringLiteral("localId")).toString();
    const QString idToken = reply.value(QStringLiteral("idToken")).toString();
    const QString refreshToken = reply.value(QStringLiteral("refreshToken")).toString();
    bool lifetimeOk = false;
    const qint64 lifetimeS = reply.value(QStringLiteral("expiresIn")).toString().toLongLong(&lifetimeOk);
    if (uid.isEmpty() || idToken.isEmpty() || refreshToken.isEmpty() || !lifetimeOk)
        throw internalError();

    co_await m_secrets->write(refreshTokenKey(), refreshToken);
    if (alive.expired())
        throw OrvaneError(QStringLiteral("The authentication client was closed."));
    // Another account's fields must not leak into this one.
    if (m_user && m_user->uid != uid)
        m_user.reset();
    applyAccount(reply);
    if (m_user->providerId.isEmpty())
        m_user->providerId = QLatin1String(kGoogleAuthProviderId);
    if (m_user->providerIds.isEmpty())
        m_user->providerIds = {m_user->providerId};
    if (!m_user->lastSignInTime)
        m_user->lastSignInTime = Clock::instance().now();
    m_idToken = idToken;
    m_idTokenEndsAtMs = Clock::instance().nowMs() + lifetimeS * 1000;
    save();
    m_changes.add(m_user);
    // A copy: QCoro moves from any other lvalue that is co_returned.
    co_return AuthUser(*m_user);
}

QCoro::Task<QString> HostedAuthClient::getIdToken(bool forceRefresh)
{
    if (!m_user)
        throw OrvaneError(QStringLiteral("no-current-user"));
    if (!forceRefresh && !m_idToken.isEmpty() && Clock::instance().nowMs() < m_idTokenEndsAtMs - renewBeforeEndMs)
        co_return QString(m_idToken);
    // Concurrent callers share one renewal.
    QString token = co_await m_renewal.run([this] { return renew(); });
    co_return token;
}

QCoro::Task<QString> HostedAuthClient::renew()
{
    const std::weak_ptr<bool> alive = m_alive;
    const std::optional<QString> refreshToken = co_await m_secrets->read(refreshTokenKey());
    if (alive.expired())
        throw OrvaneError(QStringLiteral("The authentication client was closed."));
    if (!refreshToken || refreshToken->isEmpty()) {
        // The secret store lost it (no keychain across a restart): the
        // session cannot be renewed.
        co_await forgetSession();
        throw OrvaneError(QStringLiteral("no-current-user"));
    }
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), *refreshToken);
    QJsonObject reply;
    std::optional<AuthClientError> refused;
    try {
        reply = co_await post(withPath(m_settings.secureTokenBaseUrl, QStringLiteral("/v1/token")),
                              "application/x-www-form-urlencoded", form.toString(QUrl::FullyEncoded).toUtf8());
    } catch (const AuthClientError &error) {
        if (alive.expired() || !endsSession(error.code()))
            throw;
        refused = error;
    }
    if (refused) {
        co_await forgetSession();
        throw *refused;
    }
    if (alive.expired())
        throw OrvaneError(QStringLiteral("The authentication client was closed."));
    const QString idToken = reply.value(QStringLiteral("id_token")).toString();
    const QString newRefreshToken = reply.value(QStringLiteral("refresh_token")).toString();
    bool lifetimeOk = false;
    const qint64 lifetimeS = reply.value(QStringLiteral("expires_in")).toString().toLongLong(&lifetimeOk);
    if (idToken.isEmpty() || !lifetimeOk || !m_user)
        throw internalError();
    if (!newRefreshToken.isEmpty() && newRefreshToken != *refreshToken)
        co_await m_secrets->write(refreshTokenKey(), newRefreshToken);
    if (alive.expired())
        throw OrvaneError(QStringLiteral("The authentication client was closed."));
    m_idToken = idToken;
    m_idTokenEndsAtMs = Clock::instance().nowMs() + lifetimeS * 1000;
    co_return QString(m_idToken);
}

QCoro::Task<void> HostedAuthClient::forgetSession()
{
    const bool wasSignedIn = m_user.has_value();
    m_user.reset();
    m_idToken.clear();
    m_idTokenEndsAtMs = 0;
    save();
    const std::weak_ptr<bool> alive = m_alive;
    try {
        co_await m_secrets->remove(refreshTokenKey());
    } catch (...) {
        log(QStringLiteral("HostedAuthClient: could not remove the refresh token: ") +
            errorText(std::current_exception()));
    }
    if (wasSignedIn && !alive.expired())
        m_changes.add(std::nullopt);
}

QCoro::Task<void> HostedAuthClient::signOut()
{
    // Nothing is revoked at the service: the tokens are simply forgotten.
    co_await forgetSession();
}

Subscription HostedAuthClient::authStateChanges(StateListener listener)
{
    return m_changes.subscribe(std::move(listener));
}

QCoro::Task<void> HostedAuthClient::reload()
{
    if (!m_user)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    QJsonObject reply;
    std::optional<AuthClientError> refused;
    try {
        const QString token = co_await getIdToken(false);
        QJsonObject lookup;
        lookup.insert(QStringLiteral("idToken"), token);
        reply = co_await postAccounts(QStringLiteral("lookup"), std::move(lookup));
    } catch (const AuthClientError &error) {
        if (alive.expired() || !endsSession(error.code()))
            throw;
        refused = error;
    }
    if (refused) {
        // A renewal that failed has already signed out.
        co_await forgetSession();
        // An account that is gone leaves nobody signed in; a disabled one
        // says so.
        if (isDisabledError(*refused))
            throw *refused;
        co_return;
    }
    if (alive.expired())
        co_return;
    const QJsonArray users = reply.value(QStringLiteral("users")).toArray();
    if (users.isEmpty()) {
        co_await forgetSession();
        co_return;
    }
    const QJsonObject account = users.first().toObject();
    if (account.value(QStringLiteral("localId")).toString() != m_user->uid)
        throw internalError();
    if (account.value(QStringLiteral("disabled")).toBool()) {
        co_await forgetSession();
        throw disabledError();
    }
    applyAccount(account);
    save();
}

QCoro::Task<void> HostedAuthClient::updateDisplayName(QString displayName)
{
    if (!m_user)
        throw AuthClientError(QStringLiteral("no-current-user"), QStringLiteral("You are not signed in."));
    const std::weak_ptr<bool> alive = m_alive;
    const QString token = co_await getIdToken(false);
    // Built before the call: g++ 12 cannot keep a braced list alive across
    // the suspension.
    QJsonObject update;
    update.insert(QStringLiteral("idToken"), token);
    update.insert(QStringLiteral("displayName"), displayName);
    update.insert(QStringLiteral("returnSecureToken"), false);
    const QJsonObject reply = co_await postAccounts(QStringLiteral("update"), std::move(update));
    if (alive.expired() || !m_user)
        co_return;
    m_user->displayName = reply.contains(QStringLiteral("displayName"))
                              ? reply.value(QStringLiteral("displayName")).toString()
                              : displayName;
    save();
}

} // namespace orvane
