#pragma once

#include "app/core/http_client.h"
#include "app/core/ordered_json.h"
#include "app/firebase/integrations/figma_sign_in.h"

#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Figma's three addresses; settings, so that an installation points them
// elsewhere (tests at loopback) or leaves sign-in off by emptying one.
struct FigmaOauthHosts {
    QUrl web;
    QUrl api;
    QUrl mcp;

    static FigmaOauthHosts fromSettings();
    // Every host https, or http on this machine; none empty.
    bool isUsable() const;
};

// Figma's OAuth sign-in in the browser for its MCP server: a self-registered
// client, PKCE with S256, the MCP resource, and a one-time loopback listener
// for the redirect. Codes, verifiers, states and tokens reach no log line.
class FigmaOauthHelper {
public:
    static inline const QString notConfiguredMessage =
        QStringLiteral("Figma sign-in is not configured on this installation.");
    static inline const QString registerFailedMessage =
        QStringLiteral("Figma could not register Orvane as an MCP client. Try again.");
    static inline const QString exchangeFailedMessage = QStringLiteral("Figma token exchange failed.");
    static inline const QString scope = QStringLiteral("mcp:connect");
    static inline const QString clientName = QStringLiteral("Orvane Vivodur");

    // The credential blob, or none when no code came back. Failures are
    // thrown with their sentence, after the listener was closed.
    static QCoro::Task<std::optional<Json>> authorize();
    // (challenge, verifier).
    static QPair<QString, QString> createPkcePair();
    static QCoro::Task<Json> exchangeAuthorizationCode(QString clientId, QString clientSecret, QString code,
                                                       QString verifier);

private:
    struct RegisteredClient {
        QString clientId;
        QString clientSecret;
    };
    static QCoro::Task<RegisteredClient> _registerClient(FigmaOauthHosts hosts);
    // The reply of `request`; a failure below HTTP (no network, a host that
    // does not resolve, a dropped connection) is logged under `step` and
    // thrown as `sentence`, the step's plain failure for the user.
    static QCoro::Task<HttpResponse> _send(HttpRequest request, QString step, QString sentence);
};

// The design workbench's Figma sign-in behind the integrations' port.
class FigmaOauthSignIn : public FigmaSignIn {
public:
    QCoro::Task<std::optional<Json>> authorize() override;
};

} // namespace orvane
