#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/http_client.h"

namespace orvane {

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::_httpJson(QByteArray method, QString accessToken, QUrl url,
                                                            std::optional<Json> body, qint64 timeoutMs)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    const QByteArray agent = cliUserAgent.toLatin1();
    request.header("Authorization", "Bearer " + accessToken.toUtf8())
        .header("User-Agent", agent)
        .header("X-Client-Version", agent)
        .header("Accept", "application/json");
    if (body) {
        request.header("Content-Type", "application/json");
        request.body = QByteArray::fromStdString(body->dump());
    }
    request.timeoutMs = timeoutMs;
    request.bodyTimeoutMs = timeoutMs;
    try {
        QCoro::Task<HttpResponse> sending = HttpClient::send(request);
        const HttpResponse response = co_await std::move(sending);
        const QString text = QString::fromUtf8(response.body);
        if (response.isSuccess())
            co_return FirebaseCliResult{0, text, QString()};
        const std::optional<QString> message = _googleApiErrorMessage(text);
        co_return FirebaseCliResult{response.status, text,
                                    message.value_or(QStringLiteral("HTTP ") + QString::number(response.status))};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (isErrorKind(error, OrvaneError::Kind::Timeout))
            co_return FirebaseCliResult{1, QString(), googleTimeoutMessage};
        co_return FirebaseCliResult{1, QString(), errorText(error)};
    }
}

std::optional<Json> FirebaseCliHelper::_decodeJsonMap(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    Json parsed = Json::parse(trimmed.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<QString> FirebaseCliHelper::_googleApiErrorMessage(const QString &body)
{
    const std::optional<Json> object = _decodeJsonMap(body);
    if (!object)
        return std::nullopt;
    const Json &error = jsonMember(*object, "error");
    if (error.is_object()) {
        const QString message = jsonText(error, "message").trimmed();
        if (!message.isEmpty())
            return message;
        return std::nullopt;
    }
    if (error.is_string()) {
        const QString message = jsonValueText(error).trimmed();
        if (!message.isEmpty())
            return message;
    }
    return std::nullopt;
}

std::optional<QString> FirebaseCliHelper::googleOperationName(const QString &body)
{
    const std::optional<Json> object = _decodeJsonMap(body);
    if (!object)
        return std::nullopt;
    const QString name = jsonText(*object, "name").trimmed();
    if (name.isEmpty() || !name.contains(QLatin1String("operations/")))
        return std::nullopt;
    return name;
}

bool FirebaseCliHelper::googleOperationIsDone(const QString &body)
{
    const std::optional<Json> object = _decodeJsonMap(body);
    return object && jsonMember(*object, "done") == true;
}

std::optional<QString> FirebaseCliHelper::googleOperationErrorMessage(const QString &body)
{
    if (const std::optional<Json> object = _decodeJsonMap(body)) {
        const Json &error = jsonMember(*object, "error");
        if (error.is_object()) {
            const QString message = jsonText(error, "message").trimmed();
            if (!message.isEmpty())
                return message;
        }
    }
    return _googleApiErrorMessage(body);
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::_awaitGoogleJsonOperation(QString accessToken, QUrl operationUrl,
                                                                            QString timeoutMessage)
{
    const qint64 deadline = Clock::instance().nowMs() + kOperationWaitMs;
    while (Clock::instance().nowMs() < deadline) {
        QCoro::Task<FirebaseCliResult> polling = _httpJson("GET", accessToken, operationUrl);
        const FirebaseCliResult poll = co_await std::move(polling);
        if (poll.exitCode != 0)
            co_return poll;
        if (googleOperationIsDone(poll.stdoutText)) {
            const std::optional<QString> failure = googleOperationErrorMessage(poll.stdoutText);
            if (!failure || failure->isEmpty())
                co_return poll;
            co_return FirebaseCliResult{1, poll.stdoutText, *failure};
        }
        co_await Clock::delay(kOperationPollMs);
    }
    co_return FirebaseCliResult{1, QString(), timeoutMessage};
}

} // namespace orvane
