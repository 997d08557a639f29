#include "app/platform/backend/hosted/hosted_file_store.h"

#include "app/core/errors.h"
#include "app/platform/auth_client.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <cstdio>

namespace orvane {

HostedFileStore::HostedFileStore(QUrl endpoint, QString bucket, std::shared_ptr<AuthClient> auth)
    : m_endpoint(std::move(endpoint)), m_bucket(std::move(bucket)), m_auth(std::move(auth))
{
}

FileStoreError HostedFileStore::errorForStatus(int status)
{
    switch (status) {
    case 401:
        return FileStoreError(QStringLiteral("unauthenticated"),
                              QStringLiteral("User is not authenticated, please authenticate and try again."));
    case 402:
        return FileStoreError(QStringLiteral("quota-exceeded"), QStringLiteral("Quota for the bucket has been exceeded."));
    case 403:
        return FileStoreError(QStringLiteral("unauthorized"),
                              QStringLiteral("User does not have permission to access this object."));
    case 404:
        return FileStoreError(QStringLiteral("object-not-found"),
                              QStringLiteral("No object exists at the desired reference."));
    default:
        // The number stays in the text: the reporting rules tell a busy
        // service (500, 503) from a real fault by it.
        return FileStoreError(QStringLiteral("unknown"),
                              QStringLiteral("An unknown error occurred (HTTP %1).").arg(status));
    }
}

QUrl HostedFileStore::objectsUrl() const
{
    QUrl url = m_endpoint;
    url.setPath(url.path() + QStringLiteral("/v0/b/") + m_bucket + QStringLiteral("/o"));
    return url;
}

QUrl HostedFileStore::objectUrl(const QString &path, bool media) const
{
    // The whole name is one path segment: its "/" travel as %2F.
    const QByteArray base = objectsUrl().toEncoded() + '/' + QUrl::toPercentEncoding(path);
    return QUrl::fromEncoded(media ? base + "?alt=media" : base, QUrl::StrictMode);
}

QCoro::Task<QByteArray> HostedFileStore::bearer(bool forceRefresh)
{
    // Signed out, the request goes without one and the rules decide.
    if (!m_auth || !m_auth->currentUser())
        co_return QByteArray();
    const QString token = co_await m_auth->getIdToken(forceRefresh);
    co_return token.isEmpty() ? QByteArray() : "Firebase " + token.toUtf8();
}

template<typename Send>
QCoro::Task<HttpResponse> HostedFileStore::authorized(HttpRequest request, Send send)
{
    for (bool renewed = false;; renewed = true) {
        HttpRequest attempt = request;
        const QByteArray credential = co_await bearer(renewed);
        if (!credential.isEmpty())
            attempt.header("Authorization", credential);
        const bool signedIn = !credential.isEmpty();
        HttpResponse response = co_await send(std::move(attempt));
        if (response.status != 401 || renewed || !signedIn)
            co_return response;
    }
}

QCoro::Task<QByteArray> HostedFileStore::getData(QString path, qint64 maxSize)
{
    HttpRequest request;
    request.url = objectUrl(path, true);
    request.timeoutMs = requestTimeoutMs;
    request.bodyTimeoutMs = bodyTimeoutMs;
    // The body is kept only up to one byte past the limit: enough to know
    // the object is too large without holding it.
    auto bytes = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    auto send = [bytes, tooLarge, maxSize](HttpRequest attempt) {
        bytes->clear();
        return HttpClient::stream(std::move(attempt), [bytes, tooLarge, maxSize](const QByteArray &part) {
            bytes->append(part.left(maxSize + 1 - bytes->size()));
            *tooLarge = bytes->size() > maxSize;
            return !*tooLarge;
        });
    };
    const HttpResponse response = co_await authorized(std::move(request), send);
    if (!response.isSuccess())
        throw errorForStatus(response.status);
    if (*tooLarge)
        throw FileStoreError(QStringLiteral("unknown"),
                             QStringLiteral("The object is larger than the maximum size of data allowed (%1 bytes).")
                                 .arg(maxSize));
    co_return std::move(*bytes);
}

QCoro::Task<void> HostedFileStore::writeToFile(QString path, QString localFile)
{
    const QFileInfo target(localFile);
    QTemporaryFile partial(target.absolutePath() + u'/' + target.fileName() + QStringLiteral(".XXXXXX.part"));
    if (!partial.open())
        throw OrvaneError(OrvaneError::Kind::FileSystem,
                          QStringLiteral("Cannot create a file beside ") + target.absoluteFilePath());
    partial.close();
    const QString partialPath = partial.fileName();

    HttpRequest request;
    request.url = objectUrl(path, true);
    HttpDownloadLimits limits;
    limits.secureHopsOnly = true;
    HttpDownloadResult result;
    auto send = [partialPath, limits, &result](HttpRequest attempt) -> QCoro::Task<HttpResponse> {
        result = co_await HttpClient::download(std::move(attempt), partialPath, limits);
        co_return result.response;
    };
    const HttpResponse response = co_await authorized(std::move(request), send);
    if (!response.isSuccess())
        throw errorForStatus(response.status);
    if (result.contentLength && result.received != *result.contentLength)
        throw OrvaneError(OrvaneError::Kind::Socket,
                          QStringLiteral("Connection closed before full reply was received (host: %1)")
                              .arg(m_endpoint.host()));
    // rename(2) puts the whole file in the target's place at once.
    if (std::rename(QFile::encodeName(partialPath).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot write ") + target.absoluteFilePath());
    partial.setAutoRemove(false);
}

QCoro::Task<void> HostedFileStore::putData(QString path, QByteArray data)
{
    HttpRequest request;
    request.method = "POST";
    QUrl url = objectsUrl();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uploadType"), QStringLiteral("media"));
    query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(path)));
    url.setQuery(query);
    request.url = url;
    request.body = std::move(data);
    request.timeoutMs = bodyTimeoutMs;
    request.header("Content-Type", "application/octet-stream");
    const HttpResponse response = co_await authorized(std::move(request), &HttpClient::send);
    if (!response.isSuccess())
        throw errorForStatus(response.status);
}

QCoro::Task<void> HostedFileStore::deleteObject(QString path)
{
    HttpRequest request;
    request.method = "DELETE";
    request.url = objectUrl(path, false);
    request.timeoutMs = requestTimeoutMs;
    const HttpResponse response = co_await authorized(std::move(request), &HttpClient::send);
    if (!response.isSuccess())
        throw errorForStatus(response.status);
}

QCoro::Task<FileStoreListing> HostedFileStore::list(QString folder, int maxResults, std::optional<QString> pageToken)
{
    QString prefix = folder;
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    QUrlQuery query;
    if (!prefix.isEmpty())
        query.addQueryItem(QStringLiteral("prefix"), QString::fromLatin1(QUrl::toPercentEncoding(prefix + u'/')));
    query.addQueryItem(QStringLiteral("delimiter"), QStringLiteral("%2F"));
    query.addQueryItem(QStringLiteral("maxResults"), QString::number(maxResults));
    if (pageToken)
        query.addQueryItem(QStringLiteral("pageToken"), QString::fromLatin1(QUrl::toPercentEncoding(*pageToken)));
    QUrl url = objectsUrl();
    url.setQuery(query);
    HttpRequest request;
    request.url = url;
    request.timeoutMs = requestTimeoutMs;
    const HttpResponse response = co_await authorized(std::move(request), &HttpClient::send);
    if (!response.isSuccess())
        throw errorForStatus(response.status);

    // A reply without items or prefixes lists nothing there.
    const QJsonObject reply = QJsonDocument::fromJson(response.body).object();
    FileStoreListing listing;
    for (const QJsonValue &item : reply.value(QStringLiteral("items")).toArray()) {
        const QString name = item.toObject().value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            listing.items.append(name);
    }
    for (const QJsonValue &sub : reply.value(QStringLiteral("prefixes")).toArray()) {
        if (!sub.toString().isEmpty())
            listing.prefixes.append(sub.toString());
    }
    const QString next = reply.value(QStringLiteral("nextPageToken")).toString();
    if (!next.isEmpty())
        listing.nextPageToken = next;
    co_return listing;
}

} // namespace orvane
