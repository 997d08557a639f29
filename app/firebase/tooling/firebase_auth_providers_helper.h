#pragma once

#include "app/core/ordered_json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

struct HttpResponse;

// The Google sign-in provider's OAuth client of a Firebase project.
struct FirebaseGoogleIdpCredentials {
    std::optional<QString> clientId;
    std::optional<QString> clientSecret;

    bool isUnavailable() const { return !clientId && !clientSecret; }
    bool operator==(const FirebaseGoogleIdpCredentials &) const = default;
};

// The sign-in methods of the user's own Firebase project, set through the
// Identity Toolkit administration interface with the user's Google token.
// Without a token or a project id nothing is sent; failures are logged and
// answered as false or the empty record.
class FirebaseAuthProvidersHelper {
public:
    static constexpr qint64 kRequestTimeoutMs = 45000;

    static QCoro::Task<bool> enableEmailPasswordAndAnonymous(QString projectId);
    // True when the domains were complete already or the update was accepted.
    static QCoro::Task<bool> ensureAuthorizedDomains(QString projectId);
    // The current domains (trimmed, no blanks or repeats), then "localhost",
    // "127.0.0.1" and the project's two default hosting domains.
    static QStringList mergeAuthorizedDomains(const QStringList &current, const QString &projectId);
    // Creates the Apple provider, or updates it when it exists; a transport
    // error reaches the caller.
    static QCoro::Task<bool> enableAppleSignIn(QString projectId, QString bundleId);
    static Json buildAppleIdpConfig(const QString &projectId, const QString &bundleId);
    static Json buildEmailAndAnonymousConfig();
    static QCoro::Task<FirebaseGoogleIdpCredentials> fetchGoogleIdpCredentials(QString projectId);

private:
    static QCoro::Task<HttpResponse> _send(QByteArray method, QString token, QString projectId, QString path,
                                           QString query, std::optional<Json> body);
    static QString _failureLine(const char *what, const HttpResponse &response);
    // PATCHes the project's auth config with `mask`; logs a refusal as the
    // failure of `what`, an error after `errorLine`, and answers false.
    static QCoro::Task<bool> _patchAdminConfig(QString token, QString projectId, const char *what, QString errorLine,
                                               QString mask, Json update);
};

} // namespace orvane
