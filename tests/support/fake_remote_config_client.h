#pragma once

#include "app/platform/remote_config_client.h"

#include <QStringList>

#include <deque>

namespace orvane::test {

// A scriptable remote configuration server behind the real client logic:
// server values, fetches that fail with a given error text or take time on
// the clock, cached values of an earlier run, and pushed update events.
class FakeRemoteConfigClient final : public RemoteConfigClient {
public:
    void setServerValue(const QString &key, const QVariant &value) { m_server.insert(key, value); }
    void setServerValues(const QVariantMap &values) { m_server = values; }
    void removeServerValue(const QString &key) { m_server.remove(key); }
    // Server values activated in an earlier run of the program.
    void setCachedValues(const QVariantMap &values) { restoreActiveValues(values); }

    // The next fetches fail with these error texts, one per fetch, in order.
    void failNextFetches(const QStringList &errorTexts);
    // Every fetch fails with this text until cleared with an empty text.
    void failEveryFetch(const QString &errorText) { m_failEvery = errorText; }
    // Each fetch answers after this much clock time.
    void setFetchDelayMs(qint64 ms) { m_delayMs = ms; }
    void failSubscribe(const QString &errorText) { m_subscribeError = errorText; }
    void failSetDefaults(const QString &errorText) { m_defaultsError = errorText; }

    // The server changes its values and pushes an update event.
    void pushUpdate(const QVariantMap &serverValues);
    void pushStreamError(const QString &errorText) { deliverUpdateError(errorText); }

    QCoro::Task<void> setConfigSettings(RemoteConfigSettings settings) override;
    QCoro::Task<void> setDefaults(QVariantMap defaults) override;
    QCoro::Task<bool> activate() override;

    int serverFetchCount() const { return m_serverFetches; }
    int setSettingsCount() const { return m_settingsCalls; }
    int setDefaultsCount() const { return m_defaultsCalls; }
    int activateCount() const { return m_activateCalls; }
    int subscribeCount() const { return m_subscribes; }

protected:
    QCoro::Task<QVariantMap> fetchServerValues() override;
    void openUpdateStream() override;

private:
    QVariantMap m_server;
    std::deque<QString> m_failures;
    QString m_failEvery;
    QString m_subscribeError;
    QString m_defaultsError;
    qint64 m_delayMs = 0;
    int m_serverFetches = 0;
    int m_settingsCalls = 0;
    int m_defaultsCalls = 0;
    int m_activateCalls = 0;
    int m_subscribes = 0;
};

} // namespace orvane::test
