#pragma once

#include "app/core/cancel_signal.h"
#include "app/core/errors.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Time limit of the whole exchange, redirects included, on the project's
    // clock.
    qint64 timeoutMs = 30000;
    // When set, timeoutMs bounds only the wait for the status and headers,
    // and this limit, started afresh when they arrive, the wait for the body.
    std::optional<qint64> bodyTimeoutMs;
    // Redirects are the reply unless the caller opts in (plain downloads).
    // Even then a request that carries credentials follows none, and none
    // leads from https to http.
    bool followRedirects = false;
    // Ends the exchange when it fires: the connection is closed and send()
    // fails with HttpClient::cancelledCode.
    std::shared_ptr<CancelSignal> cancel;

    HttpRequest &header(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }

    // An Authorization or Cookie header, any header named like a key or
    // token, or a user name or password in the address.
    bool carriesCredentials() const;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool isSuccess() const { return status >= 200 && status < 300; }
};

// Time limits of a streamed download, on the project's clock.
struct HttpDownloadLimits {
    // From sending a request (each hop) until its status and headers arrive.
    qint64 connectTimeoutMs = 45000;
    // Longest silence between two parts of the body.
    qint64 idleTimeoutMs = 90000;
    // The whole download, redirects included.
    qint64 totalTimeoutMs = 1800000;
    // Every hop must be https, or http to this machine (tests): a redirect
    // elsewhere is not followed and becomes the answer.
    bool secureHopsOnly = false;
};

// Which limit ended a download.
class HttpDownloadTimeout : public OrvaneError {
public:
    enum class Limit { Connect, Idle, Total };
    HttpDownloadTimeout(Limit limit, qint64 ms);
    Limit limit() const { return m_limit; }

private:
    Limit m_limit;
};

struct HttpDownloadResult {
    // Status and headers of the final hop; the body went to the file.
    HttpResponse response;
    qint64 received = 0;
    // The announced length, when the reply gave one.
    std::optional<qint64> contentLength;
};

// The one HTTP client of the application (Qt Network). A reply with any HTTP
// status is returned; failures below HTTP throw an OrvaneError:
// TimeoutException when the exchange outlives its limit, SocketException for
// look-up and connection failures ("Failed host lookup: '<host>'"),
// HandshakeException for TLS failures. Nothing here logs headers or bodies.
// Qt never follows a redirect on its own here: the client decides, so that
// credentials reach no address but the one the caller named.
class HttpClient {
public:
    // The message of the plain error of a cancelled exchange.
    static inline const QString cancelledCode = QStringLiteral("http_request_cancelled");

    static QCoro::Task<HttpResponse> send(HttpRequest request);

    // Streams the body of a successful (2xx) reply into `filePath`, which is
    // created or emptied when the body starts; any other status is returned
    // without touching the file. `request.timeoutMs` is not used: `limits`
    // bound the download. `onProgress` hears (0, length) when the body starts
    // and the running count after every part written. A body cut short of
    // its announced length is returned as it is (received < contentLength);
    // one cut short without a length fails like a lost connection. Fails
    // with HttpDownloadTimeout past a limit, with a FileSystem error when the
    // file cannot be written, otherwise as send() does.
    using DownloadProgress = std::function<void(qint64 received, std::optional<qint64> total)>;
    static QCoro::Task<HttpDownloadResult> download(HttpRequest request, QString filePath, HttpDownloadLimits limits,
                                                    DownloadProgress onProgress = {});

    // Hears the body of a successful (2xx) reply part by part as it arrives;
    // returning false stops the read and closes the connection, and the reply
    // is returned as the answer. The reply of any other status is returned
    // with its body read whole, the listener unheard. `request.timeoutMs`
    // bounds the wait for the status and headers, `request.bodyTimeoutMs`
    // (when set) the body after them. The address must be https or
    // loopback; no redirect is followed. A body cut short of its announced
    // length, or a connection lost, fails as send() does; so does a cancel.
    using BodyListener = std::function<bool(const QByteArray &part)>;
    static QCoro::Task<HttpResponse> stream(HttpRequest request, BodyListener onPart);

    // https anywhere, or http to this machine (loopback, for tests).
    static bool isSecureOrLoopback(const QUrl &url);

    // Where `response` sends `request` next, or none when the client must
    // not follow it and the reply is the answer.
    static std::optional<QUrl> redirectTarget(const HttpRequest &request, const HttpResponse &response);
};

} // namespace orvane
