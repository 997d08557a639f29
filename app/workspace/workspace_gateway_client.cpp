/*
 * Sends the workspace calls of the app to the remote gateway or, when no endpoint is set, to the
 * routes in process. _send() is the retry loop around _sendOnce(), which gets a token, adds the
 * agent chat, sends, renews a refused token once and decodes the reply. Failures that point at the
 * origin set a time mark under which chosen paths fail at once, unless the app's own sleep
 * explains them. The client can be destroyed while a call waits, so the coroutines hold the shared
 * alive flag and check it after a wait before they touch a member.
 */
#include "app/workspace/workspace_gateway_client.h"
#include "app/workspace/embedded_workspace_files.h"
#include "app/workspace/embedded_workspace_git.h"
#include "app/workspace/embedded_workspace_web_build.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/secret_redaction.h"
#include "app/platform/app_constant.h"
#include "app/platform/background_isolate_helper.h"
#include "app/workspace/agent_branch_session.h"
#include "app/workspace/cloud_workspace_session_helper.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/http_workspace_gateway_transport.h"
#include "app/workspace/workspace_gateway_rules.h"

#include <QScopeGuard>
#include <QStringDecoder>
#include <QUrl>

namespace orvane {

using Rules = WorkspaceGatewayRules;

// An empty base function stands for the app's endpoint setting. The HTTP transport gets its own
// copy of m_base, so m_base must be initialised before it.
WorkspaceGatewayClient::WorkspaceGatewayClient(CloudWorkspaceSessionHelper &sessions, std::function<QString()> base)
    : m_sessions(sessions),
      m_base(base ? std::move(base) : std::function<QString()>(&AppConstant::workspaceGatewayEndpoint)),
      m_http(std::make_unique<HttpWorkspaceGatewayTransport>(m_base)),
      m_embedded(std::make_unique<EmbeddedWorkspaceTransport>())
{
    EmbeddedWorkspaceFiles::install(*m_embedded);
    EmbeddedWorkspaceGit::install(*m_embedded);
    EmbeddedWorkspaceWebBuild::install(*m_embedded);
}

// Suspended calls share this flag and throw on waking instead of using the destroyed client.
WorkspaceGatewayClient::~WorkspaceGatewayClient() { *m_alive = false; }

void WorkspaceGatewayClient::throwIfGone(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("workspace_client_gone"));
}

WorkspaceGatewayClient &WorkspaceGatewayClient::instance()
{
    static WorkspaceGatewayClient client(CloudWorkspaceSessionHelper::instance());
    return client;
}

WorkspaceGatewayTransport &WorkspaceGatewayClient::transport()
{
    // Decided anew for each attempt, so setting or clearing the endpoint takes effect without a
    // restart.
    if (m_base().trimmed().isEmpty())
        return *m_embedded;
    return *m_http;
}

bool WorkspaceGatewayClient::runsAgents() const { return !m_base().trimmed().isEmpty(); }

bool WorkspaceGatewayClient::isUnreachable() const
{
    // The mark runs out by itself: once the clock reaches the stored time the origin counts as
    // reachable again.
    return m_unreachableUntilMs && Clock::instance().nowMs() < *m_unreachableUntilMs;
}

void WorkspaceGatewayClient::markOriginUnreachable()
{
    m_unreachableUntilMs = Clock::instance().nowMs() + Rules::unreachableWindowMs;
}

void WorkspaceGatewayClient::noteAppForeground(bool foreground)
{
    const qint64 now = Clock::instance().nowMs();
    if (foreground) {
        m_lastForegroundAtMs = now;
        // Failures from before the app came back say little about the network now, so the next
        // call may try at once.
        m_unreachableUntilMs.reset();
    } else {
        m_lastBackgroundAtMs = now;
    }
}

Subscription WorkspaceGatewayClient::addQueueListener(const QString &projectId, QueueListener listener)
{
    const quint64 id = ++m_nextListenerId;
    m_listeners->emplace(id, Listener{projectId.trimmed(), std::make_shared<QueueListener>(std::move(listener))});
    // The weak pointer lets the subscription outlive the client; removing the listener then does
    // nothing.
    std::weak_ptr<std::map<quint64, Listener>> weak = m_listeners;
    return Subscription([weak, id] {
        if (auto listeners = weak.lock())
            listeners->erase(id);
    });
}

void WorkspaceGatewayClient::notifyQueueListeners(const QString &projectId, const QString &reason)
{
    const QString project = projectId.trimmed();
    // Holding the map here keeps it alive even if a listener destroys the client during the round.
    auto listeners = m_listeners;
    // A snapshot: listeners may remove themselves while they are told.
    const std::map<quint64, Listener> snapshot = *listeners;
    for (const auto &[id, listener] : snapshot) {
        // The count check skips a listener that an earlier one has just removed. One added during
        // the round is not in the snapshot and is told from the next round on.
        if (listener.projectId == project && listeners->count(id))
            (*listener.callback)(reason);
    }
}

// Tells whether a failed call can be blamed on the app having slept: it went to the background at
// or after the call's start, came back only a moment ago, or the call took far longer than its
// limit allows. In the last case the timers themselves must have stood still, as a running one
// would have ended the call near timeoutMs.
bool WorkspaceGatewayClient::failureIsFromAppSleep(qint64 startMs, qint64 timeoutMs) const
{
    const qint64 now = Clock::instance().nowMs();
    if (m_lastBackgroundAtMs && startMs <= *m_lastBackgroundAtMs)
        return true;
    if (m_lastForegroundAtMs && now - *m_lastForegroundAtMs < Rules::foregroundGraceMs)
        return true;
    const qint64 allowed = timeoutMs > 0 ? timeoutMs + Rules::sleepOverrunMs : Rules::sleepOverrunMs;
    return now - startMs > allowed;
}

void WorkspaceGatewayClient::_armUnreachable(qint64 startMs, qint64 timeoutMs)
{
    if (!failureIsFromAppSleep(startMs, timeoutMs))
        markOriginUnreachable();
}

std::pair<QString, std::optional<Json>> WorkspaceGatewayClient::_withAgentChat(const QString &path,
                                                                                std::optional<Json> body,
                                                                                const QString &projectId)
{
    // Only the files, git and web build routes depend on which agent chat's checkout they work on;
    // other paths pass unchanged.
    if (!path.startsWith(QLatin1String("/v1/files")) && !path.startsWith(QLatin1String("/v1/git")) &&
        !path.startsWith(QLatin1String("/v1/build-web")))
        return {path, std::move(body)};
    QString chatId;
    // A chat named in the body wins over the one checked out for the project.
    if (body)
        chatId = jsonText(*body, "agentChatId").trimmed();
    if (chatId.isEmpty())
        chatId = AgentBranchSession::checkoutChatId(projectId).value_or(QString());
    if (chatId.isEmpty())
        return {path, std::move(body)};

    // The id goes into the query, replacing one already there. With chat "c 1",
    // "/v1/files?path=a&agentChatId=b" becomes "/v1/files?path=a&agentChatId=c%201", and "/v1/git"
    // becomes "/v1/git?agentChatId=c%201".
    const int q = path.indexOf(QLatin1Char('?'));
    const QString base = q < 0 ? path : path.left(q);
    QStringList items = q < 0 ? QStringList() : path.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    const QString item = QStringLiteral("agentChatId=") + QString::fromLatin1(QUrl::toPercentEncoding(chatId));
    bool replaced = false;
    for (QString &existing : items) {
        if (existing.section(QLatin1Char('='), 0, 0) == QLatin1String("agentChatId")) {
            existing = item;
            replaced = true;
        }
    }
    if (!replaced)
        items.append(item);
    std::optional<Json> routedBody = std::move(body);
    // Query and body must name the same chat; a body that is not an object has no place for it.
    if (routedBody && routedBody->is_object())
        (*routedBody)["agentChatId"] = chatId.toStdString();
    return {base + QLatin1Char('?') + items.join(QLatin1Char('&')), std::move(routedBody)};
}

namespace {

// Body and type in one value, so that the decoder takes a single argument both here and on the
// worker.
struct ReplyBody {
    QByteArray body;
    QByteArray contentType;
};

// The reply as the object it holds; the empty object for a blank body.
Json decodeReplyBody(const ReplyBody &reply)
{
    QString text;
    const int charsetAt = reply.contentType.toLower().indexOf("charset=");
    std::optional<QStringDecoder> decoder;
    if (charsetAt >= 0) {
        // "charset=" is 8 characters long. From "text/plain; charset="latin1"; x=y" this cuts
        // "latin1", without quotes or further parameters.
        const QByteArray name = reply.contentType.mid(charsetAt + 8).split(';').first().trimmed().replace("\"", "");
        decoder.emplace(name.constData());
    }
    // An unknown charset name gives an invalid decoder, and the body is then read as UTF-8.
    if (decoder && decoder->isValid())
        text = decoder->decode(reply.body);
    else
        text = QString::fromUtf8(reply.body);
    if (text.trimmed().isEmpty())
        return Json::object();
    return decodeWorkspaceJsonObject(text);
}

QByteArray dumpRequestBody(const Json &body) { return QByteArray::fromStdString(body.dump()); }

// The bytes of the texts a request body carries at its top level.
qint64 requestTextBytes(const Json &body)
{
    // A cheap measure for whether dumping is worth a worker: {"path":"a.txt","content":"hello"}
    // counts 5 + 5 = 10. Keys and nested values are left out.
    qint64 bytes = 0;
    if (!body.is_object())
        return bytes;
    for (const Json &member : body)
        if (member.is_string())
            bytes += qint64(member.get_ref<const std::string &>().size());
    return bytes;
}

} // namespace

QCoro::Task<Json> WorkspaceGatewayClient::decodeReply(QString path, QByteArray body, QByteArray contentType)
{
    // Decoding the text is as costly as parsing it: a file's read of
    // megabytes goes to the worker whole.
    const bool offload = Rules::isEventsPath(path) || body.size() >= AppConstant::backgroundOffloadMinLength;
    ReplyBody reply;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    if (!offload)
        co_return decodeReplyBody(reply);
    const qint64 size = reply.body.size();
    co_return co_await BackgroundIsolateHelper::instance().run(&decodeReplyBody, reply,
                                                               BackgroundRunOptions{size, true});
}

QCoro::Task<Json> WorkspaceGatewayClient::_sendOnce(QString method, QString path, QString projectId,
                                                    std::optional<Json> jsonBody, std::optional<qint64> timeoutMs,
                                                    std::shared_ptr<CancelSignal> cancel)
{
    const std::shared_ptr<bool> alive = m_alive;
    ++m_requestsInFlight;
    // Runs on each way out, exceptions included. It tests the flag first because the counter is
    // gone when the client is.
    const auto answered = qScopeGuard([this, alive] {
        if (*alive)
            --m_requestsInFlight;
    });
    std::optional<QString> token = co_await m_sessions.tokenFor(projectId);
    throwIfGone(alive);
    if (!token || token->isEmpty())
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("workspace_session_missing"));
    // Paths outside this rule are still sent during the window, and a reply to one of them ends it
    // early.
    if (isUnreachable() && Rules::failFastWhenUnreachable(path))
        throw OrvaneError(OrvaneError::Kind::Timeout, QStringLiteral("workspace_gateway_unreachable"));
    // The reference belongs to the client, so it may be used after a wait only once throwIfGone()
    // has passed.
    WorkspaceGatewayTransport &via = transport();
    via.checkReady();

    // The rules further down are asked about the original path, not the routed one.
    auto [routedPath, routedBody] = _withAgentChat(path, std::move(jsonBody), projectId);
    WorkspaceTransportRequest request;
    request.method = method;
    request.pathWithQuery = routedPath;
    request.projectId = projectId.trimmed();
    request.timeoutMs = timeoutMs.value_or(Rules::defaultAttemptTimeoutMs);
    request.cancel = cancel;
    if (routedBody) {
        // Quoting the text of a large save takes longer than a frame lasts.
        const qint64 textBytes = requestTextBytes(*routedBody);
        if (textBytes >= AppConstant::backgroundOffloadMinLength) {
            // The body moves into the job and is not read here again; only its bytes come back.
            QCoro::Task<QByteArray> dumping =
                FileJobs::run([body = std::move(*routedBody)] { return dumpRequestBody(body); });
            request.body = co_await std::move(dumping);
            throwIfGone(alive);
        } else {
            request.body = dumpRequestBody(*routedBody);
        }
    }

    WorkspaceTransportReply reply;
    qint64 startMs = 0;
    // At most two sends: the second happens only after a 401 to the first. The request is passed
    // by copy, so its body is still there for the second.
    for (int send = 0;; ++send) {
        request.token = *token;
        startMs = Clock::instance().nowMs();
        std::exception_ptr failure;
        try {
            reply = co_await via.send(request);
        } catch (...) {
            failure = std::current_exception();
        }
        throwIfGone(alive);
        // A call its caller closed says nothing about the origin.
        if (failure && cancel && cancel->isCancelled())
            std::rethrow_exception(failure);
        if (failure) {
            // Timeouts and transport errors have separate path rules for setting the mark. A text
            // with "workspace_http_" stems from a reply, so it does not show that the origin is
            // out of reach.
            if (Rules::isTimeoutError(failure)) {
                if (Rules::markUnreachableOnTimeout(path))
                    _armUnreachable(startMs, request.timeoutMs);
            } else if (Rules::markUnreachableOnTransportError(path)) {
                const QString text = errorText(failure);
                if (Rules::isDeadTlsError(text) ||
                    (Rules::isRetryablePollError(failure) && !text.contains(QLatin1String("workspace_http_"))))
                    _armUnreachable(startMs, request.timeoutMs);
            }
            std::rethrow_exception(failure);
        }
        // A reply of whatever status proves that something answered. A gateway error from a proxy
        // may set the mark again below.
        m_unreachableUntilMs.reset();
        // A second 401 leaves the loop and is reported as an error like other statuses.
        if (reply.status != 401 || send > 0)
            break;
        // A refused token is not kept until it nears its expiry: mint anew
        // and try once more.
        m_sessions.evict(projectId);
        token = co_await m_sessions.tokenFor(projectId);
        throwIfGone(alive);
        if (!token || token->isEmpty())
            throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("workspace_session_missing"));
    }

    if (reply.status >= 200 && reply.status < 300) {
        // Its caller goes on with the client once it has the reply.
        Json decoded = co_await decodeReply(path, reply.body, reply.contentType);
        throwIfGone(alive);
        co_return decoded;
    }
    // These statuses can come from a proxy in front of a gateway that is down; when the body shows
    // that the gateway itself answered, it is reachable.
    if ((reply.status == 502 || reply.status == 503 || reply.status == 504) &&
        !Rules::answeredByGateway(reply.body) && Rules::markUnreachableForStatus(path))
        _armUnreachable(startMs, request.timeoutMs);
    // Error texts travel into logs and reports: whatever a reply echoes of a
    // credential is masked.
    throw OrvaneError(OrvaneError::Kind::State,
                      QStringLiteral("workspace_http_%1:").arg(reply.status) +
                          SecretRedaction::redact(QString::fromUtf8(reply.body)));
}

// Repeats _sendOnce() until it succeeds, the error is not worth a retry, or the next wait would go
// past the budget. The budget counts from the first attempt and includes the time spent in sends;
// timeoutMs limits each send, not the whole.
QCoro::Task<Json> WorkspaceGatewayClient::_send(QString method, QString path, QString projectId,
                                                std::optional<Json> jsonBody, std::optional<qint64> timeoutMs,
                                                std::shared_ptr<CancelSignal> cancel)
{
    const std::shared_ptr<bool> alive = m_alive;
    int attempt = 0;
    const qint64 startMs = Clock::instance().nowMs();
    for (;;) {
        // The error is carried out of the handler because C++ allows no co_await inside a catch
        // block, and the delay below needs one.
        std::exception_ptr failure;
        try {
            co_return co_await _sendOnce(method, path, projectId, jsonBody, timeoutMs, cancel);
        } catch (...) {
            failure = std::current_exception();
        }
        throwIfGone(alive);
        // A call its caller closed is not repeated, whatever the error was.
        if (cancel && cancel->isCancelled())
            std::rethrow_exception(failure);
        const qint64 elapsed = Clock::instance().nowMs() - startMs;
        std::optional<qint64> delay;
        if (Rules::isStateError(failure)) {
            // Listeners hear the reason on each failed attempt, before it is known whether a retry
            // follows. No member is read after this until the flag is checked again.
            const QString reason = Rules::queueReasonFor(failure);
            if (!reason.isEmpty())
                notifyQueueListeners(projectId, reason);
            // A starting runner has its own delay; only without one is the capacity rule asked,
            // which also looks at the attempt count.
            delay = Rules::runnerStartingDelay(failure);
            if (!delay)
                delay = Rules::capacityRetryDelay(attempt, failure);
            // The wait has to fit as well: after 5000 ms, a delay of 2000 ms is taken only if the
            // budget is at least 7000 ms.
            if (!delay || elapsed + *delay > Rules::retryBudgetMs)
                std::rethrow_exception(failure);
        } else {
            // After a transport error it is unknown whether the request was carried out, so only
            // these kinds of path are sent again.
            const bool retriesTransport =
                Rules::isWebBuildPath(path) || Rules::isMachinePath(path) || Rules::isDiskWritePath(path);
            if (!retriesTransport || !Rules::isRetryablePollError(failure))
                std::rethrow_exception(failure);
            delay = Rules::transportRetryDelay(attempt);
            if (elapsed + *delay > Rules::retryBudgetMs)
                std::rethrow_exception(failure);
        }
        co_await Clock::delay(*delay);
        throwIfGone(alive);
        ++attempt;
    }
}

// Returns once the seed route has answered with success and throws otherwise; the reply's content
// is dropped. The 30 seconds apply to each send, so retries can make the call last longer.
QCoro::Task<void> WorkspaceGatewayClient::seed(QString projectId, QString typeId, QString projectName)
{
    Json body = Json::object();
    body["typeId"] = typeId.toStdString();
    body["projectName"] = projectName.toStdString();
    co_await _send(QStringLiteral("POST"), QStringLiteral("/v1/seed"), projectId, body, 30000);
}

} // namespace orvane
