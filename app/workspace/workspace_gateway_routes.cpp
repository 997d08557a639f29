// The route operations of the gateway client: what each sends, with its own
// time limit, and how its reply becomes a value.
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/workspace_gateway_client.h"
#include "app/workspace/workspace_gateway_rules.h"

#include <QUrl>

namespace orvane {

namespace {
// Each route here is a coroutine that builds its JSON body, awaits the client's sending step and
// then hands the JSON on, reduces it to Qt values or drops it. Failures reach the caller as
// exceptions, except in readProjectMachine and cancelBuildWeb, which end them. Two routes do more:
// listFiles lets callers of one project share a request through m_listing, and gitCommit wraps the
// already retrying _send in a longer retry loop. Parameters are taken by value so that the
// coroutine owns them across suspensions; a reference could outlive its object.
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");

// Variadic rather than an initializer list: g++ 12 rejects initializer
// lists of pairs inside coroutines.
inline void routeMembers(Json &) {}
// Peels off one key and value per call until the empty overload above ends the recursion.
// Arguments must come in pairs: an odd count does not compile. A repeated key overwrites the
// earlier value.
template<typename V, typename... Rest>
void routeMembers(Json &body, const char *key, V &&value, Rest &&...rest)
{
    body[key] = Json(std::forward<V>(value));
    routeMembers(body, std::forward<Rest>(rest)...);
}
// routeBody("sha", a, "path", b) gives an object with the members sha and path. Without arguments
// it gives an empty object, not null.
template<typename... Members>
Json routeBody(Members &&...members)
{
    Json body = Json::object();
    routeMembers(body, std::forward<Members>(members)...);
    return body;
}

// toStdString yields UTF-8, the encoding JSON text needs.
Json jsonString(const QString &text) { return Json(text.toStdString()); }

using ListingOutcome = detail::SharedOutcome<QStringList>;
} // namespace

// Escapes everything but unreserved characters, so an id stays one path segment: "a/b" becomes
// "a%2Fb" and a "?" cannot start a query. The result is pure ASCII, which makes the Latin-1
// conversion lossless.
QString WorkspaceGatewayClient::encodePathComponent(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Only "base64" fills bytes; other encodings end up in content, and the result keeps its default
// encoding "utf8". The name is trimmed and lowercased first, so " Base64 " counts as base64.
QCoro::Task<WorkspaceFileReadResult> WorkspaceGatewayClient::readFileResult(QString projectId, QString path)
{
    const QString relative = CloudWorkspaceHelper::toProjectRelativePath(path);
    const Json reply = co_await _send(kPost, QStringLiteral("/v1/files/read"), projectId,
                                      routeBody("path", jsonString(relative)), 60000);
    QString encoding = jsonText(reply, "encoding").trimmed().toLower();
    if (encoding.isEmpty())
        encoding = QStringLiteral("utf8");
    // A null content reads as an empty file rather than as an error.
    const QString content = jsonMember(reply, "content").is_null() ? QString() : jsonText(reply, "content");
    WorkspaceFileReadResult result;
    if (encoding == QLatin1String("base64")) {
        // With the abort option a stray character fails the decoding. By default Qt skips such
        // characters, and a damaged reply would pass as a different file.
        const auto decoded = QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("Invalid base64 data"));
        result.encoding = encoding;
        result.bytes = *decoded;
        co_return result;
    }
    result.content = content;
    co_return result;
}

QCoro::Task<QString> WorkspaceGatewayClient::readFile(QString projectId, QString path)
{
    const WorkspaceFileReadResult result = co_await readFileResult(projectId, path);
    // The encoding is tested as well as the bytes, because an empty base64 file has no bytes and
    // would otherwise pass as empty text.
    if (result.encoding == QLatin1String("base64") || !result.bytes.isEmpty())
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("workspace_file_is_binary:") +
                                                         CloudWorkspaceHelper::toProjectRelativePath(path));
    co_return result.content;
}

// The content is sent as given, so for "base64" the caller must have encoded it already. A base64
// write gets 210 s instead of 30 s.
QCoro::Task<void> WorkspaceGatewayClient::writeFile(QString projectId, QString path, QString content,
                                                    QString encoding)
{
    const QString enc = encoding.trimmed().toLower();
    Json body = routeBody("path", jsonString(CloudWorkspaceHelper::toProjectRelativePath(path)), "content", jsonString(content));
    // Blank and "utf8" encodings are left out of the body; others are sent trimmed and in lower
    // case.
    if (!enc.isEmpty() && enc != QLatin1String("utf8"))
        body["encoding"] = enc.toStdString();
    co_await _send(kPut, QStringLiteral("/v1/files"), projectId, std::move(body),
                   enc == QLatin1String("base64") ? 210000 : 30000);
}

// A reply without a "paths" array gives an empty list, not a failure. Elements with no text are
// dropped.
QCoro::Task<QStringList> WorkspaceGatewayClient::listFilesOnce(QString projectId)
{
    const Json reply = co_await _send(kGet, QStringLiteral("/v1/files"), projectId, std::nullopt, 60000);
    QStringList paths;
    const Json &list = jsonMember(reply, "paths");
    if (list.is_array()) {
        for (const Json &element : list) {
            const QString path = jsonValueText(element);
            if (!path.isEmpty())
                paths.append(path);
        }
    }
    co_return paths;
}

// The first caller stores a shared outcome and spawns the request; later callers for the same
// trimmed id wait on that outcome. A call for another project replaces m_listing, while the
// earlier request still finishes for those already waiting on it.
QCoro::Task<QStringList> WorkspaceGatewayClient::listFiles(QString projectId)
{
    const QString id = projectId.trimmed();
    if (m_listing && m_listing->projectId == id)
        co_return co_await detail::awaitSharedOutcome(std::static_pointer_cast<ListingOutcome>(m_listing->outcome));
    auto outcome = std::make_shared<ListingOutcome>();
    // Must be set before run is called: a QCoro task starts executing at once, and a listing that
    // ended without suspending would find nothing to clear and leave its finished outcome behind
    // for later callers.
    m_listing = SharedListing{id, outcome};
    // The lambda captures nothing and gets its data as parameters, which are copied into the
    // coroutine frame. Captures would live in the closure, which can be gone before the request
    // ends.
    auto run = [](WorkspaceGatewayClient *self, std::shared_ptr<bool> alive, QString project,
                  std::shared_ptr<ListingOutcome> shared) -> QCoro::Task<void> {
        try {
            shared->value = co_await self->listFilesOnce(project);
        } catch (...) {
            // Kept instead of thrown so that finish() below is still reached; otherwise the
            // waiting callers would never be released.
            shared->error = std::current_exception();
        }
        // alive comes first because self may have been destroyed during the await. The outcome
        // comparison protects a newer listing: if project B replaced A's entry, A's end leaves B's
        // in place.
        if (*alive && self->m_listing && self->m_listing->outcome == shared)
            self->m_listing.reset();
        // Comes last, so the value or error is in place before waiters resume, and one that lists
        // again starts a new request instead of joining this one.
        shared->finish();
    };
    spawn(run(this, m_alive, id, outcome), QStringLiteral("WorkspaceGatewayClient.listFiles"));
    co_return co_await detail::awaitSharedOutcome(outcome);
}

// The reply is dropped; returning without an exception is the sign of success, as in renamePath
// and mkdir.
QCoro::Task<void> WorkspaceGatewayClient::deletePath(QString projectId, QString path)
{
    co_await _send(kPost, QStringLiteral("/v1/files/delete"), projectId, routeBody("path", jsonString(path)), 30000);
}

QCoro::Task<void> WorkspaceGatewayClient::renamePath(QString projectId, QString from, QString to)
{
    co_await _send(kPost, QStringLiteral("/v1/files/rename"), projectId,
                   routeBody("from", jsonString(from), "to", jsonString(to)), 30000);
}

QCoro::Task<void> WorkspaceGatewayClient::mkdir(QString projectId, QString path)
{
    co_await _send(kPost, QStringLiteral("/v1/files/mkdir"), projectId, routeBody("path", jsonString(path)), 30000);
}

QCoro::Task<Json> WorkspaceGatewayClient::gitSnapshot(QString projectId)
{
    co_return co_await _send(kGet, QStringLiteral("/v1/git"), projectId, std::nullopt, 45000);
}

QCoro::Task<Json> WorkspaceGatewayClient::ensureGit(QString projectId)
{
    co_return co_await _send(kPost, QStringLiteral("/v1/git/ensure"), projectId, std::nullopt, 45000);
}

QCoro::Task<Json> WorkspaceGatewayClient::gitCommit(QString projectId, QString message)
{
    // A commit waits out a booting or busy workspace for longer than one
    // send's budget: its own loop starts a new budget around every send.
    const std::shared_ptr<bool> alive = m_alive;
    int attempt = 0;
    const qint64 startMs = Clock::instance().nowMs();
    const Json body = routeBody("message", jsonString(message));
    for (;;) {
        std::exception_ptr failure;
        try {
            co_return co_await _send(kPost, QStringLiteral("/v1/git/commit"), projectId, body, 300000);
        } catch (...) {
            // Stored and handled after the handler, since C++ does not allow co_await inside a
            // catch block.
            failure = std::current_exception();
        }
        // Failures of another kind, such as a timeout, leave this loop at once.
        if (!WorkspaceGatewayRules::isStateError(failure))
            std::rethrow_exception(failure);
        // The booting delay is asked first and ignores the attempt number; the busy delay grows
        // with it. If neither applies, waiting would not help and the failure goes to the caller.
        std::optional<qint64> delay = WorkspaceGatewayRules::runnerStartingDelay(failure);
        if (!delay)
            delay = WorkspaceGatewayRules::capacityRetryDelay(attempt, failure);
        // The coming delay counts towards the budget, so the loop gives up before a sleep that
        // would overrun it. The budget limits when a send may start, not how long that send runs.
        if (!delay || Clock::instance().nowMs() - startMs + *delay > WorkspaceGatewayRules::retryBudgetMs)
            std::rethrow_exception(failure);
        co_await Clock::delay(*delay);
        // The client may have been destroyed during the sleep; the local copy of alive can still
        // be read then, while m_alive could not.
        throwIfGone(alive);
        ++attempt;
    }
}

// Entries that are not objects or have no path are skipped; the status is not checked. No "files"
// array gives an empty list.
QCoro::Task<QList<WorkspaceCommitFile>> WorkspaceGatewayClient::gitCommitFiles(QString projectId, QString sha)
{
    const Json reply =
        co_await _send(kPost, QStringLiteral("/v1/git/files"), projectId, routeBody("sha", jsonString(sha)), 45000);
    QList<WorkspaceCommitFile> files;
    const Json &list = jsonMember(reply, "files");
    if (list.is_array()) {
        for (const Json &entry : list) {
            if (!entry.is_object())
                continue;
            WorkspaceCommitFile file{jsonText(entry, "status"), jsonText(entry, "path")};
            if (!file.path.isEmpty())
                files.append(file);
        }
    }
    co_return files;
}

// None means the reply marked the file as missing, refused it or held no content. A failed call
// still throws, so callers can tell the two apart.
QCoro::Task<std::optional<QString>> WorkspaceGatewayClient::gitShow(QString projectId, QString sha, QString path)
{
    const Json reply = co_await _send(kPost, QStringLiteral("/v1/git/show"), projectId,
                                      routeBody("sha", jsonString(sha), "path", jsonString(path)), 45000);
    // Compared as JSON values, so only real booleans count; the text "true" does not.
    if (jsonMember(reply, "missing") == Json(true) || jsonMember(reply, "ok") == Json(false))
        co_return std::nullopt;
    if (!jsonHas(reply, "content"))
        co_return std::nullopt;
    co_return jsonText(reply, "content");
}

// An empty path list is still sent, as an empty array.
QCoro::Task<Json> WorkspaceGatewayClient::gitRestore(QString projectId, QStringList paths)
{
    Json list = Json::array();
    for (const QString &path : paths)
        list.push_back(path.toStdString());
    co_return co_await _send(kPost, QStringLiteral("/v1/git/restore"), projectId, routeBody("paths", list), 45000);
}

QCoro::Task<Json> WorkspaceGatewayClient::gitUndoLatest(QString projectId, QString sha)
{
    co_return co_await _send(kPost, QStringLiteral("/v1/git/undo"), projectId, routeBody("sha", jsonString(sha)),
                             300000);
}

// Uses _sendOnce with 6 s, so it does not wait for a booting or busy workspace as the retrying
// routes do.
QCoro::Task<std::optional<Json>> WorkspaceGatewayClient::readProjectMachine(QString projectId)
{
    try {
        co_return co_await _sendOnce(kGet, QStringLiteral("/v1/machine"), projectId, std::nullopt, 6000);
    } catch (...) {
        // The text of an HTTP failure carries the reply body, so it is redacted before it reaches
        // the log.
        log(SecretRedaction::redact(QStringLiteral("WorkspaceGatewayClient.readProjectMachine: ") +
                                    errorText(std::current_exception())));
    }
    co_return std::nullopt;
}

QCoro::Task<Json> WorkspaceGatewayClient::switchProjectMachine(QString projectId, bool stop)
{
    co_return co_await _send(kPost, QStringLiteral("/v1/machine/switch"), projectId, routeBody("stop", stop),
                             180000);
}

// Ids come back trimmed and in reply order, with blank ones and non-object entries left out;
// duplicates are kept.
QCoro::Task<QStringList> WorkspaceGatewayClient::listAgentBranches(QString projectId)
{
    const Json reply = co_await _send(kGet, QStringLiteral("/v1/agent-branches"), projectId, std::nullopt, 12000);
    QStringList chats;
    const Json &list = jsonMember(reply, "chats");
    if (list.is_array()) {
        for (const Json &entry : list) {
            const QString id = entry.is_object() ? jsonText(entry, "chatId").trimmed() : QString();
            if (!id.isEmpty())
                chats.append(id);
        }
    }
    co_return chats;
}

QCoro::Task<QString> WorkspaceGatewayClient::finishAgentBranch(QString projectId, QString chatId, bool force)
{
    const Json reply = co_await _send(kPost, QStringLiteral("/v1/agent-branch/finish"), projectId,
                                      routeBody("chatId", jsonString(chatId), "force", force), 300000);
    co_return jsonText(reply, "status");
}

QCoro::Task<Json> WorkspaceGatewayClient::discardAgentBranch(QString projectId, QString chatId)
{
    co_return co_await _send(kPost, QStringLiteral("/v1/agent-branch/discard"), projectId,
                             routeBody("chatId", jsonString(chatId)), 45000);
}

QCoro::Task<void> WorkspaceGatewayClient::cancelBuildWeb(QString projectId, QString buildId)
{
    Json body = Json::object();
    // A blank id does not stop the request, unlike in cancelTurn: the body then goes out as an
    // empty object that names no build.
    if (!buildId.trimmed().isEmpty())
        body["buildId"] = buildId.trimmed().toStdString();
    try {
        co_await _send(kPost, QStringLiteral("/v1/build-web/cancel"), projectId, body, 30000);
    } catch (...) {
        // A build that is already gone needs no cancel.
    }
}

QCoro::Task<Json> WorkspaceGatewayClient::fetchPromptQueue(QString projectId)
{
    co_return co_await _send(kGet, QStringLiteral("/v1/prompt-queue"), projectId, std::nullopt, 15000);
}

// seq and chats are passed on unchanged; their order is not checked here.
QCoro::Task<void> WorkspaceGatewayClient::syncPromptQueue(QString projectId, bool handoff, qint64 seq, Json chats)
{
    co_await _send(kPost, QStringLiteral("/v1/prompt-queue"), projectId,
                   routeBody("handoff", handoff, "seq", seq, "chats", chats), 28000);
}

QCoro::Task<Json> WorkspaceGatewayClient::probeRun(QString projectId, QString runId)
{
    co_return co_await _send(kGet, QStringLiteral("/v1/runs/") + encodePathComponent(runId), projectId, std::nullopt,
                             12000);
}

// The id is encoded but not trimmed or tested, so it must not be blank: an empty one would give
// "/v1/runs//cancel".
QCoro::Task<void> WorkspaceGatewayClient::cancelRun(QString projectId, QString runId)
{
    co_await _send(kPost, QStringLiteral("/v1/runs/") + encodePathComponent(runId) + QStringLiteral("/cancel"),
                   projectId, std::nullopt, 30000);
}

QCoro::Task<void> WorkspaceGatewayClient::cancelTurn(QString projectId, QString billingTurnId)
{
    // Trimmed before the test and before encoding, so " t/1 " is sent to "/v1/turns/t%2F1/cancel".
    const QString id = billingTurnId.trimmed();
    if (id.isEmpty())
        co_return;
    co_await _send(kPost, QStringLiteral("/v1/turns/") + encodePathComponent(id) + QStringLiteral("/cancel"),
                   projectId, std::nullopt, 30000);
}

} // namespace orvane
