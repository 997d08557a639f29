#include "app/core/http_client.h"

#include "app/core/clock.h"
#include "app/core/errors.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadStorage>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace orvane {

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
    static thread_local std::unique_ptr<QNetworkAccessManager> manager;
    if (!manager) {
        manager = std::make_unique<QNetworkAccessManager>();
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // Time-outs are the clock's job; Qt's own would bypass virtual time.
        manager->setTransferTimeout(0);
    }
    return *manager;
}

OrvaneError transportError(QNetworkReply::NetworkError code, const QString &host, const QString &detail)
{
    using K = OrvaneError::Kind;
    switch (code) {
    case QNetworkReply::HostNotFoundError:
        return OrvaneError(K::Socket, QStringLiteral("Failed host lookup: '%1'").arg(host));
    case QNetworkReply::ConnectionRefusedError:
        return OrvaneError(K::Socket, QStringLiteral("Connection refused (host: %1)").arg(host));
    case QNetworkReply::RemoteHostClosedError:
        return OrvaneError(K::Socket, QStringLiteral("Connection closed before full header was received"));
    case QNetworkReply::TimeoutError:
        return OrvaneError(K::Timeout, detail);
    case QNetworkReply::SslHandshakeFailedError:
        return OrvaneError(K::Handshake, QStringLiteral("Handshake error: %1").arg(detail));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return OrvaneError(K::Socket, QStringLiteral("Network is unreachable: %1").arg(detail));
    default:
        return OrvaneError(K::Http, detail);
    }
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    QNetworkRequest req(request.url);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QPointer<QNetworkReply> reply =
        threadNetworkManager().sendCustomRequest(req, request.method, request.body);
    auto timedOut = std::make_shared<bool>(false);
    TimerHandle timer = Clock::instance().singleShot(request.timeoutMs, reply.data(), [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });

    if (!reply->isFinished())
        co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(-1));
    timer.cancel();

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    if (*timedOut)
        throw timeoutError(request.timeoutMs);

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttr.isValid()) {
        throw transportError(reply->error(), request.url.host(), reply->errorString());
    }
    HttpResponse response;
    response.status = statusAttr.toInt();
    response.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    co_return response;
}

} // namespace orvane
