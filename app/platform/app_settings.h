#pragma once

#include <QHash>
#include <QString>

namespace orvane {

// Deployment settings: addresses, identifiers and secrets of hosted services.
// A value comes from, in order of precedence: a test override, the
// environment (ORVANE_ + the name in upper snake case, so "functionsBaseUrl"
// is ORVANE_FUNCTIONS_BASE_URL), the deployment settings file (JSON object,
// the file named by ORVANE_SETTINGS_FILE, else settings.json in the
// application's configuration folder), and finally the built-in default that
// the caller passes (the defaults live in AppConstant).
class AppSettings {
public:
    static QString value(const QString &name, const QString &defaultValue = QString());

    static QString environmentName(const QString &name);
    static QString settingsFilePath();
    // Re-reads the settings file (it is read once, on first use).
    static void reload();

    static void setOverride(const QString &name, const QString &value);
    static void clearOverrides();
};

} // namespace orvane
