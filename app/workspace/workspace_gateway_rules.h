#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace orvane {

// A gateway status error taken apart: "workspace_http_<status>:<body>".
struct WorkspaceHttpError {
    QString error;
    QString reason;
    qint64 retryAfterMs = 0;
    int status = 0;
};

// The error classifiers of the gateway client, read by the route, turn and
// web-build operations too. They work on the error's text form, which is the
// contract between layers.
class WorkspaceGatewayRules {
public:
    static constexpr qint64 unreachableWindowMs = 20000;
    static constexpr qint64 retryBudgetMs = 480000;
    static constexpr qint64 defaultAttemptTimeoutMs = 30000;
    static constexpr qint64 foregroundGraceMs = 8000;
    static constexpr qint64 sleepOverrunMs = 2000;

    // Path classes, on the path before its first "?".
    static QString pathOnly(const QString &pathWithQuery);
    static bool isEventsPath(const QString &path);
    static bool isStartTurnPath(const QString &path);
    static bool isWebBuildPath(const QString &path);
    static bool isMachinePath(const QString &path);
    static bool isDiskWritePath(const QString &path);
    static bool isGitWritePath(const QString &path);

    static bool failFastWhenUnreachable(const QString &path);
    static bool markUnreachableOnTimeout(const QString &path);
    static bool markUnreachableForStatus(const QString &path);
    // Whether a non-HTTP failure of this path may open the window at all.
    static bool markUnreachableOnTransportError(const QString &path);

    static bool isDeadTlsError(const QString &text);
    static bool isDeadTlsError(const std::exception_ptr &error);
    static bool isRetryablePollError(const std::exception_ptr &error);
    static bool isRetryablePollErrorText(const QString &text, bool isTimeout);
    static std::optional<WorkspaceHttpError> parseHttpError(const QString &text);
    static std::optional<WorkspaceHttpError> parseHttpError(const std::exception_ptr &error);
    // The reply body came from the gateway itself (a JSON object with an
    // error), not from a proxy in front of it.
    static bool answeredByGateway(const QByteArray &body);
    static bool isBootingWorkspaceError(const std::optional<WorkspaceHttpError> &parsed, const QString &text);
    static QString queueReasonFor(const std::exception_ptr &error);
    static std::optional<qint64> runnerStartingDelay(const std::exception_ptr &error);
    static std::optional<qint64> capacityRetryDelay(int attempt, const std::exception_ptr &error);
    static bool isBusyCode(const QString &code);
    // Back-off of transport failures on the write and machine paths.
    static qint64 transportRetryDelay(int attempt);

    static bool isStateError(const std::exception_ptr &error);
    static bool isTimeoutError(const std::exception_ptr &error);
};

} // namespace orvane
