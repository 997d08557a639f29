#pragma once

#include "app/platform/id_token.h"
#include "app/platform/loopback_http_server.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace orvane {

// The identity provider of the embedded back end: with no OAuth client
// configured, the desktop sign-in runs its usual code flow against this
// provider, which approves the machine's local user at once. It serves its
// authorization, token and key-set addresses on loopback only while a
// sign-in runs. Its ID tokens are signed with a key made in this process.
class EmbeddedIdentityProvider {
public:
    static constexpr const char *clientId = "orvane-desktop-local";
    static constexpr const char *issuer = "orvane-embedded-identity";
    static constexpr qint64 codeLifetimeMs = 60 * 1000;
    static constexpr qint64 tokenLifetimeSeconds = 3600;

    struct LocalAccount {
        QString uid;
        QString displayName;
        QString email;
    };

    static EmbeddedIdentityProvider &instance();

    // Starts serving on a free loopback port; false when nothing could be bound.
    bool start();
    void stop();
    bool isRunning() const;

    QUrl authorizationEndpoint() const;
    QUrl tokenEndpoint() const;
    QUrl keySetEndpoint() const;
    QJsonObject publicKeySet();

    // The machine's user: the OS account's full name (else the login) and
    // "<login>@<host>.localhost"; the id is stable for that login and host.
    static LocalAccount localAccount();
    // Tests name the local user; none restores the OS account.
    static void setLocalAccountForTest(std::optional<LocalAccount> account);

private:
    EmbeddedIdentityProvider() = default;
    RsaSigningKey &signingKey();
    void handle(const LoopbackHttpRequest &request, LoopbackResponder responder);
    void authorize(const LoopbackHttpRequest &request, LoopbackResponder &responder);
    void exchange(const LoopbackHttpRequest &request, LoopbackResponder &responder);

    struct PendingCode {
        QString challenge;
        QString redirectUri;
        QString clientId;
        qint64 expiresAtMs = 0;
    };

    std::unique_ptr<RsaSigningKey> m_key;
    std::unique_ptr<LoopbackHttpServer> m_server;
    QHash<QString, PendingCode> m_codes;
};

} // namespace orvane
