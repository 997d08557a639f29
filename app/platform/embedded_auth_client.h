#pragma once

#include "app/platform/auth_client.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>

#include <functional>

namespace orvane {

// The account service of the embedded back end. A Google credential signs a
// user in once its ID token has been verified (signature, issuer, audience,
// expiry) against the configured provider, or against the embedded identity
// provider when no OAuth client is configured. Accounts and the signed-in
// user live in a private file (0600), so a restart stays signed in; sign-out
// forgets the user. ID tokens handed to the rest of the program are random
// opaque values minted here, valid for an hour of clock time;
// verifyIdToken() lets the embedded back end check a bearer.
class EmbeddedAuthClient final : public AuthClient {
public:
    static constexpr qint64 tokenLifetimeMs = 3600 * 1000;
    // Fetches a provider's published key set (tests replace it).
    using KeySetFetcher = std::function<QCoro::Task<QJsonObject>(QUrl address)>;

    // An empty path means the file in the application-data folder.
    explicit EmbeddedAuthClient(QString stateFile = QString());

    std::optional<AuthUser> currentUser() const override { return m_user; }
    QCoro::Task<QString> getIdToken(bool forceRefresh) override;
    QCoro::Task<void> signOut() override;
    Subscription authStateChanges(StateListener listener) override;
    QCoro::Task<AuthUser> signInWithCredential(GoogleAuthCredential credential) override;
    QCoro::Task<void> reload() override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;

    void signInLocally(const AuthUser &user);
    // The uid the token belongs to, when it is the current, unexpired one.
    std::optional<QString> verifyIdToken(const QString &token) const;

    static QString defaultStateFile();
    const QString &stateFile() const { return m_stateFile; }
    static QCoro::Task<QJsonObject> fetchKeySet(QUrl address);

private:
    void mintToken();
    void load();
    void save() const;

    QString m_stateFile;
    QHash<QString, AuthUser> m_accounts;
    std::optional<AuthUser> m_user;
    QString m_token;
    qint64 m_tokenExpiresAtMs = 0;
    Broadcast<std::optional<AuthUser>> m_changes;
};

} // namespace orvane
