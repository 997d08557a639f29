#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

namespace orvane {

// Where a configuration value in force comes from.
enum class RemoteConfigValueSource {
    none,         // neither an in-app default nor a server value: a static empty value
    inAppDefault, // the default registered by the application
    server,       // a fetched and activated server value
};

// One configuration value with its source. Values are held as text, the way
// the server delivers them; the readers convert on demand.
class RemoteConfigValue {
public:
    RemoteConfigValue() = default;
    RemoteConfigValue(QString text, RemoteConfigValueSource source) : m_text(std::move(text)), m_source(source) {}

    RemoteConfigValueSource source() const { return m_source; }
    QString asString() const { return m_text; }
    // A text that is not an integer reads as 0.
    qint64 asInt() const;
    // "1", "true", "t", "yes", "y" and "on", in any letter case, read as true.
    bool asBool() const;

    // Stored form of a default or server value of any type.
    static QString textOf(const QVariant &value);

private:
    QString m_text;
    RemoteConfigValueSource m_source = RemoteConfigValueSource::none;
};

struct RemoteConfigSettings {
    // Limit of one fetch from the server.
    qint64 fetchTimeoutMs = 60000;
    // A fetch within this time of the last successful one is served from the
    // values fetched then, without asking the server.
    qint64 minimumFetchIntervalMs = 12LL * 3600 * 1000;
};

// A live update event: the server changed these keys. The new values are
// already fetched; they take effect with the next activate().
struct RemoteConfigUpdate {
    QSet<QString> updatedKeys;
};

} // namespace orvane
