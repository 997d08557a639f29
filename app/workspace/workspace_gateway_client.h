#pragma once

#include "app/core/cancel_signal.h"
#include "app/core/subscription.h"
#include "app/workspace/workspace_json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvane {

class CloudWorkspaceSessionHelper;

// A file read: text for "utf8", bytes for "base64".
struct WorkspaceFileReadResult {
    QString encoding = QStringLiteral("utf8");
    QString content;
    QByteArray bytes;
};

// One file of a commit.
struct WorkspaceCommitFile {
    QString status;
    QString path;
    bool operator==(const WorkspaceCommitFile &) const = default;
};
// How a web build runs and whom it tells.
struct WebBuildOptions {
    static constexpr qint64 startBudgetMs = 900000;
    static constexpr qint64 logBudgetMs = 1200000;

    QString mode = QStringLiteral("preview"); // or "release"
    bool force = false;
    std::function<bool()> isCancelled;
    std::function<void(const QString &buildId)> onBuildStarted;
    std::function<void(const QString &line)> onLog;
};

class EmbeddedWorkspaceTransport;
class HttpWorkspaceGatewayTransport;
class WorkspaceGatewayTransport;

// Every call to a project's cloud workspace: one POST per attempt to the
// gateway with the project's session token and the route in headers,
// retries of booting and busy workspaces within 480 s, and a 20 s window in
// which an origin that stopped answering fails calls at once. Without a
// configured gateway the embedded workspace answers in process.
class WorkspaceGatewayClient {
public:
    using QueueListener = std::function<void(const QString &reason)>;

    // `base` gives the gateway address on every call (the setting
    // "workspaceGatewayEndpoint" by default); empty selects the embedded
    // workspace.
    explicit WorkspaceGatewayClient(CloudWorkspaceSessionHelper &sessions, std::function<QString()> base = {});
    ~WorkspaceGatewayClient();
    WorkspaceGatewayClient(const WorkspaceGatewayClient &) = delete;
    WorkspaceGatewayClient &operator=(const WorkspaceGatewayClient &) = delete;

    static WorkspaceGatewayClient &instance();

    CloudWorkspaceSessionHelper &sessions() { return m_sessions; }
    EmbeddedWorkspaceTransport &embeddedWorkspace() { return *m_embedded; }
    // False while no gateway address is set: the embedded workspace serves
    // files but runs no agent.
    bool runsAgents() const;

    // The retrying send every route uses; the reply's JSON object. Once
    // `cancel` fires, the call in flight is closed and nothing is retried.
    QCoro::Task<Json> _send(QString method, QString path, QString projectId, std::optional<Json> jsonBody = {},
                            std::optional<qint64> timeoutMs = {}, std::shared_ptr<CancelSignal> cancel = {});
    // One attempt (a 401 is re-sent once with a fresh token).
    QCoro::Task<Json> _sendOnce(QString method, QString path, QString projectId, std::optional<Json> jsonBody = {},
                                std::optional<qint64> timeoutMs = {}, std::shared_ptr<CancelSignal> cancel = {});

    bool isUnreachable() const;
    // Calls begun and not yet answered; the owner of a short-lived client
    // waits for none before it lets the client go.
    int requestsInFlight() const { return m_requestsInFlight; }
    void markOriginUnreachable();
    void noteAppForeground(bool foreground);

    // A listener hears the queue reasons of calls for its own project only.
    Subscription addQueueListener(const QString &projectId, QueueListener listener);
    void notifyQueueListeners(const QString &projectId, const QString &reason);

    // The route path and body after agent-chat routing: file, git and
    // web-build calls go to the branch of the chat the project has checked
    // out, unless the body names a chat.
    static std::pair<QString, std::optional<Json>> _withAgentChat(const QString &path, std::optional<Json> body,
                                                                  const QString &projectId);

    // ---- Routes --------------------------------------------------------------
    // File paths are made project-relative first.
    QCoro::Task<WorkspaceFileReadResult> readFileResult(QString projectId, QString path);
    // Fails with "workspace_file_is_binary:" + path for bytes.
    QCoro::Task<QString> readFile(QString projectId, QString path);
    QCoro::Task<void> writeFile(QString projectId, QString path, QString content,
                                QString encoding = QStringLiteral("utf8"));
    // One listing in flight, shared by the callers of its project.
    QCoro::Task<QStringList> listFiles(QString projectId);
    QCoro::Task<void> deletePath(QString projectId, QString path);
    QCoro::Task<void> renamePath(QString projectId, QString from, QString to);
    QCoro::Task<void> mkdir(QString projectId, QString path);

    QCoro::Task<Json> gitSnapshot(QString projectId);
    QCoro::Task<Json> ensureGit(QString projectId);
    QCoro::Task<Json> gitCommit(QString projectId, QString message);
    QCoro::Task<QList<WorkspaceCommitFile>> gitCommitFiles(QString projectId, QString sha);
    QCoro::Task<std::optional<QString>> gitShow(QString projectId, QString sha, QString path);
    QCoro::Task<Json> gitRestore(QString projectId, QStringList paths);
    QCoro::Task<Json> gitUndoLatest(QString projectId, QString sha);

    // One attempt; none on any failure (logged).
    QCoro::Task<std::optional<Json>> readProjectMachine(QString projectId);
    QCoro::Task<Json> switchProjectMachine(QString projectId, bool stop);
    // Reached through CloudWorkspaceSessionHelper::seedProject.
    QCoro::Task<void> seed(QString projectId, QString typeId, QString projectName);

    QCoro::Task<QStringList> listAgentBranches(QString projectId);
    QCoro::Task<QString> finishAgentBranch(QString projectId, QString chatId, bool force = true);
    QCoro::Task<Json> discardAgentBranch(QString projectId, QString chatId);
    // Never fails.
    QCoro::Task<void> cancelBuildWeb(QString projectId, QString buildId);
    // Builds the project's web app in its workspace and follows the build
    // log; the preview address, or none when cancelled or finished without
    // one.
    QCoro::Task<std::optional<QString>> buildWeb(std::optional<QString> agentChatId, QString projectId,
                                                 WebBuildOptions options = {});
    static std::optional<qint64> buildWebStartRetryDelay(const std::exception_ptr &error, int attempt);
    void clearUnreachable() { m_unreachableUntilMs.reset(); }
    QCoro::Task<Json> fetchPromptQueue(QString projectId);
    QCoro::Task<void> syncPromptQueue(QString projectId, bool handoff, qint64 seq, Json chats);

    QCoro::Task<Json> probeRun(QString projectId, QString runId);
    QCoro::Task<void> cancelRun(QString projectId, QString runId);
    // A blank billing turn id sends nothing.
    QCoro::Task<void> cancelTurn(QString projectId, QString billingTurnId);

    static QString encodePathComponent(const QString &id);

private:
    struct Listener {
        QString projectId;
        std::shared_ptr<QueueListener> callback;
    };

    WorkspaceGatewayTransport &transport();
    // A request whose client went while it waited stops there, before it
    // touches the client again.
    static void throwIfGone(const std::shared_ptr<bool> &alive);
    bool failureIsFromAppSleep(qint64 startMs, qint64 timeoutMs) const;
    void _armUnreachable(qint64 startMs, qint64 timeoutMs);
    QCoro::Task<Json> decodeReply(QString path, QByteArray body, QByteArray contentType);
    QCoro::Task<QStringList> listFilesOnce(QString projectId);

    struct SharedListing {
        QString projectId;
        std::shared_ptr<void> outcome; // detail::SharedOutcome<QStringList>
    };

    CloudWorkspaceSessionHelper &m_sessions;
    std::function<QString()> m_base;
    std::unique_ptr<HttpWorkspaceGatewayTransport> m_http;
    std::unique_ptr<EmbeddedWorkspaceTransport> m_embedded;
    std::optional<qint64> m_unreachableUntilMs;
    int m_requestsInFlight = 0;
    std::optional<qint64> m_lastBackgroundAtMs;
    std::optional<qint64> m_lastForegroundAtMs;
    std::shared_ptr<std::map<quint64, Listener>> m_listeners = std::make_shared<std::map<quint64, Listener>>();
    quint64 m_nextListenerId = 0;
    std::optional<SharedListing> m_listing;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
