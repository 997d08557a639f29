/*
 * Posts a request map to a callable endpoint and turns the HTTP reply into a value or an
 * OrvaneCallableException. invokeUrl checks the address, obtains a token for the signed-in user,
 * wraps the request in a "data" envelope and hands the reply to parseSuccessData. Failures judged
 * from the address or the reply carry a lower-case code with hyphens, while errors of the token
 * service and the transport pass through as they are. The only shared state used here is the
 * client from AuthClient::shared.
 */
#include "app/remote/windows_firebase_callable_helper.h"

#include "app/core/http_client.h"
#include "app/core/map_readers.h"
#include "app/platform/auth_client.h"
#include "app/platform/json_encoding.h"
#include "app/remote/orvane_callable_exception.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

namespace {

// Caps the raw reply text placed in an exception message, so that a whole HTML error page does not
// travel with it.
constexpr int callableMaxMessageChars = 400;

// Used only when the reply has no error object of its own, which would be the more exact source.
QString callableCodeForStatus(int status)
{
    switch (status) {
    case 400: return QStringLiteral("invalid-argument");
    case 401: return QStringLiteral("unauthenticated");
    case 403: return QStringLiteral("permission-denied");
    case 404: return QStringLiteral("not-found");
    case 409: return QStringLiteral("already-exists");
    case 429: return QStringLiteral("resource-exhausted");
    case 499: return QStringLiteral("cancelled");
    case 504: return QStringLiteral("deadline-exceeded");
    // Other server errors fold into one code, so 503 gives "internal"; whatever remains, such as
    // 302 or 418, gives "unknown".
    default: return status >= 500 ? QStringLiteral("internal") : QStringLiteral("unknown");
    }
}

// Reply bodies are JSON, which is UTF-8; a declared Latin-1 charset is the
// one other encoding servers still send.
QString callableBodyText(const HttpResponse &response)
{
    // Lower-cased so that "charset=ISO-8859-1" matches too.
    const QByteArray contentType = response.header("Content-Type").toLower();
    if (contentType.contains("charset=iso-8859-1") || contentType.contains("charset=latin1"))
        return QString::fromLatin1(response.body);
    return QString::fromUtf8(response.body);
}

QString callableJsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Whole numbers are printed as integers, because QString::number on a double keeps six
        // significant digits and would turn 1234567 into "1.23457e+06".
        if (const auto whole = integerFromReal(d))
            return QString::number(*whole);
        return QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // Null and undefined end here as an empty text; parseSuccessData tests for both beforehand to
    // supply its defaults.
    return QString();
}

} // namespace

QString WindowsFirebaseCallableHelper::_normalizeErrorCode(const QString &raw)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("internal");
    // Brings codes to the spelling of callableCodeForStatus: " NOT_FOUND " becomes "not-found".
    return trimmed.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QVariant WindowsFirebaseCallableHelper::parseSuccessData(const HttpResponse &response)
{
    const QString text = callableBodyText(response);
    // Stays unset for an empty body, for broken JSON and for JSON that is not an object, such as
    // [1].
    std::optional<QJsonObject> decoded;
    if (!text.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            decoded = doc.object();
    }

    // An error object fails the call whatever the status, 200 included.
    if (decoded && decoded->value(QStringLiteral("error")).isObject()) {
        const QJsonObject error = decoded->value(QStringLiteral("error")).toObject();
        // The status name wins over the number: {"status": "NOT_FOUND", "code": 404} gives
        // "not-found", while a lone code 404 gives "404".
        QJsonValue raw = error.value(QStringLiteral("status"));
        if (raw.isNull() || raw.isUndefined())
            raw = error.value(QStringLiteral("code"));
        const QString rawCode =
            (raw.isNull() || raw.isUndefined()) ? QStringLiteral("INTERNAL") : callableJsonText(raw);
        const QJsonValue messageValue = error.value(QStringLiteral("message"));
        const QString message = (messageValue.isNull() || messageValue.isUndefined())
                                    ? QStringLiteral("Callable failed")
                                    : callableJsonText(messageValue);
        throw OrvaneCallableException(_normalizeErrorCode(rawCode), message);
    }

    if (response.status >= 200 && response.status <= 299) {
        if (!decoded)
            throw OrvaneCallableException(QStringLiteral("internal"), QStringLiteral("Callable returned non-JSON body"));
        // Tests for presence, not for a value, so {"result": null} is a success with a null value.
        // "response" is read only when "result" is absent.
        if (decoded->contains(QStringLiteral("result")))
            return decoded->value(QStringLiteral("result")).toVariant();
        if (decoded->contains(QStringLiteral("response")))
            return decoded->value(QStringLiteral("response")).toVariant();
        throw OrvaneCallableException(QStringLiteral("internal"), QStringLiteral("Callable response missing result"));
    }

    QString message;
    if (text.isEmpty())
        message = QStringLiteral("Callable HTTP %1").arg(response.status);
    else
        message = text.left(callableMaxMessageChars);
    // A 502 with an HTML page arrives here and gives "internal" with the first 400 characters of
    // the page.
    throw OrvaneCallableException(callableCodeForStatus(response.status), message);
}

bool WindowsFirebaseCallableHelper::isAllowedEndpoint(const QUrl &url)
{
    return HttpClient::isSecureOrLoopback(url);
}

// Gives nullopt when nobody is signed in, which lets the call go out without a token.
QCoro::Task<std::optional<QString>> WindowsFirebaseCallableHelper::_freshIdToken()
{
    auto auth = AuthClient::shared();
    if (!auth->currentUser())
        co_return std::nullopt;
    // The second attempt needs co_await, which C++ forbids inside a handler, so the handler only
    // sets this flag.
    bool forcedFailed = false;
    try {
        co_return co_await auth->getIdToken(true);
    } catch (...) {
        forcedFailed = true;
    }
    // The token service may be down while the client's current token is
    // still good: that one is worth a try; its failure is the caller's.
    if (forcedFailed)
        co_return co_await auth->getIdToken(false);
    co_return std::nullopt;
}

QCoro::Task<OrvaneCallableResult> WindowsFirebaseCallableHelper::invokeUrl(QVariantMap request, qint64 timeoutMs,
                                                                           QString endpoint)
{
    const QString trimmed = endpoint.trimmed();
    if (trimmed.isEmpty())
        throw OrvaneCallableException(QStringLiteral("invalid-argument"), QStringLiteral("Callable URL is empty"));
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(trimmed, QUrl::StrictMode);
    // Checked before a token is fetched: a bearer token must not travel in
    // the clear or to an address that is not one.
    if (!isAllowedEndpoint(url))
        throw OrvaneCallableException(QStringLiteral("invalid-argument"),
                                      QStringLiteral("Callable URL must be an https address"));

    // An exception here ends the call before anything is sent to the endpoint.
    const std::optional<QString> token = co_await _freshIdToken();

    HttpRequest http;
    http.method = "POST";
    http.url = url;
    http.timeoutMs = timeoutMs;
    http.header("Content-Type", "application/json; charset=utf-8");
    if (token && !token->isEmpty())
        http.header("Authorization", "Bearer " + token->toUtf8());
    // The arguments sit under "data"; an empty request gives {"data":{}}.
    QJsonObject envelope;
    envelope.insert(QStringLiteral("data"), JsonEncoding::toJsonObject(request));
    http.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);

    // No redirect is followed: the token and the body go to this endpoint
    // only, and a 3xx reply fails the call by the status table ("unknown").
    const HttpResponse response = co_await HttpClient::send(std::move(http));
    co_return OrvaneCallableResult{parseSuccessData(response)};
}

} // namespace orvane
