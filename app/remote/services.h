#pragma once

#include "app/core/async.h"
#include "app/remote/orvane_callable_result.h"
#include "app/remote/windows_firebase_callable_helper.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The client of the named back-end functions. Every call first checks that
// the network is reachable (offline answers none, without a request), then
// goes through WindowsFirebaseCallableHelper.
class Services {
public:
    static constexpr qint64 reachabilityTimeoutMs = 10000;

    static Services &instance();

    // True when the probe host resolves to at least one address. Never
    // throws: a failure is logged and answers false.
    QCoro::Task<bool> checkInternetConnection();

    // Single flight: callers that overlap share one request and its outcome.
    QCoro::Task<std::optional<QVariantMap>> recoverAiTurns();

private:
    friend class ServicesTestPeer;

    Services() = default;

    // None when offline; every failure of the call propagates unchanged.
    QCoro::Task<std::optional<OrvaneCallableResult>> _callFirebaseCallableUrl(
        QVariantMap request, QString name, QString endpoint,
        qint64 timeoutMs = WindowsFirebaseCallableHelper::defaultTimeoutMs);
    // None when offline or when the result is not a JSON object. A callable
    // failure is logged (name + " failed: " + code + " " + message) and
    // rethrown.
    QCoro::Task<std::optional<QVariantMap>> _callMapCallable(
        QVariantMap request, QString name, QString endpoint,
        qint64 timeoutMs = WindowsFirebaseCallableHelper::defaultTimeoutMs);
    QCoro::Task<std::optional<QVariantMap>> recoverAiTurnsBody();

    static std::optional<QVariantMap> resultAsMap(const std::optional<OrvaneCallableResult> &result);

    SharedOperation<std::optional<QVariantMap>> m_recoverAiTurns;
};

} // namespace orvane
