#include "app/remote/services.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/platform/app_constant.h"
#include "app/platform/name_resolver.h"
#include "app/remote/callable_failure.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"

#include <qcoro/qcorofuture.h>

namespace orvane {

Services &Services::instance()
{
    static Services services;
    return services;
}

QCoro::Task<bool> Services::checkInternetConnection()
{
    try {
        auto resolver = NameResolver::shared();
        const QList<QHostAddress> addresses =
            co_await resolver->resolve(AppConstant::reachabilityProbeHost(), reachabilityTimeoutMs);
        co_return !addresses.isEmpty() && !addresses.first().isNull();
    } catch (...) {
        log(errorText(std::current_exception()));
    }
    co_return false;
}

bool Services::isAnswered(const QString &name)
{
    return !AppConstant::backendFunctionEndpoint(name).trimmed().isEmpty() || EmbeddedFunctions::has(name);
}

QCoro::Task<std::optional<OrvaneCallableResult>> Services::_callFirebaseCallableUrl(QVariantMap request, QString name,
                                                                                     QString endpoint,
                                                                                     qint64 timeoutMs)
{
    // Without an endpoint the embedded back end answers in process, as the
    // hosted function would (no network needed). When it has no handler
    // either, nothing can answer: the call fails at once, online or not,
    // rather than probing the network for an address that is not there.
    if (endpoint.trimmed().isEmpty()) {
        if (!EmbeddedFunctions::has(name))
            log(name + QStringLiteral(" has no endpoint: functionsBaseUrl (or functionEndpoint.") + name +
                QStringLiteral(") is not set"));
        const QVariantMap data = co_await EmbeddedFunctions::invoke(name, request);
        co_return OrvaneCallableResult{data};
    }
    // Two statements on purpose: g++ 12 miscompiles `if (!co_await ...)`
    // followed by `co_return co_await ...` (the caller's frame is resumed
    // after it was freed).
    const bool online = co_await checkInternetConnection();
    if (!online)
        co_return std::nullopt;
    // Endpoints may carry an API key as a query parameter.
    log(SecretRedaction::redact(name + QStringLiteral(" → ") + endpoint));
    co_return co_await WindowsFirebaseCallableHelper::invokeUrl(std::move(request), timeoutMs, endpoint);
}

std::optional<QVariantMap> Services::resultAsMap(const std::optional<OrvaneCallableResult> &result)
{
    if (!result || result->data.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return result->data.toMap();
}

QCoro::Task<std::optional<QVariantMap>> Services::_callMapCallable(QVariantMap request, QString name,
                                                                   QString endpoint, qint64 timeoutMs)
{
    std::optional<OrvaneCallableResult> result;
    try {
        result = co_await _callFirebaseCallableUrl(std::move(request), name, std::move(endpoint), timeoutMs);
    } catch (const OrvaneCallableException &e) {
        log(SecretRedaction::redact(name + QStringLiteral(" failed: ") + e.code() + QLatin1Char(' ') + e.message()));
        throw;
    }
    co_return resultAsMap(result);
}

QCoro::Task<std::optional<QVariantMap>> Services::recoverAiTurnsBody()
{
    const QString name = QStringLiteral("recoverAiTurns");
    try {
        const auto result =
            co_await _callFirebaseCallableUrl(QVariantMap(), name, AppConstant::backendFunctionEndpoint(name));
        co_return resultAsMap(result);
    } catch (const OrvaneCallableException &) {
        const std::exception_ptr error = std::current_exception();
        // Transient failures are expected while offline; recovery runs
        // again on the next project load.
        if (!CallableFailure::isTransient(error))
            log(SecretRedaction::redact(QStringLiteral("recoverAiTurns failed: ") + CallableFailure::summary(error)));
        throw;
    }
}

QCoro::Task<std::optional<QVariantMap>> Services::recoverAiTurns()
{
    co_return co_await m_recoverAiTurns.run([this] { return recoverAiTurnsBody(); });
}

} // namespace orvane
