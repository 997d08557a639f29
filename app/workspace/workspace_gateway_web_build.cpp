// The hosted web build: start with retries, then follow the build log.
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/workspace/workspace_gateway_client.h"
#include "app/workspace/workspace_gateway_rules.h"

namespace orvane {

namespace {
// An unset isCancelled callback counts as not cancelled; it is tested first so that an empty
// function is not called.
bool webBuildCancelled(const WebBuildOptions &options) { return options.isCancelled && options.isCancelled(); }
} // namespace

// Gives the wait before the next start attempt, or nullopt when the failure is final. State errors
// are judged by the runner's starting delay first and by their HTTP status second; other errors
// get the transport back-off, provided they are retryable.
std::optional<qint64> WorkspaceGatewayClient::buildWebStartRetryDelay(const std::exception_ptr &error, int attempt)
{
    using Rules = WorkspaceGatewayRules;
    if (Rules::isStateError(error)) {
        if (auto booting = Rules::runnerStartingDelay(error))
            return booting;
        const auto parsed = Rules::parseHttpError(error);
        // A parsed 503 goes on to capacityRetryDelay, which may still refuse; a 404 or 500 falls
        // through to nullopt and ends the start at once.
        if (parsed && parsed->status >= 502)
            return Rules::capacityRetryDelay(attempt, error);
        return std::nullopt;
    }
    if (Rules::isRetryablePollError(error))
        return Rules::transportRetryDelay(attempt);
    return std::nullopt;
}

// Runs in two phases: the first loop obtains a build id, the second polls the log from a growing
// position until a final status. An empty result means cancelled, or ready without a preview
// address; failures are thrown.
QCoro::Task<std::optional<QString>> WorkspaceGatewayClient::buildWeb(std::optional<QString> agentChatId,
                                                                     QString projectId, WebBuildOptions options)
{
    // This copy lives in the coroutine frame, so the flag outlasts the client and can be checked
    // after each delay.
    const std::shared_ptr<bool> alive = m_alive;
    clearUnreachable();
    const qint64 startedMs = Clock::instance().nowMs();
    int attempt = 0;
    QString buildId;
    while (true) {
        if (webBuildCancelled(options))
            co_return std::nullopt;
        // A catch handler may not contain co_await, so the exception is kept here and the wait
        // happens after the block.
        std::exception_ptr failure;
        try {
            Json body = Json::object();
            body["mode"] = options.mode.toStdString();
            if (options.force)
                body["force"] = true;
            const QString chat = agentChatId.value_or(QString()).trimmed();
            if (!chat.isEmpty())
                body["agentChatId"] = chat.toStdString();
            const Json reply = co_await _send(QStringLiteral("POST"), QStringLiteral("/v1/build-web"), projectId, body,
                                              180000);
            buildId = jsonText(reply, "buildId").trimmed();
            if (!buildId.isEmpty() && options.onBuildStarted)
                options.onBuildStarted(buildId);
            // Cancellation can arrive while the request is in flight, when the build has already
            // been started, so it is cancelled by its id. An exception from that call lands in the
            // catch below like a failed start.
            if (webBuildCancelled(options)) {
                co_await cancelBuildWeb(projectId, buildId);
                co_return std::nullopt;
            }
            break;
        } catch (...) {
            failure = std::current_exception();
        }
        const auto delay = buildWebStartRetryDelay(failure, attempt);
        // The coming wait counts against the budget: with 5,000 ms left, a delay of 6,000 ms
        // rethrows now instead of sleeping first.
        if (!delay || Clock::instance().nowMs() - startedMs + *delay > WebBuildOptions::startBudgetMs)
            std::rethrow_exception(failure);
        co_await Clock::delay(*delay);
        throwIfGone(alive);
        ++attempt;
    }

    // The log phase has its own clock, so time spent on start retries does not shorten it.
    const qint64 logStartedMs = Clock::instance().nowMs();
    qint64 position = 0;
    int timeoutsInRow = 0;
    while (true) {
        if (Clock::instance().nowMs() - logStartedMs >= WebBuildOptions::logBudgetMs)
            throw timeoutError(WebBuildOptions::logBudgetMs, QStringLiteral("hosted web build"));
        if (webBuildCancelled(options)) {
            co_await cancelBuildWeb(projectId, buildId);
            co_return std::nullopt;
        }
        Json reply;
        bool polled = false;
        try {
            reply = co_await _send(QStringLiteral("GET"), QStringLiteral("/v1/build-web?after=") + QString::number(position),
                                   projectId, std::nullopt, 12000);
            polled = true;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!WorkspaceGatewayRules::isRetryablePollError(error))
                throw;
            if (WorkspaceGatewayRules::isTimeoutError(error)) {
                // Eight timeouts in a row end the build only if the client also counts as
                // unreachable; otherwise the count starts again. At 12 s a poll with 0.8 s pauses,
                // that is roughly 100 s.
                if (++timeoutsInRow >= 8) {
                    if (isUnreachable())
                        throw OrvaneError(OrvaneError::Kind::Timeout, QStringLiteral("workspace_gateway_unreachable"));
                    timeoutsInRow = 0;
                }
            } else {
                timeoutsInRow = 0;
            }
        }
        // The position has not moved, so the next poll asks for the same part of the log again.
        if (!polled) {
            co_await Clock::delay(800);
            throwIfGone(alive);
            continue;
        }
        const QString log = jsonText(reply, "log");
        // Lines go out before the status is read, so the last ones reach onLog even when this
        // reply ends the build. Trailing whitespace, such as the \r of a CRLF, is cut; indentation
        // stays.
        for (const QString &raw : log.split(QLatin1Char('\n'))) {
            QString line = raw;
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            if (!line.isEmpty() && options.onLog)
                options.onLog(line);
        }
        const std::optional<qint64> reported = jsonLenientInt(reply, "logLength");
        // The position never moves back. From 100, a reported 140 gives 140; a reported 90, or
        // none, with 30 characters of log gives 130.
        const qint64 next = reported && *reported >= position ? *reported : position + log.size();
        const QString status = jsonText(reply, "status");
        if (status == QLatin1String("ready")) {
            const QString preview = jsonText(reply, "previewUrl").trimmed();
            co_return preview.isEmpty() ? std::nullopt : std::optional<QString>(preview);
        }
        if (status == QLatin1String("error")) {
            const QString error = jsonText(reply, "error").trimmed();
            throw OrvaneError(OrvaneError::Kind::State,
                              QStringLiteral("workspace_web_build:") + (error.isEmpty() ? QStringLiteral("build_failed") : error));
        }
        if (status == QLatin1String("cancelled"))
            co_return std::nullopt;
        // Any status not handled above means another poll, until the log budget runs out.
        co_await Clock::delay(1000);
        throwIfGone(alive);
        position = next;
        timeoutsInRow = 0;
    }
}

} // namespace orvane
