#include "app/platform/backend/hosted/hosted_backend_settings.h"

#include "app/platform/app_settings.h"

#include <QHostAddress>

namespace orvane {

QString HostedBackendSettings::databaseName() const
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/databases/(default)");
}

bool BackendChoice::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QHostAddress address(bare);
    return !address.isNull() && address.isLoopback();
}

namespace {

QString hostOfHostPort(const QString &hostPort)
{
    // "[::1]:8080", "127.0.0.1:8080", "firestore.googleapis.com:443"
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype end = hostPort.indexOf(QLatin1Char(']'));
        return end < 0 ? hostPort : hostPort.left(end + 1);
    }
    const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? hostPort : hostPort.left(colon);
}

bool urlIsLoopback(const QUrl &url) { return BackendChoice::isLoopbackHost(url.host()); }

// https anywhere; http only to this machine.
bool urlIsUsable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && urlIsLoopback(url));
}

} // namespace

bool HostedBackendSettings::firestoreIsLoopback() const
{
    return BackendChoice::isLoopbackHost(hostOfHostPort(firestoreHost));
}

bool HostedBackendSettings::accountsAreLoopback() const
{
    return urlIsLoopback(identityToolkitBaseUrl) && urlIsLoopback(secureTokenBaseUrl);
}

QString BackendChoice::missingSettingSentence(const QString &name)
{
    return QStringLiteral("The hosted back end needs the setting %1.").arg(name);
}

BackendChoice::Result BackendChoice::read()
{
    const QString backend = AppSettings::value(QStringLiteral("backend"), QStringLiteral("embedded")).trimmed();
    if (backend.isEmpty() || backend.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0)
        return std::monostate{};
    if (backend.compare(QLatin1String("hosted"), Qt::CaseInsensitive) != 0) {
        // A misspelt choice must not quietly fall back to the local store.
        return QStringLiteral("The setting backend must be \"embedded\" or \"hosted\".");
    }

    const auto text = [](const char *name) { return AppSettings::value(QLatin1String(name)).trimmed(); };
    HostedBackendSettings settings;
    settings.projectId = text("firebaseProjectId");
    if (settings.projectId.isEmpty())
        return missingSettingSentence(QStringLiteral("firebaseProjectId"));
    settings.apiKey = text("firebaseApiKey");
    if (settings.apiKey.isEmpty())
        return missingSettingSentence(QStringLiteral("firebaseApiKey"));

    const auto endpoint = [](const char *name, const char *fallback) {
        QString value = AppSettings::value(QLatin1String(name), QLatin1String(fallback)).trimmed();
        if (value.isEmpty())
            value = QLatin1String(fallback);
        while (value.endsWith(QLatin1Char('/')))
            value.chop(1);
        return QUrl(value);
    };
    settings.identityToolkitBaseUrl = endpoint("identityToolkitBaseUrl", "https://identitytoolkit.googleapis.com");
    if (!urlIsUsable(settings.identityToolkitBaseUrl))
        return missingSettingSentence(QStringLiteral("identityToolkitBaseUrl"));
    settings.secureTokenBaseUrl = endpoint("secureTokenBaseUrl", "https://securetoken.googleapis.com");
    if (!urlIsUsable(settings.secureTokenBaseUrl))
        return missingSettingSentence(QStringLiteral("secureTokenBaseUrl"));
    settings.storageBucket = text("storageBucket");
    if (settings.storageBucket.isEmpty())
        return missingSettingSentence(QStringLiteral("storageBucket"));
    settings.firebaseAppId = text("firebaseAppId");
    if (settings.firebaseAppId.isEmpty())
        return missingSettingSentence(QStringLiteral("firebaseAppId"));
    const std::pair<const char *, const char *> services[] = {
        {"fileStoreBaseUrl", "https://firebasestorage.googleapis.com"},
        {"installationsBaseUrl", "https://firebaseinstallations.googleapis.com"},
        {"remoteConfigBaseUrl", "https://firebaseremoteconfig.googleapis.com"},
        {"remoteConfigRealtimeBaseUrl", "https://firebaseremoteconfigrealtime.googleapis.com"},
    };
    QUrl *const serviceUrls[] = {&settings.fileStoreBaseUrl, &settings.installationsBaseUrl,
                                 &settings.remoteConfigBaseUrl, &settings.remoteConfigRealtimeBaseUrl};
    for (size_t i = 0; i < std::size(services); ++i) {
        *serviceUrls[i] = endpoint(services[i].first, services[i].second);
        if (!urlIsUsable(*serviceUrls[i]))
            return missingSettingSentence(QLatin1String(services[i].first));
    }
    settings.firestoreHost = AppSettings::value(QStringLiteral("firestoreHost"), QStringLiteral("firestore.googleapis.com:443")).trimmed();
    if (settings.firestoreHost.isEmpty() || hostOfHostPort(settings.firestoreHost).isEmpty())
        return missingSettingSentence(QStringLiteral("firestoreHost"));

    // Only Google's tokens reach a real project; the embedded identity
    // provider's are good for the emulator on this machine alone.
    settings.oauthClientId = text("googleDesktopOAuthClientId");
    if (settings.oauthClientId.isEmpty() && !settings.accountsAreLoopback())
        return missingSettingSentence(QStringLiteral("googleDesktopOAuthClientId"));
    return settings;
}

} // namespace orvane
