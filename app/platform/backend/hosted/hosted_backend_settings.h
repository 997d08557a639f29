#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace orvane {

// Where the team's hosted project lives and how the program reaches it: the
// settings the hosted back end reads once, before any client exists.
struct HostedBackendSettings {
    QString projectId;
    // A setting, never logged or shown.
    QString apiKey;
    // Blank only when the accounts endpoint is on this machine (the
    // authentication emulator), whose sign-in takes the embedded identity
    // provider's tokens.
    QString oauthClientId;
    QUrl identityToolkitBaseUrl;
    QUrl secureTokenBaseUrl;
    // host:port of the document service.
    QString firestoreHost;
    // The file store's REST endpoint and the project's bucket, as given
    // ("gs://" and a path after the name are allowed).
    QUrl fileStoreBaseUrl;
    QString storageBucket;
    // The app's id in the project ("1:<number>:<platform>:<hash>"), which
    // installations and remote configuration name.
    QString firebaseAppId;
    QUrl installationsBaseUrl;
    QUrl remoteConfigBaseUrl;
    QUrl remoteConfigRealtimeBaseUrl;

    // "projects/<id>/databases/(default)"
    QString databaseName() const;
    // The document service on this machine is spoken to in plain text; any
    // other host only over TLS.
    bool firestoreIsLoopback() const;
    bool accountsAreLoopback() const;
};

// The setting "backend": "embedded" (the default) or "hosted".
class BackendChoice {
public:
    // The sentence the start stops with when a hosted set-up is incomplete
    // or would send credentials in plain text to another machine.
    static QString missingSettingSentence(const QString &name);

    // None for the embedded back end; the hosted settings; or the sentence
    // that refuses the start.
    using Result = std::variant<std::monostate, HostedBackendSettings, QString>;
    static Result read();

    static bool isLoopbackHost(const QString &host);
};

} // namespace orvane
