/*
 * Puts counters, delays and failures in front of the real client logic: the overrides count the
 * call and then pass it to the base class, while fetches are answered from m_server.
 */
#include "tests/support/fake_remote_config_client.h"

#include "app/core/clock.h"
#include "app/core/errors.h"

namespace orvane::test {

void FakeRemoteConfigClient::failNextFetches(const QStringList &errorTexts)
{
    for (const auto &text : errorTexts)
        m_failures.push_back(text);
}

void FakeRemoteConfigClient::pushUpdate(const QVariantMap &serverValues)
{
    // Updated before the event goes out, so a fetch made in response already gets the new values.
    m_server = serverValues;
    deliverUpdate(serverValues);
}

QCoro::Task<void> FakeRemoteConfigClient::setConfigSettings(RemoteConfigSettings settings)
{
    ++m_settingsCalls;
    co_await RemoteConfigClient::setConfigSettings(settings);
}

QCoro::Task<void> FakeRemoteConfigClient::setDefaults(QVariantMap defaults)
{
    ++m_defaultsCalls;
    if (!m_defaultsError.isEmpty())
        throw OrvaneError(m_defaultsError);
    co_await RemoteConfigClient::setDefaults(std::move(defaults));
}

QCoro::Task<bool> FakeRemoteConfigClient::activate()
{
    ++m_activateCalls;
    co_return co_await RemoteConfigClient::activate();
}

QCoro::Task<QVariantMap> FakeRemoteConfigClient::fetchServerValues()
{
    ++m_serverFetches;
    // The outcome is decided when the request leaves, as a server would.
    QString failure = m_failEvery;
    // A queued failure wins over the standing one: with "a" queued and "x" set for every fetch,
    // the first fetch fails with "a" and later ones with "x".
    if (!m_failures.empty()) {
        failure = m_failures.front();
        m_failures.pop_front();
    }
    const QVariantMap answer = m_server;
    if (m_delayMs > 0)
        co_await Clock::delay(m_delayMs);
    if (!failure.isEmpty())
        throw OrvaneError(failure);
    co_return answer;
}

void FakeRemoteConfigClient::openUpdateStream()
{
    ++m_subscribes;
    if (!m_subscribeError.isEmpty())
        throw OrvaneError(m_subscribeError);
}

} // namespace orvane::test
