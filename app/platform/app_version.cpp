/*
 * Decides whether the running program is older than the version required of it. The required text
 * is picked from the remote configuration, the stored copy or the configured default, then both
 * texts are normalised, read as three numbers and compared. Text that cannot be read counts as
 * zeros instead of raising an error.
 */
#include "app/platform/app_version.h"

#include "app/core/app_container.h"
#include "app/platform/app_constant.h"
#include "app/platform/controller_config.h"
#include "app/platform/get_storage_helper.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>

// The build passes its project version in; a build without it is the
// project's 1.0.0, kept in step with the top-level CMakeLists.txt.
#ifndef ORVANE_APP_VERSION
#define ORVANE_APP_VERSION "1.0.0"
#endif

namespace orvane {
namespace {

// The leading decimal digits of one version part; 0 when it has none, none
// when the digits do not fit a 64-bit integer.
std::optional<qint64> leadingVersionNumber(const QString &part)
{
    // Only the ASCII digits 0 to 9 count, and reading stops at the first other character: "12rc3"
    // gives 12 and "rc3" gives 0.
    qsizetype end = 0;
    while (end < part.size() && part.at(end) >= QLatin1Char('0') && part.at(end) <= QLatin1Char('9'))
        ++end;
    if (end == 0)
        return qint64(0);
    bool ok = false;
    const qint64 value = part.left(end).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString AppVersion::buildVersion() { return QStringLiteral(ORVANE_APP_VERSION); }

QCoro::Task<QString> AppVersion::currentVersion()
{
    const QString reported = QCoreApplication::applicationVersion();
    co_return reported.trimmed().isEmpty() ? buildVersion() : reported;
}

QString AppVersion::normalizeVersion(const QString &version)
{
    QString text = version.trimmed();
    if (text.isEmpty())
        return text;
    // Traced for " v1.4.2-beta+7": trimming and dropping the "v" leaves "1.4.2-beta+7", the cut at
    // "+" leaves "1.4.2-beta", and the cut at "-" leaves "1.4.2".
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
        text = text.mid(1).trimmed();
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        text = text.left(plus);
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        text = text.left(dash);
    return text.trimmed();
}

ParsedAppVersion AppVersion::parseVersion(const QString &version)
{
    const QString normalized = normalizeVersion(version);
    if (normalized.isEmpty())
        return {};
    const QStringList parts = normalized.split(QLatin1Char('.'));
    std::array<qint64, 3> numbers{0, 0, 0};
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i) {
        const auto number = leadingVersionNumber(parts.at(i).trimmed());
        if (!number)
            return {};
        numbers[size_t(i)] = *number;
    }
    return ParsedAppVersion{numbers[0], numbers[1], numbers[2]};
}

bool AppVersion::isUpdateRequired(const QString &current, const QString &required)
{
    // Tested before the current version, so two blank texts mean no update.
    if (required.trimmed().isEmpty())
        return false;
    if (current.trimmed().isEmpty())
        return true;
    // Numbers are compared, not text, so 1.9.0 is below 1.10.0. Pre-release parts are already
    // gone, so 1.4.0-beta satisfies a requirement of 1.4.0. A requirement without digits reads as
    // 0.0.0, which no version is below.
    return parseVersion(current) < parseVersion(required);
}

QString AppVersion::resolveRequiredVersion(bool fromServer, const std::optional<QString> &persisted,
                                           const QString &configured)
{
    const QString configuredVersion = configured.trimmed();
    // The configured text has two roles: it wins when the server sent it, and otherwise it is the
    // last resort after the persisted copy. A blank value from the server also falls through to
    // that copy.
    if (fromServer && !configuredVersion.isEmpty())
        return configuredVersion;
    const QString persistedVersion = persisted.value_or(QString()).trimmed();
    if (!persistedVersion.isEmpty())
        return persistedVersion;
    return configuredVersion;
}

QString AppVersion::requiredVersionFromRemote()
{
    const auto &config = appContainer().read<ControllerConfig>();
    return resolveRequiredVersion(config.hasRemoteAppVersion(), persistedRequiredVersion(),
                                  config.remoteConfig().appVersionWindows);
}

std::optional<QString> AppVersion::persistedRequiredVersion()
{
    const auto &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        return std::nullopt;
    try {
        return storage.getByKey<QString>(AppConstant::lastRemoteAppVersionWindowsKey);
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<bool> AppVersion::shouldUpdate()
{
    const QString current = co_await currentVersion();
    co_return isUpdateRequired(current, requiredVersionFromRemote());
}

QString AppVersion::downloadUrlFromRemote()
{
    return appContainer().read<ControllerConfig>().remoteConfig().appDownloadUrlWindows;
}

} // namespace orvane
