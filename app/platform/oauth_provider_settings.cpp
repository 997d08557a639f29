/*
 * Picks the identity provider for sign-in by one test, whether a client id is configured, and
 * describes either choice in the same struct. The struct is built anew on each call to current,
 * and its embedded flag tells the two cases apart.
 */
#include "app/platform/oauth_provider_settings.h"

#include "app/platform/app_constant.h"
#include "app/platform/app_settings.h"
#include "app/platform/embedded_identity_provider.h"

namespace orvane {

QString OAuthProviderSettings::configuredClientId()
{
    // Trimmed before the test, so an id made of spaces counts as unset and the second id gets its
    // turn.
    const QString desktop = AppConstant::googleDesktopOAuthClientId().trimmed();
    return desktop.isEmpty() ? AppConstant::googleOAuthClientId().trimmed() : desktop;
}

OAuthProviderSettings OAuthProviderSettings::current()
{
    OAuthProviderSettings settings;
    settings.clientId = configuredClientId();
    // clientSecret stays blank on this branch, and the endpoints are read from the provider at
    // this moment, so a result kept from earlier may no longer match it.
    if (settings.clientId.isEmpty()) {
        auto &provider = EmbeddedIdentityProvider::instance();
        settings.embedded = true;
        settings.clientId = QLatin1String(EmbeddedIdentityProvider::clientId);
        settings.authorizationEndpoint = provider.authorizationEndpoint();
        settings.tokenEndpoint = provider.tokenEndpoint();
        settings.keySetEndpoint = provider.keySetEndpoint();
        settings.issuers = {QLatin1String(EmbeddedIdentityProvider::issuer)};
        return settings;
    }
    settings.clientSecret = AppConstant::googleOAuthClientSecret().trimmed();
    settings.authorizationEndpoint = QUrl(AppSettings::value(QStringLiteral("googleOAuthAuthorizationEndpoint"),
                                                             QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")));
    settings.tokenEndpoint =
        QUrl(AppSettings::value(QStringLiteral("googleOAuthTokenEndpoint"), QStringLiteral("https://oauth2.googleapis.com/token")));
    settings.keySetEndpoint = QUrl(AppSettings::value(QStringLiteral("googleOAuthKeySetEndpoint"),
                                                      QStringLiteral("https://www.googleapis.com/oauth2/v3/certs")));
    // The default names Google's issuer with and without the scheme, because its ID tokens may
    // carry either form.
    settings.issuers = AppSettings::value(QStringLiteral("googleOAuthIssuers"),
                                          QStringLiteral("https://accounts.google.com,accounts.google.com"))
                           .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &issuer : settings.issuers)
        issuer = issuer.trimmed();
    return settings;
}

} // namespace orvane
