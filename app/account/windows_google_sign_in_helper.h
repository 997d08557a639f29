#pragma once

#include "app/platform/google_auth_credential.h"
#include "app/platform/oauth_provider_settings.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The desktop Google sign-in: the OAuth 2.0 code flow for installed
// applications with PKCE (S256), the redirect received by a listener on
// 127.0.0.1:47823. With no OAuth client configured the same flow runs
// against the embedded identity provider, and the program follows the
// authorization address itself instead of opening a browser.
class WindowsGoogleSignInHelper {
public:
    static constexpr quint16 loopbackPort = 47823;
    static constexpr qint64 redirectWaitMs = 300 * 1000;
    static constexpr qint64 tokenExchangeTimeoutMs = 30 * 1000;

    // Opens an address in the default browser; false when the system refuses.
    using BrowserOpener = std::function<bool(const QUrl &)>;
    static void setBrowserOpener(BrowserOpener opener);

    // A credential, or none when the user declined or did not finish in
    // 300 s. Throws an OrvaneError with the user-facing reason otherwise.
    static QCoro::Task<std::optional<GoogleAuthCredential>> obtainFirebaseCredential();

    static QCoro::Task<QJsonObject> _exchangeCodeForTokens(OAuthProviderSettings provider, QString code,
                                                           QString verifier);
    static QString _userFacingTokenError(const QString &error);
    static QString redirectUri();
    static QUrl authorizationUrl(const OAuthProviderSettings &provider, const QString &challenge,
                                 const QString &state);
};

} // namespace orvane
