#include "app/platform/embedded_auth_client.h"

#include "app/core/clock.h"
#include "app/core/errors.h"

#include <QRandomGenerator>

namespace orvane {

void EmbeddedAuthClient::mintToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    m_token = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_tokenExpiresAtMs = Clock::instance().nowMs() + tokenLifetimeMs;
}

QCoro::Task<QString> EmbeddedAuthClient::getIdToken(bool forceRefresh)
{
    if (!m_user)
        throw OrvaneError(QStringLiteral("no-current-user"));
    if (forceRefresh || m_token.isEmpty() || Clock::instance().nowMs() >= m_tokenExpiresAtMs)
        mintToken();
    // A copy: QCoro's promise moves from a non-const lvalue it is given,
    // which would empty the member.
    co_return QString(m_token);
}

QCoro::Task<void> EmbeddedAuthClient::signOut()
{
    const bool wasSignedIn = m_user.has_value();
    m_user.reset();
    m_token.clear();
    m_tokenExpiresAtMs = 0;
    if (wasSignedIn)
        m_changes.add(std::nullopt);
    co_return;
}

Subscription EmbeddedAuthClient::authStateChanges(StateListener listener)
{
    return m_changes.subscribe(std::move(listener));
}

void EmbeddedAuthClient::signInLocally(const AuthUser &user)
{
    m_user = user;
    m_token.clear();
    m_tokenExpiresAtMs = 0;
    m_changes.add(m_user);
}

std::optional<QString> EmbeddedAuthClient::verifyIdToken(const QString &token) const
{
    if (!m_user || token.isEmpty() || token != m_token || Clock::instance().nowMs() >= m_tokenExpiresAtMs)
        return std::nullopt;
    return m_user->uid;
}

} // namespace orvane
