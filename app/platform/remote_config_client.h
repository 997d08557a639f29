#pragma once

#include "app/core/subscription.h"
#include "app/platform/remote_config_value.h"

#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// The client of the hosted remote configuration. It keeps three sets of
// values: the in-app defaults, the values fetched last (waiting for
// activation) and the active server values that the readers see. What a
// concrete client adds is how server values are obtained: a fetch of the
// server's current values and, where the service offers one, a stream of
// pushed updates.
class RemoteConfigClient {
public:
    using UpdateListener = std::function<void(const RemoteConfigUpdate &)>;
    using ErrorListener = std::function<void(const QString &error)>;

    virtual ~RemoteConfigClient();

    // The process-wide client: the installed one, else the embedded client.
    static std::shared_ptr<RemoteConfigClient> instance();
    // nullptr restores the embedded client.
    static void install(std::shared_ptr<RemoteConfigClient> client);

    virtual QCoro::Task<void> setConfigSettings(RemoteConfigSettings settings);
    virtual QCoro::Task<void> setDefaults(QVariantMap defaults);
    // Fetches the server's values without making them active. Fails with the
    // server's error, or with a TimeoutException after the fetch time-out.
    virtual QCoro::Task<void> fetch();
    // Makes the values fetched last active. True when that changed the values
    // in force; false when nothing was waiting or it was already active.
    virtual QCoro::Task<bool> activate();
    QCoro::Task<bool> fetchAndActivate();

    RemoteConfigSettings settings() const { return m_settings; }

    RemoteConfigValue getValue(const QString &key) const;
    qint64 getInt(const QString &key) const { return getValue(key).asInt(); }
    QString getString(const QString &key) const { return getValue(key).asString(); }
    bool getBool(const QString &key) const { return getValue(key).asBool(); }

    // Live update events. Throws when the stream cannot be opened. Errors of
    // an open stream reach `onError`; the stream stays open.
    Subscription onConfigUpdated(UpdateListener onUpdate, ErrorListener onError = {});

protected:
    // The server's current values, key to value.
    virtual QCoro::Task<QVariantMap> fetchServerValues() = 0;
    // Called before a listener joins the update stream; throws when the
    // stream cannot be opened.
    virtual void openUpdateStream() {}

    // A pushed update: the values become the fetched set and listeners hear
    // which keys differ from the active ones.
    void deliverUpdate(const QVariantMap &serverValues);
    void deliverUpdateError(const QString &error);

    const QVariantMap &activeValues() const { return m_active; }
    // Server values kept by the platform from an earlier run.
    void restoreActiveValues(const QVariantMap &values) { m_active = values; }

private:
    RemoteConfigSettings m_settings;
    QVariantMap m_defaults;
    QVariantMap m_active;
    std::optional<QVariantMap> m_fetched;
    std::optional<qint64> m_lastFetchAtMs;
    Broadcast<RemoteConfigUpdate> m_updates;
    Broadcast<QString> m_errors;
};

} // namespace orvane
