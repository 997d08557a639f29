#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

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
    // Redirects are the reply unless the caller opts in (plain downloads).
    // Even then a request that carries credentials follows none, and none
    // leads from https to http.
    bool followRedirects = false;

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

// The one HTTP client of the application (Qt Network). A reply with any HTTP
// status is returned; failures below HTTP throw an OrvaneError:
// TimeoutException when the exchange outlives its limit, SocketException for
// look-up and connection failures ("Failed host lookup: '<host>'"),
// HandshakeException for TLS failures. Nothing here logs headers or bodies.
// Qt never follows a redirect on its own here: the client decides, so that
// credentials reach no address but the one the caller named.
class HttpClient {
public:
    static QCoro::Task<HttpResponse> send(HttpRequest request);

    // Where `response` sends `request` next, or none when the client must
    // not follow it and the reply is the answer.
    static std::optional<QUrl> redirectTarget(const HttpRequest &request, const HttpResponse &response);
};

} // namespace orvane
