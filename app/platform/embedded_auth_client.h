#pragma once

#include "app/platform/auth_client.h"

#include <QDateTime>

namespace orvane {

// The account service of the embedded back end. It starts signed out; the
// sign-in code signs a user in locally once it has verified who they are.
// ID tokens are random opaque values minted here, valid for an hour of clock
// time; verifyIdToken() lets the embedded back end check a bearer.
class EmbeddedAuthClient final : public AuthClient {
public:
    static constexpr qint64 tokenLifetimeMs = 3600 * 1000;

    std::optional<AuthUser> currentUser() const override { return m_user; }
    QCoro::Task<QString> getIdToken(bool forceRefresh) override;
    QCoro::Task<void> signOut() override;
    Subscription authStateChanges(StateListener listener) override;

    void signInLocally(const AuthUser &user);
    // The uid the token belongs to, when it is the current, unexpired one.
    std::optional<QString> verifyIdToken(const QString &token) const;

private:
    void mintToken();

    std::optional<AuthUser> m_user;
    QString m_token;
    qint64 m_tokenExpiresAtMs = 0;
    Broadcast<std::optional<AuthUser>> m_changes;
};

} // namespace orvane
