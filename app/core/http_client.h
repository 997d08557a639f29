#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace orvane {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Time limit of the whole exchange, on the project's clock.
    qint64 timeoutMs = 30000;

    HttpRequest &header(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }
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
class HttpClient {
public:
    static QCoro::Task<HttpResponse> send(HttpRequest request);
};

} // namespace orvane
