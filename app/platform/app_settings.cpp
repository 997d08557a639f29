/*
 * Answers setting lookups from one process-wide state that holds the overrides and a cached copy
 * of the JSON file. The file is parsed when a lookup first gets past the overrides and the
 * environment, and again on a reload. The environment is asked anew each time, so a change there
 * shows at once, while an edit to the file waits for reload().
 */
#include "app/platform/app_settings.h"

#include "app/core/log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace orvane {
namespace {

struct SettingsState {
    bool loaded = false;
    QHash<QString, QString> file;
    QHash<QString, QString> overrides;
};

SettingsState &settingsState()
{
    static SettingsState state;
    return state;
}

void loadSettingsFile(SettingsState &state)
{
    // Set before the read, so a missing or broken file is tried once and not on every lookup.
    // Clearing first means a reload that fails drops the old values.
    state.loaded = true;
    state.file.clear();
    QFile f(AppSettings::settingsFilePath());
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Only the file name: the file can hold secrets.
        log(QStringLiteral("AppSettings: ignoring unreadable settings file %1").arg(f.fileName()));
        return;
    }
    const auto obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // Scalars are kept as text, so true is stored as "true". Null, arrays and nested objects
        // are left out, and a lookup of them ends at the caller's default.
        if (it->isString())
            state.file.insert(it.key(), it->toString());
        else if (it->isDouble() || it->isBool())
            state.file.insert(it.key(), it->toVariant().toString());
    }
}

} // namespace

QString AppSettings::environmentName(const QString &name)
{
    QString out = QStringLiteral("ORVANE_");
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A capital gets an underscore only after a character that is not a capital, so "apiURL"
        // becomes ORVANE_API_URL and not ORVANE_API_U_R_L.
        if (c.isUpper() && i > 0 && !name.at(i - 1).isUpper())
            out += QLatin1Char('_');
        if (c.isLetterOrNumber())
            out += c.toUpper();
        else
            out += QLatin1Char('_');
    }
    return out;
}

QString AppSettings::settingsFilePath()
{
    const QByteArray explicitPath = qgetenv("ORVANE_SETTINGS_FILE");
    if (!explicitPath.isEmpty())
        return QString::fromLocal8Bit(explicitPath);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir + QStringLiteral("/OrvaneVivodur/settings.json");
}

QString AppSettings::value(const QString &name, const QString &defaultValue)
{
    auto &state = settingsState();
    if (auto it = state.overrides.constFind(name); it != state.overrides.constEnd())
        return *it;
    const QByteArray env = qgetenv(environmentName(name).toLatin1().constData());
    // The test is for null, not empty: a variable set to nothing still counts and hides the file
    // and the default.
    if (!env.isNull())
        return QString::fromUtf8(env);
    if (!state.loaded)
        loadSettingsFile(state);
    if (auto it = state.file.constFind(name); it != state.file.constEnd())
        return *it;
    return defaultValue;
}

void AppSettings::reload() { loadSettingsFile(settingsState()); }

void AppSettings::setOverride(const QString &name, const QString &value)
{
    settingsState().overrides.insert(name, value);
}

void AppSettings::clearOverrides() { settingsState().overrides.clear(); }

} // namespace orvane
