// Plain file downloads through the back-end facade.
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/remote/services.h"

#include <QUrl>

namespace orvane {

bool Services::isDownloadableAddress(const QString &trimmedAddress)
{
    const QUrl url(trimmedAddress, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QCoro::Task<std::optional<HttpResponse>> Services::downloadFile(QString address)
{
    const bool online = co_await checkInternetConnection();
    if (!online)
        co_return std::nullopt;
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    // Uploads to the store on this machine give "file:" addresses inside its
    // folder; no other "file:" address is read.
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        std::optional<QByteArray> local = CRUDFirebaseStorage::instance().readUploadedObject(trimmed);
        if (!local) {
            log(QStringLiteral("Services.downloadFile: skip invalid URL"));
            co_return std::nullopt;
        }
        HttpResponse response;
        response.status = 200;
        response.body = std::move(*local);
        co_return response;
    }
    if (!isDownloadableAddress(trimmed)) {
        log(QStringLiteral("Services.downloadFile: skip invalid URL"));
        co_return std::nullopt;
    }
    // Download addresses carry access tokens: the log only sees them masked.
    log(SecretRedaction::redact(trimmed));

    HttpRequest request;
    request.url = QUrl(trimmed);
    request.header("Accept", "image/avif,image/webp,image/apng,image/*,*/*;q=0.8");
    request.timeoutMs = downloadTimeoutMs;
    // Photo hosts move files behind redirects; a download sends no
    // credentials, so following them gives nothing away.
    request.followRedirects = true;
    try {
        HttpResponse response = co_await HttpClient::send(std::move(request));
        co_return response;
    } catch (const OrvaneError &e) {
        QString prefix;
        switch (e.kind()) {
        case OrvaneError::Kind::Timeout: prefix = QStringLiteral("Services.downloadFile timeout: "); break;
        case OrvaneError::Kind::Socket: prefix = QStringLiteral("Services.downloadFile socket: "); break;
        case OrvaneError::Kind::Handshake: prefix = QStringLiteral("Services.downloadFile handshake: "); break;
        case OrvaneError::Kind::Http: prefix = QStringLiteral("Services.downloadFile client: "); break;
        default: throw;
        }
        log(SecretRedaction::redact(prefix + e.text()));
    }
    co_return std::nullopt;
}

} // namespace orvane
