/*
 * Sends HTTP requests as coroutines on a per-thread Qt network manager and delivers the body in
 * memory, into a file or part by part to a listener. Sending and downloading loop over redirect
 * hops, while streaming makes one request and returns a redirect as the answer. Timers and cancels
 * set flags in a shared state object and then abort the reply; the coroutine turns the flags into
 * exceptions when it resumes. Those flags have to be checked before the reply's own error, or an
 * abort would look like a broken connection.
 */
#include "app/core/http_client.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/secret_redaction.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadStorage>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>

namespace orvane {

// The first match wins when a header is repeated. An empty result can mean a missing header or one
// with an empty value.
QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

namespace {

QNetworkAccessManager &threadNetworkManager()
{
    // A QNetworkAccessManager may be used only from the thread it lives in, so each calling thread
    // gets its own, built on first use.
    static thread_local std::unique_ptr<QNetworkAccessManager> manager;
    if (!manager) {
        manager = std::make_unique<QNetworkAccessManager>();
        // The client follows redirects itself, and only where it may.
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // Time-outs are the clock's job; Qt's own would bypass virtual time.
        manager->setTransferTimeout(0);
    }
    return *manager;
}

// Maps Qt's code to an error kind and a text that callers can match on. `detail` may be empty, as
// for a body cut short: RemoteHostClosedError then finds no "reset" and reads as a connection
// closed early.
OrvaneError transportError(QNetworkReply::NetworkError code, const QString &host, const QString &detail)
{
    using K = OrvaneError::Kind;
    switch (code) {
    case QNetworkReply::HostNotFoundError:
        return OrvaneError(K::Socket, QStringLiteral("Failed host lookup: '%1'").arg(host));
    case QNetworkReply::ConnectionRefusedError:
        return OrvaneError(K::Socket, QStringLiteral("Connection refused (host: %1)").arg(host));
    case QNetworkReply::RemoteHostClosedError:
        // Qt reports a reset by the peer under the same code; callers tell
        // the two apart by their markers.
        if (detail.contains(QLatin1String("reset"), Qt::CaseInsensitive))
            return OrvaneError(K::Socket, QStringLiteral("Connection reset by peer (host: %1)").arg(host));
        return OrvaneError(K::Socket, QStringLiteral("Connection closed before full reply was received (host: %1)").arg(host));
    case QNetworkReply::TimeoutError:
        return OrvaneError(K::Timeout, detail);
    case QNetworkReply::SslHandshakeFailedError:
        // Certificate failures carry the marker that retry rules look for.
        if (detail.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
            return OrvaneError(K::Handshake, QStringLiteral("Handshake error: CERTIFICATE_VERIFY_FAILED: %1").arg(detail));
        return OrvaneError(K::Handshake, QStringLiteral("Handshake error: %1").arg(detail));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return OrvaneError(K::Socket, QStringLiteral("Network is unreachable: %1").arg(detail));
    default:
        return OrvaneError(K::Http, detail);
    }
}

// Hops are counted from 0 and a redirect is followed while the count is below this, so one call
// makes at most 9 requests. The ninth reply is returned even if it is a redirect.
constexpr int kHttpMaxRedirects = 8;

// The reply of the exchange's current hop, so one timer can end whichever
// hop is running.
struct HttpExchange {
    QPointer<QNetworkReply> reply;
    bool timedOut = false;
    bool cancelled = false;
    TimerHandle timer;
    qint64 timerMs = 0;

    // (Re)starts the one limit of the exchange.
    static void arm(const std::shared_ptr<HttpExchange> &exchange, qint64 ms)
    {
        // The old limit has to go first; otherwise it could still fire and end an exchange that
        // has moved on to a new one.
        exchange->timer.cancel();
        exchange->timerMs = ms;
        // The exchange owns the timer, so a strong pointer in the timer's callback would form a
        // cycle that keeps both alive.
        std::weak_ptr<HttpExchange> weak = exchange;
        exchange->timer = Clock::instance().singleShot(ms, &threadNetworkManager(), [weak] {
            const std::shared_ptr<HttpExchange> self = weak.lock();
            if (!self)
                return;
            // Set before the abort, because abort() can emit finished at once and the code waiting
            // for it must already find the flag.
            self->timedOut = true;
            if (self->reply)
                self->reply->abort();
        });
    }
};

// A 304 is not in the list: it answers a conditional request and names no new place to go.
bool httpIsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 307 and 308 repeat the request as it was; the others turn a POST (and any
// method but HEAD, for 303) into a GET without a body.
HttpRequest httpRedirectedRequest(HttpRequest request, int status, const QUrl &target)
{
    request.url = target;
    // A POST answered with 302 becomes a GET, while a PUT answered with 302 stays a PUT with its
    // body. With 303 the PUT becomes a GET too.
    const bool toGet = (status == 303 && request.method != "HEAD") ||
                       ((status == 301 || status == 302) && request.method == "POST");
    if (toGet) {
        request.method = "GET";
        request.body.clear();
        // These two headers describe the body that was just dropped. The other headers go along to
        // the new address, which is acceptable because redirectTarget refuses requests that carry
        // credentials.
        request.headers.removeIf([](const QPair<QByteArray, QByteArray> &h) {
            return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0 ||
                   h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
    }
    return request;
}

// Whether fewer bytes came than the reply announced. Replies that carry no
// body whatever their length header says (HEAD, 1xx, 204, 304) are whole.
// Qt drops the length header when it inflates a compressed body itself.
bool httpBodyCutShort(const HttpRequest &request, int status, const QVariant &announced, qint64 received)
{
    if (request.method == "HEAD" || status < 200 || status == 204 || status == 304 || !announced.isValid())
        return false;
    // With 1000 bytes announced, 600 received is cut short; 1000 or more is not.
    return received < announced.toLongLong();
}

// Qt's form of a request: HTTP/1.1, and redirects left to the client.
QNetworkRequest qtRequestOf(const HttpRequest &request)
{
    QNetworkRequest req(request.url);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return req;
}

// Runs one hop and returns its reply, redirects included. Both parameters are references held
// across the wait, so the caller has to keep them alive; send does, as they live in its own
// coroutine frame.
QCoro::Task<HttpResponse> httpSendOnce(const HttpRequest &request, const std::shared_ptr<HttpExchange> &shared)
{
    HttpExchange &exchange = *shared;
    // A cancel that came between two hops has no running reply to abort, so it is caught here
    // before another request starts.
    if (exchange.cancelled)
        throw OrvaneError(OrvaneError::Kind::Plain, HttpClient::cancelledCode);
    QPointer<QNetworkReply> reply =
        threadNetworkManager().sendCustomRequest(qtRequestOf(request), request.method, request.body);
    exchange.reply = reply;
    // With a body limit, the first limit covers the time up to the headers and the second starts
    // when they arrive. With 10000 and 60000 ms and headers after 2 s, the body may take until 62
    // s.
    if (request.bodyTimeoutMs) {
        const qint64 bodyMs = *request.bodyTimeoutMs;
        std::weak_ptr<HttpExchange> weak = shared;
        // metaDataChanged can come more than once for a reply. The flag lets just the first one
        // restart the timer, so repeats cannot stretch the limit.
        auto seen = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak, seen, bodyMs] {
            const std::shared_ptr<HttpExchange> self = weak.lock();
            if (self && !std::exchange(*seen, true) && !self->timedOut)
                HttpExchange::arm(self, bodyMs);
        });
    }
    // A reply that has already finished sends no further signal, so waiting for it would not end.
    // The wait itself has no limit (-1), because the exchange's timer and the cancel end it by
    // aborting the reply.
    if (!reply->isFinished())
        co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(-1));

    // Deleted through the event loop, since this code may be running inside a signal of the same
    // reply.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    // A cancel wins over an answer that came in the same turn.
    if (exchange.cancelled)
        throw OrvaneError(OrvaneError::Kind::Plain, HttpClient::cancelledCode);
    // timerMs holds the limit armed last, so the error names the one that ran out, be it for the
    // headers or for the body.
    if (exchange.timedOut)
        throw timeoutError(exchange.timerMs);

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 200 are failures of the connection itself; a connection
    // that drops after the status line must not pass as a short reply. Qt
    // files a 407 among them even when the server itself sent it: with its
    // status in hand, that is the server's answer like any other status.
    const QNetworkReply::NetworkError code = reply->error();
    const bool answeredProxyStatus =
        code == QNetworkReply::ProxyAuthenticationRequiredError && statusAttr.isValid();
    // Qt also reports HTTP error statuses as network errors, numbered from 201 up. A 404 comes as
    // 203 and is returned as a normal response, while a closed connection comes as 2 and throws.
    const bool connectionFailed = code != QNetworkReply::NoError && int(code) < 200 && !answeredProxyStatus;
    if (!statusAttr.isValid() || connectionFailed)
        throw transportError(code, request.url.host(), reply->errorString());
    HttpResponse response;
    response.status = statusAttr.toInt();
    response.body = reply->readAll();
    // Qt ends a reply without an error when the connection closes some time
    // after the headers, whatever length they announced: a body cut short
    // must not pass as the server's whole answer.
    if (httpBodyCutShort(request, response.status, reply->header(QNetworkRequest::ContentLengthHeader),
                         response.body.size()))
        throw transportError(QNetworkReply::RemoteHostClosedError, request.url.host(), QString());
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    co_return response;
}

// Reply buffer of a streamed download: Qt stops reading from the socket
// while this much waits to be written to the file.
constexpr qint64 kDownloadBufferBytes = 1024 * 1024;
constexpr qint64 kDownloadPartBytes = 256 * 1024;

// What a download's coroutine waits for: news of its reply or a limit that
// ran out. Spurious wakes are fine, every wait re-checks its condition.
struct DownloadState {
    QPointer<QNetworkReply> reply;
    // The first limit that ran out; it stays set and ends all further reading.
    std::optional<HttpDownloadTimeout::Limit> timedOut;
    std::coroutine_handle<> waiter;
    bool pending = false;

    // The handle is taken out before it is resumed, because the coroutine may reach its next wait
    // and store a new handle before resume() returns. Without a waiter, `pending` keeps the news
    // for the next wait.
    void wake()
    {
        pending = true;
        if (auto handle = std::exchange(waiter, nullptr))
            handle.resume();
    }

    // Ends the reply for `limit` and wakes the waiter. The wake is queued:
    // the coroutine may end, and `context` with it, once it resumes.
    static std::function<void()> expiry(const std::shared_ptr<DownloadState> &state, QObject *context,
                                        HttpDownloadTimeout::Limit limit)
    {
        return [state, context, limit] {
            // Keeps the first cause: if the total limit runs out after the connect limit, the
            // error still names the connect limit.
            if (state->timedOut)
                return;
            state->timedOut = limit;
            if (state->reply)
                state->reply->abort();
            QMetaObject::invokeMethod(context, [state] { state->wake(); }, Qt::QueuedConnection);
        };
    }

    // Wakes the waiter on news of the reply; queued, so the coroutine never
    // runs inside Qt's own signal emission.
    void follow(QNetworkReply *next, QObject *context, const std::shared_ptr<DownloadState> &self)
    {
        // `context` is the receiver of the connections, so wakes still queued when it is destroyed
        // are dropped and cannot resume a coroutine that has ended. Late news from an earlier hop
        // merely causes a spurious wake.
        reply = next;
        const auto wakeUp = [self] { self->wake(); };
        QObject::connect(next, &QNetworkReply::metaDataChanged, context, wakeUp, Qt::QueuedConnection);
        QObject::connect(next, &QNetworkReply::readyRead, context, wakeUp, Qt::QueuedConnection);
        QObject::connect(next, &QNetworkReply::finished, context, wakeUp, Qt::QueuedConnection);
    }
};

// Waits for the next wake of a DownloadState. If news came since the last wait, await_ready
// returns true and the coroutine runs on without suspending; several pieces of news merge into one
// wake. There is room for one waiter at a time.
struct DownloadWake {
    DownloadState &state;
    bool await_ready() const noexcept { return state.pending; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state.waiter = handle; }
    void await_resume() noexcept { state.pending = false; }
};

// Bodies read as they arrive come as served: the count matches the length,
// and Qt's inflater holds back no part.
void askForIdentityEncoding(HttpRequest &request)
{
    // A caller that set its own Accept-Encoding keeps it.
    const bool encodingChosen = std::any_of(request.headers.cbegin(), request.headers.cend(), [](const auto &h) {
        return h.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
    });
    if (!encodingChosen)
        request.header("Accept-Encoding", "identity");
}

// The next part of a reply's body; empty once it has all come, or once a
// limit or a cancel ended the reply.
QCoro::Task<QByteArray> nextBodyPart(QNetworkReply *reply, DownloadState &state)
{
    for (;;) {
        if (state.timedOut || !reply->isOpen())
            co_return QByteArray();
        QByteArray part = reply->read(kDownloadPartBytes);
        // Reading comes before the finished check, so bytes left in the buffer of a finished reply
        // are still handed out. An empty read on a running reply just means that nothing has
        // arrived yet.
        if (!part.isEmpty() || reply->isFinished())
            co_return part;
        co_await DownloadWake{state};
    }
}

qint64 downloadLimitMs(const HttpDownloadLimits &limits, HttpDownloadTimeout::Limit limit)
{
    switch (limit) {
    case HttpDownloadTimeout::Limit::Connect: return limits.connectTimeoutMs;
    case HttpDownloadTimeout::Limit::Idle: return limits.idleTimeoutMs;
    case HttpDownloadTimeout::Limit::Total: return limits.totalTimeoutMs;
    }
    return 0;
}

QString downloadLimitWhat(HttpDownloadTimeout::Limit limit)
{
    switch (limit) {
    case HttpDownloadTimeout::Limit::Connect: return QStringLiteral("No response from the server");
    case HttpDownloadTimeout::Limit::Idle: return QStringLiteral("No data from the server");
    case HttpDownloadTimeout::Limit::Total: return QStringLiteral("Download not complete");
    }
    return QString();
}

} // namespace

// The base class carries the message, and m_limit keeps which limit ran out.
HttpDownloadTimeout::HttpDownloadTimeout(Limit limit, qint64 ms)
    : OrvaneError(timeoutError(ms, downloadLimitWhat(limit))), m_limit(limit)
{
}

bool HttpClient::isSecureOrLoopback(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// Looks at the user information in the address and at header names, not at header values. A true
// result stops redirects from being followed.
bool HttpRequest::carriesCredentials() const
{
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return true;
    for (const auto &h : headers) {
        if (SecretRedaction::isCredentialName(QString::fromLatin1(h.first)))
            return true;
    }
    return false;
}

// Gives the next address, or nothing when the redirect must not be followed; the callers then
// return the redirect reply itself.
std::optional<QUrl> HttpClient::redirectTarget(const HttpRequest &request, const HttpResponse &response)
{
    if (!request.followRedirects || !httpIsRedirectStatus(response.status) || request.carriesCredentials())
        return std::nullopt;
    const QByteArray location = response.header("Location").trimmed();
    if (location.isEmpty())
        return std::nullopt;
    const QUrl target = request.url.resolved(QUrl(QString::fromUtf8(location)));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    // A request that began on https must not go on over plain http. The other direction is
    // allowed.
    if (request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        scheme != QLatin1String("https"))
        return std::nullopt;
    return target;
}

// The request is taken by value because the coroutine outlives the caller's expression and
// rewrites the request for each redirect.
QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    auto exchange = std::make_shared<HttpExchange>();
    // Armed once, outside the loop, so a chain of redirects does not get a fresh time limit for
    // each hop.
    HttpExchange::arm(exchange, request.timeoutMs);
    const auto stopTimer = qScopeGuard([&exchange] { exchange->timer.cancel(); });
    // The connection closes on the next turn of the event loop, so the
    // sender does not resume inside the canceller's own call.
    const Subscription cancelled = request.cancel ? request.cancel->onCancel([exchange] {
        // The flag is set at once and the abort is queued, so an answer that arrives in between is
        // still discarded. With the reply as context, the queued call is dropped if the reply is
        // deleted first.
        exchange->cancelled = true;
        if (QNetworkReply *reply = exchange->reply)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    })
                                                  : Subscription();

    for (int hops = 0;; ++hops) {
        HttpResponse response = co_await httpSendOnce(request, exchange);
        const std::optional<QUrl> target = hops < kHttpMaxRedirects ? redirectTarget(request, response) : std::nullopt;
        if (!target)
            co_return response;
        request = httpRedirectedRequest(std::move(request), response.status, *target);
    }
}

} // namespace orvane

namespace orvane {

QCoro::Task<HttpDownloadResult> HttpClient::download(HttpRequest request, QString filePath, HttpDownloadLimits limits,
                                                     DownloadProgress onProgress)
{
    using Limit = HttpDownloadTimeout::Limit;
    // Checked before any connection is made; the redirect loop applies the same rule to every
    // target.
    if (limits.secureHopsOnly && !isSecureOrLoopback(request.url))
        throw OrvaneError(OrvaneError::Kind::Argument, QStringLiteral("Download address must use https"));

    // The file gets the bytes as served, and the count matches the length.
    askForIdentityEncoding(request);

    auto state = std::make_shared<DownloadState>();
    // Owns this download's connections.
    QObject context;
    auto expire = [state, ctx = &context](Limit limit) { return DownloadState::expiry(state, ctx, limit); };
    auto failIfTimedOut = [&] {
        if (state->timedOut)
            throw HttpDownloadTimeout(*state->timedOut, downloadLimitMs(limits, *state->timedOut));
    };
    // Runs from here to the end over all hops and the body, unlike hopTimer, which is restarted.
    TimerHandle total = Clock::instance().singleShot(limits.totalTimeoutMs, &context, expire(Limit::Total));
    TimerHandle hopTimer;
    // Runs on every way out, exceptions included. It is declared after `context`, so the timers
    // are stopped before the object their callbacks point to is destroyed.
    const auto stopTimers = qScopeGuard([&] {
        total.cancel();
        hopTimer.cancel();
        if (state->reply && !state->reply->isFinished())
            state->reply->abort();
    });

    for (int hops = 0;; ++hops) {
        QNetworkReply *reply =
            threadNetworkManager().sendCustomRequest(qtRequestOf(request), request.method, request.body);
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply,
                                                                         [](QNetworkReply *r) { r->deleteLater(); });
        reply->setReadBufferSize(kDownloadBufferBytes);
        state->follow(reply, &context, state);

        // Each hop gets the full connect limit. Three hops of 9 s each pass a 10 s connect limit,
        // yet use up 27 s of the total.
        hopTimer = Clock::instance().singleShot(limits.connectTimeoutMs, &context, expire(Limit::Connect));
        // The headers are enough to go on; the body may still be arriving. The condition is tested
        // after every wake, since a wake alone does not say what happened.
        while (!state->timedOut && !reply->isFinished() &&
               !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            co_await DownloadWake{*state};
        hopTimer.cancel();
        failIfTimedOut();
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttr.isValid())
            throw transportError(reply->error(), request.url.host(), reply->errorString());

        HttpDownloadResult result;
        result.response.status = statusAttr.toInt();
        for (const auto &pair : reply->rawHeaderPairs())
            result.response.headers.append(pair);
        // Any other status leaves the file untouched. Its body is not read: the reply is aborted,
        // and the caller gets status and headers with no bytes counted.
        if (!result.response.isSuccess()) {
            std::optional<QUrl> target =
                hops < kHttpMaxRedirects ? redirectTarget(request, result.response) : std::nullopt;
            if (target && limits.secureHopsOnly && !isSecureOrLoopback(*target))
                target.reset();
            reply->abort();
            if (!target)
                co_return result;
            request = httpRedirectedRequest(std::move(request), result.response.status, *target);
            continue;
        }

        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            result.contentLength = length.toLongLong();
        // Opened only now, after a success status, so a failed or redirected request does not
        // truncate an existing file.
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw OrvaneError(OrvaneError::Kind::FileSystem,
                              QStringLiteral("Cannot open file, path = '%1' (%2)").arg(filePath, file.errorString()));
        if (onProgress)
            onProgress(0, result.contentLength);
        hopTimer = Clock::instance().singleShot(limits.idleTimeoutMs, &context, expire(Limit::Idle));
        for (;;) {
            const QByteArray part = co_await nextBodyPart(reply, *state);
            if (part.isEmpty())
                break;
            if (file.write(part) != part.size())
                throw OrvaneError(OrvaneError::Kind::FileSystem,
                                  QStringLiteral("Cannot write file, path = '%1' (%2)").arg(filePath, file.errorString()));
            result.received += part.size();
            // Every part written restarts the idle limit, so a slow but steady download is bounded
            // by the total limit alone.
            hopTimer.cancel();
            hopTimer = Clock::instance().singleShot(limits.idleTimeoutMs, &context, expire(Limit::Idle));
            if (onProgress)
                onProgress(result.received, result.contentLength);
        }
        hopTimer.cancel();
        // An empty part also comes from a limit that ended the reply, so this has to be ruled out
        // before the body counts as complete.
        failIfTimedOut();
        if (!file.flush())
            throw OrvaneError(OrvaneError::Kind::FileSystem,
                              QStringLiteral("Cannot write file, path = '%1' (%2)").arg(filePath, file.errorString()));
        file.close();
        const QNetworkReply::NetworkError code = reply->error();
        // A body shorter than announced is returned and not thrown: with 600 of 1000 bytes the
        // caller sees received below contentLength and the partial file stays in place. Without an
        // announced length the caller could not tell, so a connection error throws.
        const bool shortOfLength = result.contentLength && result.received < *result.contentLength;
        if (code != QNetworkReply::NoError && !shortOfLength)
            throw transportError(code, request.url.host(), reply->errorString());
        co_return result;
    }
}

} // namespace orvane

namespace orvane {

QCoro::Task<HttpResponse> HttpClient::stream(HttpRequest request, BodyListener onPart)
{
    using Limit = HttpDownloadTimeout::Limit;
    if (!isSecureOrLoopback(request.url))
        throw OrvaneError(OrvaneError::Kind::Argument, QStringLiteral("Streamed address must use https"));

    askForIdentityEncoding(request);
    auto state = std::make_shared<DownloadState>();
    auto cancelled = std::make_shared<bool>(false);
    QObject context;
    QNetworkReply *reply =
        threadNetworkManager().sendCustomRequest(qtRequestOf(request), request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    reply->setReadBufferSize(kDownloadBufferBytes);
    state->follow(reply, &context, state);
    const Subscription cancelling = request.cancel ? request.cancel->onCancel([state, cancelled, ctx = &context] {
        *cancelled = true;
        // The flag above takes effect at once, while the abort and the wake wait for the event
        // loop, so the coroutine does not resume inside the canceller's call.
        QMetaObject::invokeMethod(ctx, [state] {
            if (state->reply)
                state->reply->abort();
            state->wake();
        }, Qt::QueuedConnection);
    })
                                                   : Subscription();
    // Here timeoutMs covers the time up to the headers. The body gets its own limit below if
    // bodyTimeoutMs is set, and no limit otherwise.
    TimerHandle timer = Clock::instance().singleShot(request.timeoutMs, &context,
                                                     DownloadState::expiry(state, &context, Limit::Connect));
    const auto stop = qScopeGuard([&] {
        timer.cancel();
        if (!reply->isFinished())
            reply->abort();
    });
    // A cancel takes precedence over a limit. Connect and Total serve here as tags for the two
    // phases, to name the right number of milliseconds.
    const auto failIfEnded = [&] {
        if (*cancelled)
            throw OrvaneError(OrvaneError::Kind::Plain, cancelledCode);
        if (state->timedOut)
            throw timeoutError(*state->timedOut == Limit::Connect ? request.timeoutMs : request.bodyTimeoutMs.value_or(0));
    };
    const auto statusAttr = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); };

    while (!state->timedOut && !*cancelled && !reply->isFinished() && !statusAttr().isValid())
        co_await DownloadWake{*state};
    timer.cancel();
    failIfEnded();
    if (!statusAttr().isValid())
        throw transportError(reply->error(), request.url.host(), reply->errorString());
    HttpResponse response;
    response.status = statusAttr().toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    if (request.bodyTimeoutMs)
        timer = Clock::instance().singleShot(*request.bodyTimeoutMs, &context,
                                             DownloadState::expiry(state, &context, Limit::Total));

    qint64 received = 0;
    for (;;) {
        failIfEnded();
        const QByteArray part = co_await nextBodyPart(reply, *state);
        if (part.isEmpty())
            break;
        received += part.size();
        // The body of an error status is collected for the caller. On success the parts go to the
        // listener alone and response.body stays empty.
        if (!response.isSuccess()) {
            response.body += part;
        } else if (!onPart(part)) {
            // The listener has had enough, so the early end is a normal result and skips the
            // length and error checks below.
            reply->abort();
            co_return response;
        }
    }
    // nextBodyPart returns an empty part after a cancel or a limit as well, and neither may pass
    // as the end of the body.
    failIfEnded();
    const QNetworkReply::NetworkError code = reply->error();
    const bool cutShort =
        httpBodyCutShort(request, response.status, reply->header(QNetworkRequest::ContentLengthHeader), received);
    if (cutShort || (code != QNetworkReply::NoError && int(code) < 200))
        throw transportError(cutShort ? QNetworkReply::RemoteHostClosedError : code, request.url.host(),
                             reply->errorString());
    co_return response;
}

} // namespace orvane
