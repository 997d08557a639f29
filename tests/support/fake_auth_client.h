#pragma once

#include "app/platform/auth_client.h"

#include <QStringList>

#include <memory>

namespace orvane::test {

// A scriptable authentication client: the test sets the user and the token,
// makes token requests fail, and counts them.
class FakeAuthClient final : public AuthClient {
public:
    std::optional<AuthUser> currentUser() const override { return m_user; }
    QCoro::Task<QString> getIdToken(bool forceRefresh) override;
    QCoro::Task<void> signOut() override;
    Subscription authStateChanges(StateListener listener) override;

    // Signs `user` in (or out, with none) and tells the listeners.
    void setUser(std::optional<AuthUser> user);
    void setToken(const QString &token) { m_token = token; }
    // A non-empty text makes the forced (or cached) request throw an
    // OrvaneError with that text.
    void failForcedRefresh(const QString &error) { m_forcedError = error; }
    void failCachedToken(const QString &error) { m_cachedError = error; }

    int forcedRefreshCount() const { return m_forcedCount; }
    int cachedTokenCount() const { return m_cachedCount; }
    int signOutCount() const { return m_signOutCount; }

    static AuthUser sampleUser(const QString &uid = QStringLiteral("user-1"));

private:
    std::optional<AuthUser> m_user;
    QString m_token = QStringLiteral("fake-id-token");
    QString m_forcedError;
    QString m_cachedError;
    int m_forcedCount = 0;
    int m_cachedCount = 0;
    int m_signOutCount = 0;
    Broadcast<std::optional<AuthUser>> m_changes;
};

// Installs a fresh FakeAuthClient as the process-wide client for its
// lifetime, then restores the embedded one.
class InstalledFakeAuth {
public:
    InstalledFakeAuth();
    ~InstalledFakeAuth();
    InstalledFakeAuth(const InstalledFakeAuth &) = delete;
    InstalledFakeAuth &operator=(const InstalledFakeAuth &) = delete;

    FakeAuthClient *operator->() const { return m_client.get(); }
    FakeAuthClient &operator*() const { return *m_client; }

private:
    std::shared_ptr<FakeAuthClient> m_client;
};

} // namespace orvane::test
