/*
 * Moves server values through two stages: a fetch or a pushed update fills the waiting set, and
 * activate() makes it the active one. Reads look at the active values first and then at the in-app
 * defaults, so waiting values stay unseen until activation.
 */
#include "app/platform/remote_config_client.h"

#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/platform/embedded_remote_config_client.h"
#include "app/platform/process_slot.h"

namespace orvane {

using RemoteConfigClientSlot = ProcessSlot<RemoteConfigClient, EmbeddedRemoteConfigClient>;

RemoteConfigClient::~RemoteConfigClient() = default;

std::shared_ptr<RemoteConfigClient> RemoteConfigClient::instance() { return RemoteConfigClientSlot::shared(); }

void RemoteConfigClient::install(std::shared_ptr<RemoteConfigClient> client)
{
    RemoteConfigClientSlot::install(std::move(client));
}

QCoro::Task<void> RemoteConfigClient::setConfigSettings(RemoteConfigSettings settings)
{
    m_settings = settings;
    co_return;
}

QCoro::Task<void> RemoteConfigClient::setDefaults(QVariantMap defaults)
{
    m_defaults = std::move(defaults);
    co_return;
}

QCoro::Task<void> RemoteConfigClient::fetch()
{
    const qint64 startedAt = Clock::instance().nowMs();
    // With an interval of 60000 and a last fetch at 100000, a call at 130000 returns without a
    // request and one at 160000 fetches. The first fetch is not held back.
    if (m_lastFetchAtMs && startedAt - *m_lastFetchAtMs < m_settings.minimumFetchIntervalMs)
        co_return;
    // A failure or time-out leaves here before anything is stored, so the earlier waiting set
    // stays and the next call is not delayed by the failed one.
    QVariantMap values = co_await withTimeout(fetchServerValues(), m_settings.fetchTimeoutMs);
    m_fetched = std::move(values);
    m_lastFetchAtMs = Clock::instance().nowMs();
}

QCoro::Task<bool> RemoteConfigClient::activate()
{
    if (!m_fetched)
        co_return false;
    QVariantMap fetched = std::move(*m_fetched);
    // Moving out of the optional leaves it engaged; without the reset the next call would take the
    // leftover map for waiting values.
    m_fetched.reset();
    if (fetched == m_active)
        co_return false;
    m_active = std::move(fetched);
    co_return true;
}

QCoro::Task<bool> RemoteConfigClient::fetchAndActivate()
{
    co_await fetch();
    // Runs even when the interval skipped the request, so values already waiting still become
    // active.
    co_return co_await activate();
}

RemoteConfigValue RemoteConfigClient::getValue(const QString &key) const
{
    if (auto it = m_active.constFind(key); it != m_active.constEnd())
        return RemoteConfigValue(RemoteConfigValue::textOf(*it), RemoteConfigValueSource::server);
    if (auto it = m_defaults.constFind(key); it != m_defaults.constEnd())
        return RemoteConfigValue(RemoteConfigValue::textOf(*it), RemoteConfigValueSource::inAppDefault);
    return RemoteConfigValue();
}

Subscription RemoteConfigClient::onConfigUpdated(UpdateListener onUpdate, ErrorListener onError)
{
    // Opened first, so that a throw leaves no listener subscribed.
    openUpdateStream();
    auto updates = std::make_shared<Subscription>(m_updates.subscribe(std::move(onUpdate)));
    auto errors = std::make_shared<Subscription>(onError ? m_errors.subscribe(std::move(onError)) : Subscription());
    return Subscription([updates, errors] {
        updates->cancel();
        errors->cancel();
    });
}

void RemoteConfigClient::deliverUpdate(const QVariantMap &serverValues)
{
    // Keys are compared with the active values, not the waiting ones. Active {a:1, b:2} against
    // pushed {a:1, c:4} reports b as removed and c as new.
    RemoteConfigUpdate update;
    for (auto it = serverValues.constBegin(); it != serverValues.constEnd(); ++it) {
        if (!m_active.contains(it.key()) || m_active.value(it.key()) != it.value())
            update.updatedKeys.insert(it.key());
    }
    for (auto it = m_active.constBegin(); it != m_active.constEnd(); ++it) {
        if (!serverValues.contains(it.key()))
            update.updatedKeys.insert(it.key());
    }
    // Stored before the listeners are told, so one that calls activate() gets these values. The
    // push also counts as a fetch for the minimum interval.
    m_fetched = serverValues;
    m_lastFetchAtMs = Clock::instance().nowMs();
    if (!update.updatedKeys.isEmpty())
        m_updates.add(update);
}

void RemoteConfigClient::deliverUpdateError(const QString &error) { m_errors.add(error); }

} // namespace orvane
