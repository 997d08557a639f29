#pragma once

#include "app/core/http_client.h"
#include "app/remote/orvane_callable_result.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The wire format of the named back-end functions: an HTTPS POST of
// {"data": request} to the function's endpoint with the signed-in user's ID
// token as bearer, answered by {"result": ...} or {"error": {...}}.
class WindowsFirebaseCallableHelper {
public:
    static constexpr qint64 defaultTimeoutMs = 60000;

    // Throws OrvaneCallableException for an empty or refused endpoint and
    // for failure replies; errors of the token service, the JSON encoder and
    // the HTTP client (TimeoutException, SocketException, ...) pass through
    // unchanged.
    static QCoro::Task<OrvaneCallableResult> invokeUrl(QVariantMap request, qint64 timeoutMs, QString endpoint);

    // The reply's result value; throws OrvaneCallableException for a failure.
    static QVariant parseSuccessData(const HttpResponse &response);

    // Only https endpoints carry the user's token, except loopback ones
    // (local servers of tests and development).
    static bool isAllowedEndpoint(const QUrl &url);

private:
    static QString _normalizeErrorCode(const QString &raw);
    static QCoro::Task<std::optional<QString>> _freshIdToken();
};

} // namespace orvane
