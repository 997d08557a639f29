/*
 * Fetches a file's bytes through Services and decides where a failure is reported. The address is
 * screened first, then the reply goes through _manipulateResponse, whose exception on an
 * unreadable body lands in the same catch as a failed request. Transient network trouble is only
 * logged, while other exceptions also go to the error log writer through _exception. Text from
 * replies and errors passes SecretRedaction before it is logged or written.
 */
#include "app/remote/apis_model.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/remote/services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace orvane {

namespace {

// Decodes a failure reply's body; the error text keeps the start of the body
// so the error log shows what the server sent.
QJsonDocument apisDecodeBody(const QByteArray &body)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser's offset counts from zero, so a fault at the very start reads "at character
        // 1". The body is filled in last, so a "%1" inside it isn't taken for a placeholder.
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("%1 (at character %2)\n%3")
                                                         .arg(parseError.errorString())
                                                         .arg(parseError.offset + 1)
                                                         .arg(QString::fromUtf8(body.left(200))));
    }
    return document;
}

// Strings come out without quotes, objects and arrays as compact JSON on one line, and numbers and
// booleans through QVariant.
QString apisJsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

void apisLog(const QString &line)
{
    log(SecretRedaction::redact(line));
}

} // namespace

APISModel &APISModel::instance()
{
    static APISModel model;
    // The private constructor leaves m_services null, so this assignment is what makes the object
    // usable.
    model.m_services = &Services::instance();
    return model;
}

bool APISModel::isTransientNetworkFailure(const std::exception_ptr &error)
{
    if (isErrorKind(error, OrvaneError::Kind::Timeout))
        return true;
    const QString text = errorText(error);
    // Beyond the error kind only the text is left to go by. The match is case-sensitive and finds
    // the word anywhere in it.
    for (const char *word : {"TimeoutException", "SocketException", "ClientException", "HandshakeException",
                             "HttpException"}) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

QString APISModel::errorLogCodeFor(const QString &errorText)
{
    for (const char *code : {"firebase_functions/unavailable", "firebase_functions/deadline-exceeded",
                             "firebase_functions/already-exists", "firebase_functions/not-found"}) {
        // The prefix is part of the match: "firebase_functions/not-found" anywhere in the text
        // gives the warning code, a bare "not-found" doesn't.
        if (errorText.contains(QLatin1String(code)))
            return QString::fromLatin1(errorLogWarningCode);
    }
    return QString::fromLatin1(errorLogCode);
}

std::optional<QByteArray> APISModel::_manipulateResponse(const HttpResponse &response)
{
    apisLog(QString::number(response.status));
    apisLog(QString::fromUtf8(response.body));
    switch (response.status) {
    case 200:
    case 201:
        return response.body;
    case 401:
        apisLog(QStringLiteral("Unauthorized"));
        break;
    case 422: {
        // Parsing comes before any of the messages below, so a body that isn't JSON throws without
        // logging them. JSON that isn't an object gives an empty object here, and both lookups
        // then find nothing.
        const QJsonObject body = apisDecodeBody(response.body).object();
        apisLog(QStringLiteral("Incorrect Fields."));
        if (body.contains(QLatin1String("message")))
            apisLog(apisJsonText(body.value(QLatin1String("message"))));
        if (body.contains(QLatin1String("errors")))
            apisLog(apisJsonText(body.value(QLatin1String("errors"))));
        break;
    }
    case 500: {
        const QJsonObject body = apisDecodeBody(response.body).object();
        const QJsonValue message = body.value(QLatin1String("message"));
        // A missing or null message falls back to a general line, whereas the 422 case simply
        // leaves its line out.
        apisLog(message.isUndefined() || message.isNull() ? QStringLiteral("Error Occurred.") : apisJsonText(message));
        break;
    }
    default:
        apisLog(QStringLiteral("Other Error."));
        break;
    }
    // Rejected statuses such as 401 or 404 end here without an exception, so they are logged but
    // never reach _exception.
    return std::nullopt;
}

QCoro::Task<void> APISModel::_exception(QString place, QString errorText)
{
    // With no writer set, the error is dropped without a log line.
    const auto &writer = m_services->errorLogWriter();
    if (!writer)
        co_return;
    try {
        // The code is chosen from the full error text; only redacted text is handed to the writer.
        co_await writer(errorLogCodeFor(errorText), SecretRedaction::redact(place), SecretRedaction::redact(errorText),
                        QString());
    } catch (...) {
        // The parameter errorText hides the function of that name, hence the qualified call.
        apisLog(QStringLiteral("Failed to log error to server: ") + orvane::errorText(std::current_exception()));
    }
}

QCoro::Task<std::optional<QByteArray>> APISModel::downloadFile(QString address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    if (!Services::isDownloadableAddress(trimmed)) {
        log(QStringLiteral("APISModel.downloadFile: skip invalid URL"));
        co_return std::nullopt;
    }
    // A catch handler can't contain co_await, so the exception is stored here and dealt with after
    // the try block.
    std::exception_ptr failure;
    try {
        const std::optional<HttpResponse> response = co_await m_services->downloadFile(trimmed);
        // No reply at all counts as an ordinary outcome and isn't reported as an error.
        if (!response)
            co_return std::nullopt;
        co_return _manipulateResponse(*response);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isTransientNetworkFailure(failure)) {
        apisLog(QStringLiteral("APISModel.downloadFile: ") + errorText(failure));
    } else {
        co_await _exception(QStringLiteral("downloadFile: ") + trimmed, errorText(failure));
    }
    co_return std::nullopt;
}

} // namespace orvane
