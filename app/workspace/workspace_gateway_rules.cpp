/*
 * Sorts gateway routes by path and failures by error text, and works out how long to wait before
 * another try. Nothing is sent or awaited here: a caller such as gitCommit passes in its exception
 * and sleeps for the delay it gets back, and no delay means this rule gives no reason to wait.
 * HTTP failures are recognised by text of the form "workspace_http_503:" followed by the reply
 * body; parseHttpError takes it apart, and the booting, busy, queue and delay rules work on the
 * pieces.
 */
#include "app/workspace/workspace_gateway_rules.h"

#include "app/core/errors.h"
#include "app/workspace/workspace_json.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvane {

// Drops the query so that the exact comparisons below still match: "/v1/files?x=1" becomes
// "/v1/files".
QString WorkspaceGatewayRules::pathOnly(const QString &pathWithQuery)
{
    const int q = pathWithQuery.indexOf(QLatin1Char('?'));
    return q < 0 ? pathWithQuery : pathWithQuery.left(q);
}

// Matches anywhere in the path, unlike the exact tests below, so "/v1/runs/7/events" counts. An
// "/events" inside the query does not.
bool WorkspaceGatewayRules::isEventsPath(const QString &path) { return pathOnly(path).contains(QLatin1String("/events")); }

// Exact, so "/v1/turns/5/cancel" is not a turn start.
bool WorkspaceGatewayRules::isStartTurnPath(const QString &path) { return pathOnly(path) == QLatin1String("/v1/turns"); }

bool WorkspaceGatewayRules::isWebBuildPath(const QString &path)
{
    const QString p = pathOnly(path);
    return p == QLatin1String("/v1/build-web") || p == QLatin1String("/v1/build-web/cancel");
}

bool WorkspaceGatewayRules::isMachinePath(const QString &path)
{
    const QString p = pathOnly(path);
    return p == QLatin1String("/v1/machine") || p == QLatin1String("/v1/machine/switch");
}

// The HTTP method is not known here, so the GET listing of "/v1/files" falls under the same rule
// as the PUT. "/v1/files/read" does not.
bool WorkspaceGatewayRules::isDiskWritePath(const QString &path)
{
    const QString p = pathOnly(path);
    return p == QLatin1String("/v1/files") || p == QLatin1String("/v1/files/mkdir") ||
           p == QLatin1String("/v1/files/delete") || p == QLatin1String("/v1/files/rename");
}

bool WorkspaceGatewayRules::isGitWritePath(const QString &path)
{
    const QString p = pathOnly(path);
    return p == QLatin1String("/v1/git/commit") || p == QLatin1String("/v1/git/undo") ||
           p == QLatin1String("/v1/git/restore");
}

// The four predicates from here on exempt different routes, so a new route must be checked against
// each. A turn start, for example, fails fast here, yet its own timeout does not mark the origin.
bool WorkspaceGatewayRules::failFastWhenUnreachable(const QString &path)
{
    return !(isEventsPath(path) || isWebBuildPath(path) || isMachinePath(path) || isDiskWritePath(path) ||
             isGitWritePath(path));
}

bool WorkspaceGatewayRules::markUnreachableOnTimeout(const QString &path)
{
    return !(isEventsPath(path) || isStartTurnPath(path) || isWebBuildPath(path) || isMachinePath(path) ||
             isDiskWritePath(path) || isGitWritePath(path));
}

// Disk and git writes are not exempt here, though they are for timeouts: "/v1/git/commit" gives
// true here and false above.
bool WorkspaceGatewayRules::markUnreachableForStatus(const QString &path)
{
    return !(isEventsPath(path) || isWebBuildPath(path) || isStartTurnPath(path) || isMachinePath(path));
}

// The shortest list of exemptions: a turn start counts here, although it does not for a timeout or
// a status.
bool WorkspaceGatewayRules::markUnreachableOnTransportError(const QString &path)
{
    return !(isMachinePath(path) || isWebBuildPath(path) || isEventsPath(path));
}

bool WorkspaceGatewayRules::isDeadTlsError(const QString &text)
{
    const QString t = text.toLower();
    // The text is lowercased first, so markers added here must be in lower case.
    for (const char *marker : {"handshakeexception", "certificate_verify_failed", "tlsv1", "tls alert", "ssl routines"}) {
        if (t.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

bool WorkspaceGatewayRules::isDeadTlsError(const std::exception_ptr &error) { return isDeadTlsError(errorText(error)); }

bool WorkspaceGatewayRules::isStateError(const std::exception_ptr &error)
{
    return isErrorKind(error, OrvaneError::Kind::State);
}

bool WorkspaceGatewayRules::isTimeoutError(const std::exception_ptr &error)
{
    return isErrorKind(error, OrvaneError::Kind::Timeout);
}

// The order of the tests decides. An unreachable origin and a 404 are settled before isTimeout is
// looked at, and TLS failures before the general markers: "ClientException: HandshakeException" is
// not retried, although "clientexception" is in the list below.
bool WorkspaceGatewayRules::isRetryablePollErrorText(const QString &text, bool isTimeout)
{
    const QString t = text.toLower();
    if (t.contains(QLatin1String("workspace_gateway_unreachable")))
        return false;
    // A 404 is worth another poll only when the text says the runner is asleep.
    if (t.contains(QLatin1String("workspace_http_404")))
        return t.contains(QLatin1String("runner_asleep"));
    if (isDeadTlsError(t))
        return false;
    if (isTimeout)
        return true;
    for (const char *marker : {"timeoutexception", "socketexception", "clientexception", "connection reset",
                               "connection closed", "connection refused", "workspace_http_502", "workspace_http_503",
                               "workspace_http_504"}) {
        if (t.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

bool WorkspaceGatewayRules::isRetryablePollError(const std::exception_ptr &error)
{
    return isRetryablePollErrorText(errorText(error), isTimeoutError(error));
}

// The pattern may stand anywhere in the text, and what follows the colon is parsed as JSON. A body
// with error "runner_starting" and retryAfterMs 5000 after "workspace_http_503:" gives status 503
// and those two values.
std::optional<WorkspaceHttpError> WorkspaceGatewayRules::parseHttpError(const QString &text)
{
    static const QRegularExpression statusPattern(QStringLiteral("workspace_http_(\\d{3}):"));
    const QRegularExpressionMatch match = statusPattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    WorkspaceHttpError parsed;
    parsed.status = match.captured(1).toInt();
    const QString rest = text.mid(match.capturedEnd());
    try {
        const Json decoded = Json::parse(rest.toStdString());
        if (decoded.is_object()) {
            parsed.error = jsonText(decoded, "error");
            // 0 stands for no advice; the delay functions use the value only from 1 up.
            parsed.retryAfterMs = jsonLenientInt(decoded, "retryAfterMs").value_or(0);
            parsed.reason = jsonText(decoded, "reason");
        }
    } catch (const Json::exception &) {
        // Not JSON: a proxy's page; the status alone classifies it.
    }
    return parsed;
}

std::optional<WorkspaceHttpError> WorkspaceGatewayRules::parseHttpError(const std::exception_ptr &error)
{
    return parseHttpError(errorText(error));
}

// True only for a JSON object with an "error" member. The test for "{" spares parsing a proxy's
// HTML page or an empty body.
bool WorkspaceGatewayRules::answeredByGateway(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    if (!trimmed.startsWith('{'))
        return false;
    try {
        const Json decoded = Json::parse(trimmed.toStdString());
        return decoded.is_object() && jsonHas(decoded, "error");
    } catch (const Json::exception &) {
        return false;
    }
}

bool WorkspaceGatewayRules::isBootingWorkspaceError(const std::optional<WorkspaceHttpError> &parsed,
                                                    const QString &text)
{
    if (!parsed)
        return false;
    // This code counts with whatever status it came; the codes below need a 503.
    if (parsed->error == QLatin1String("runner_starting"))
        return true;
    if (parsed->status != 503)
        return false;
    const QString code = parsed->error.toLower();
    for (const char *exact : {"invalid_json", "lease_unavailable", "runner_unavailable", "settle_forbidden",
                              "settle_unauthorized"}) {
        if (code == QLatin1String(exact))
            return true;
    }
    // The "<" test looks at the error member, not the body. A 503 whose body is not JSON has an
    // empty code and counts only if its text says "still starting".
    return code.startsWith(QLatin1String("lease_http_")) || code.contains(QLatin1String("forbidden")) ||
           code.startsWith(QLatin1Char('<')) || text.toLower().contains(QLatin1String("still starting"));
}

bool WorkspaceGatewayRules::isBusyCode(const QString &code)
{
    return code == QLatin1String("workspace_busy") || code == QLatin1String("project_runner_busy") ||
           code == QLatin1String("cursor_capacity") || code == QLatin1String("machine_busy");
}

// An empty string means there is no queue reason to report. A known waiting code is its own
// reason; other booting failures take the reply's reason or fall back to "pod_booting", as a 503
// "lease_unavailable" without a reason does.
QString WorkspaceGatewayRules::queueReasonFor(const std::exception_ptr &error)
{
    const QString text = errorText(error);
    const auto parsed = parseHttpError(text);
    if (!parsed)
        return QString();
    if (parsed->error == QLatin1String("runner_starting"))
        return parsed->reason.isEmpty() ? QStringLiteral("pod_booting") : parsed->reason;
    for (const char *code : {"waiting_for_node", "pod_booting", "workspace_busy", "project_runner_busy"}) {
        if (parsed->error == QLatin1String(code))
            return parsed->error;
    }
    if (isBootingWorkspaceError(parsed, text))
        return parsed->reason.isEmpty() ? QStringLiteral("pod_booting") : parsed->reason;
    return QString();
}

std::optional<qint64> WorkspaceGatewayRules::runnerStartingDelay(const std::exception_ptr &error)
{
    const QString text = errorText(error);
    const auto parsed = parseHttpError(text);
    if (!isBootingWorkspaceError(parsed, text))
        return std::nullopt;
    // Without advice the wait is 3 s. Advice is held between 1 s and 15 s: 200 becomes 1000 and
    // 60000 becomes 15000. parsed is set here, because the booting test rejects an empty one.
    const qint64 asked = parsed->retryAfterMs >= 1 ? parsed->retryAfterMs : 3000;
    return std::clamp<qint64>(asked, 1000, 15000);
}

std::optional<qint64> WorkspaceGatewayRules::capacityRetryDelay(int attempt, const std::exception_ptr &error)
{
    const auto parsed = parseHttpError(error);
    if (!parsed)
        return std::nullopt;
    const int status = parsed->status;
    if (status != 429 && status != 500 && status != 502 && status != 503 && status != 504)
        return std::nullopt;
    // 429 and 500 are waited out only with a busy code, while 502, 503 and 504 qualify with any
    // code.
    if ((status == 429 || status == 500) && !isBusyCode(parsed->error))
        return std::nullopt;
    if (parsed->retryAfterMs >= 1)
        return std::clamp<qint64>(parsed->retryAfterMs, 1000, 60000);
    // attempt counts from 0 and must not be negative, since it is a shift width. Waits run 2, 4,
    // 8, 16 and then 30 s, where 32 is cut; for "cursor_capacity" they run 10, 20 and then 30 s.
    const qint64 factor = qint64(1) << std::min(attempt, 4);
    if (parsed->error == QLatin1String("cursor_capacity"))
        return std::clamp<qint64>(10000 * factor, 10000, 30000);
    return std::clamp<qint64>(2000 * factor, 2000, 30000);
}

// Waits 2, 4, 8 and then 16 s; the cap on attempt keeps the shift small however long the retries
// go on.
qint64 WorkspaceGatewayRules::transportRetryDelay(int attempt)
{
    return std::clamp<qint64>(2000 * (qint64(1) << std::min(attempt, 3)), 2000, 16000);
}

} // namespace orvane
