#pragma once

#include "app/core/async.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/hosted/hosted_backend_settings.h"

#include <QJsonObject>

#include <memory>

namespace orvane {

class SecureStore;

// The hosted authentication service over its REST calls (JSON through
// HttpClient, the project's key in the header X-Goog-Api-Key, never in an
// address). A Google credential signs in; the ID token lives in memory and
// is renewed from the refresh token five minutes before it ends, or when
// asked. The refresh token is kept only in the secret store; the user's
// public fields in a private file (0600), so a restart stays signed in.
// Accounts are never deleted at the service from here.
class HostedAuthClient final : public AuthClient {
public:
    static constexpr qint64 renewBeforeEndMs = 5 * 60 * 1000;
    static constexpr qint64 requestTimeoutMs = 30000;

    // An empty path means the file in the application-data folder; a null
    // store means the process's secret store.
    explicit HostedAuthClient(HostedBackendSettings settings, QString stateFile = QString(),
                              std::shared_ptr<SecureStore> secrets = nullptr);

    std::optional<AuthUser> currentUser() const override { return m_user; }
    QCoro::Task<QString> getIdToken(bool forceRefresh) override;
    QCoro::Task<void> signOut() override;
    Subscription authStateChanges(StateListener listener) override;
    QCoro::Task<AuthUser> signInWithCredential(GoogleAuthCredential credential) override;
    QCoro::Task<void> reload() override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;

    static QString defaultStateFile();
    const QString &stateFile() const { return m_stateFile; }
    // The secret store's key of the refresh token of this project.
    QString refreshTokenKey() const;

private:
    QCoro::Task<QJsonObject> post(QUrl url, QByteArray contentType, QByteArray body);
    QCoro::Task<QJsonObject> postAccounts(QString method, QJsonObject body);
    QCoro::Task<QString> renew();
    // Ends the session here when the service no longer honours it.
    QCoro::Task<void> forgetSession();
    void applyAccount(const QJsonObject &account);
    void load();
    void save() const;

    HostedBackendSettings m_settings;
    QString m_stateFile;
    std::shared_ptr<SecureStore> m_secrets;
    std::optional<AuthUser> m_user;
    QString m_idToken;
    qint64 m_idTokenEndsAtMs = 0;
    SharedOperation<QString> m_renewal;
    Broadcast<std::optional<AuthUser>> m_changes;
    // Outlives a signed-out client's pending work.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
