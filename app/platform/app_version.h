#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <compare>
#include <optional>

namespace orvane {

// A version text read as three numbers; what comparisons work on.
struct ParsedAppVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    auto operator<=>(const ParsedAppVersion &) const = default;
};

// Operations on version texts: the version of the running program, the
// version the back end requires, and whether the first is below the second.
// Stateless; the two readers of the environment read the configuration
// controller and the local key-value store.
class AppVersion {
public:
    // The version this program was built as (the build's project version).
    // The entry hands it to QCoreApplication::setApplicationVersion.
    static QString buildVersion();

    // The running program's version as the application information reports
    // it; the built-in version where the platform keeps none.
    static QCoro::Task<QString> currentVersion();

    // Trimmed, without a leading "v"/"V", build metadata ("+...") and
    // pre-release part ("-...").
    static QString normalizeVersion(const QString &version);
    // Major, minor and patch of the normalised text; unreadable parts are 0,
    // and a number too large to read makes the whole version 0.0.0.
    static ParsedAppVersion parseVersion(const QString &version);
    // A blank requirement requires nothing; a blank current version is
    // always outdated.
    static bool isUpdateRequired(const QString &current, const QString &required);

    // The server's value when it came from the server, else the copy kept
    // from an earlier start, else the configured (default) value.
    static QString resolveRequiredVersion(bool fromServer, const std::optional<QString> &persisted,
                                          const QString &configured);
    static QString requiredVersionFromRemote();
    // The last required version the server sent, as kept in the local store;
    // none when the store is not open, the key is absent or cannot be read.
    static std::optional<QString> persistedRequiredVersion();

    static QCoro::Task<bool> shouldUpdate();

    // The installer address of the configuration in force.
    static QString downloadUrlFromRemote();
};

} // namespace orvane
