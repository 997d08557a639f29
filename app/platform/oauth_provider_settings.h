#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace orvane {

// Where the desktop sign-in gets its Google credential: the provider named
// by the settings when an OAuth client id is set, else the embedded identity
// provider (whose addresses exist only while it runs).
struct OAuthProviderSettings {
    bool embedded = false;
    QString clientId;
    // A setting, never logged or shown; blank sends none.
    QString clientSecret;
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    QUrl keySetEndpoint;
    QStringList issuers;

    static OAuthProviderSettings current();
    // The desktop client id, else the second client id; blank means none.
    static QString configuredClientId();
};

} // namespace orvane
