/*
 * Answers authentication calls from values the test has set. Sign-out and test-driven user changes
 * both go through setUser, so listeners hear of either in the same way. Token requests keep
 * separate counters and errors for forced and cached calls, and count a call before it can fail.
 */
#include "tests/support/fake_auth_client.h"

#include "app/core/errors.h"

namespace orvane::test {

QCoro::Task<QString> FakeAuthClient::getIdToken(bool forceRefresh)
{
    if (forceRefresh) {
        ++m_forcedCount;
        if (!m_forcedError.isEmpty())
            throw OrvaneError(m_forcedError);
    } else {
        ++m_cachedCount;
        if (!m_cachedError.isEmpty())
            throw OrvaneError(m_cachedError);
    }
    // Checked last, so a request without a user is still counted, and a scripted error takes
    // precedence over this one.
    if (!m_user)
        throw OrvaneError(QStringLiteral("no-current-user"));
    co_return QString(m_token); // a copy: QCoro moves from lvalues it returns

}

QCoro::Task<void> FakeAuthClient::signOut()
{
    ++m_signOutCount;
    setUser(std::nullopt);
    co_return;
}

Subscription FakeAuthClient::authStateChanges(StateListener listener)
{
    return m_changes.subscribe(std::move(listener));
}

void FakeAuthClient::setUser(std::optional<AuthUser> user)
{
    // Stored before the broadcast so that a listener calling currentUser() already sees the new
    // user.
    m_user = std::move(user);
    m_changes.add(m_user);
}

AuthUser FakeAuthClient::sampleUser(const QString &uid)
{
    AuthUser user;
    user.uid = uid;
    user.displayName = QStringLiteral("Ada Tester");
    user.email = QStringLiteral("ada@example.com");
    user.providerId = QStringLiteral("google.com");
    return user;
}

InstalledFakeAuth::InstalledFakeAuth() : m_client(std::make_shared<FakeAuthClient>())
{
    AuthClient::install(m_client);
}

InstalledFakeAuth::~InstalledFakeAuth() { AuthClient::install(nullptr); }

} // namespace orvane::test
