/*
 * Uploads bytes or local files to object storage and gives back a download address, or none with
 * the reason left in lastUploadError. For REST uploads setUploadTarget must come first; uploadFile
 * then chooses by size between reading the file into memory for uploadBytes and leaving it on disk
 * for uploadFileFromDisk. Both routes get a token from uploadCredential, then either hand the
 * object to a store on this machine or send it over HTTP, as one request or as chunks. The inner
 * REST methods may throw, and the public upload methods turn those exceptions into none through
 * failUpload. lastUploadError is one field shared by the uploads of an object, so read it before
 * starting the next one.
 */
#include "app/remote/crud_firebase_storage.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/file_store.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace orvane {

namespace {

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// The token goes only to the endpoint's own origin.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// An empty body, malformed JSON and valid JSON that is not an object, such as an array, all give
// none, so callers need a single check.
std::optional<QVariantMap> jsonObjectOf(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

// Statuses after which the chunk loop sends the same range again. They arrive as ordinary
// responses, so sendWithRetry, which reacts to exceptions, hands them straight back.
bool isRetryableChunkStatus(int status)
{
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503;
}

} // namespace

// The client is kept as a bare pointer and is not owned here, so it must live as long as uploads
// may use it. Null makes uploadAuth() fall back to the process-wide client.
void CRUDFirebaseStorage::setUploadTarget(QUrl endpoint, QString bucket, AuthClient *auth)
{
    m_uploadEndpoint = std::move(endpoint);
    m_bucket = normalizeStorageBucket(bucket);
    m_auth = auth;
}

void CRUDFirebaseStorage::setUploadFailure(const QString &text)
{
    lastUploadError = text;
    log(QStringLiteral("CRUDFirebaseStorage: ") + text);
}

QString CRUDFirebaseStorage::normalizeStorageBucket(const QString &bucket)
{
    QString out = bucket.trimmed();
    if (out.startsWith(QLatin1String("gs://")))
        out = out.mid(5);
    const int slash = out.indexOf(u'/');
    return slash >= 0 ? out.left(slash) : out;
}

// The threshold itself already counts as large: a file of exactly that many bytes is streamed.
bool CRUDFirebaseStorage::shouldStreamUploadFromDisk(qint64 byteCount)
{
    return byteCount >= AppConstant::streamUploadFromDiskMinBytes;
}

// Makes a one-line message from an error body of any size. Runs of white space become one space
// before the cut, so the 180 characters are spent on text; a longer body ends in an ellipsis. A
// blank body gives the form without a colon, for example "Upload failed (HTTP 503).".
QString CRUDFirebaseStorage::summarizeHttpFailure(const QByteArray &body, const QString &label, int status)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString text = QString::fromUtf8(body).replace(whiteSpace, QStringLiteral(" ")).trimmed();
    if (text.size() > 180)
        text = text.left(180) + QChar(0x2026);
    if (text.isEmpty())
        return QStringLiteral("%1 failed (HTTP %2).").arg(label).arg(status);
    return QStringLiteral("%1 failed (HTTP %2): %3").arg(label).arg(status).arg(text);
}

// The range names the last byte held, counted from zero and inclusive, so the next offset is one
// more: "bytes=0-262143" gives 262144. A header that is absent, does not match or holds a number
// too large for qint64 gives none.
std::optional<qint64> CRUDFirebaseStorage::nextOffsetFromRangeHeader(const QByteArray &range)
{
    static const QRegularExpression pattern(QStringLiteral("bytes=(\\d+)-(\\d+)"));
    const auto match = pattern.match(QString::fromLatin1(range));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 last = match.captured(2).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return last + 1;
}

// Accepts either spelling in any letter case. The resumable upload uses this to recognise a
// finished object even when the response has no body.
bool CRUDFirebaseStorage::isGoogUploadFinal(const HttpResponse &response)
{
    const QByteArray status = response.header("x-goog-upload-status").trimmed().toLower();
    return status == "final" || status == "finalized";
}

QUrl CRUDFirebaseStorage::objectsUrl() const
{
    QUrl url = m_uploadEndpoint;
    url.setPath(url.path() + QStringLiteral("/v0/b/") + m_bucket + QStringLiteral("/o"));
    return url;
}

// Builds the address from the configured endpoint and the requested path; the reply supplies the
// token and the evidence that an object was stored. A reply without a token still gives an address
// if it has a name or a bucket, and a reply with none of the three gives none.
std::optional<QString> CRUDFirebaseStorage::downloadUrlFromUploadResponse(const QVariantMap &reply,
                                                                          const QString &storagePath) const
{
    // Percent-encoding turns slashes into %2F, so "a/b.txt" becomes "a%2Fb.txt" and the whole
    // object name stays one path segment after "/o/".
    const QString base = m_uploadEndpoint.toString(QUrl::StripTrailingSlash) + QStringLiteral("/v0/b/") + m_bucket +
                         QStringLiteral("/o/") + QString::fromLatin1(QUrl::toPercentEncoding(storagePath)) +
                         QStringLiteral("?alt=media");
    const QString token = reply.value(QStringLiteral("downloadTokens")).toString();
    if (!token.isEmpty())
        return base + QStringLiteral("&token=") + token;
    if (!reply.value(QStringLiteral("name")).isNull() || !reply.value(QStringLiteral("bucket")).isNull())
        return base;
    return std::nullopt;
}

// Empty means nobody is signed in or the client gave no token. Passing true asks for a new token,
// which the chunk loop does after a 401.
QCoro::Task<QString> CRUDFirebaseStorage::uploadToken(bool forceRefresh)
{
    if (!uploadAuth().currentUser())
        co_return QString();
    co_return co_await uploadAuth().getIdToken(forceRefresh);
}

AuthClient &CRUDFirebaseStorage::uploadAuth() const { return m_auth ? *m_auth : AuthClient::instance(); }

// A configured endpoint wins even when the store is local, so a test can run the REST protocol
// against a loopback server.
bool CRUDFirebaseStorage::uploadsStayLocal() const { return m_uploadEndpoint.isEmpty() && m_store.isLocal(); }

std::optional<QByteArray> CRUDFirebaseStorage::readUploadedObject(const QString &address) const
{
    return m_store.readLocalAddress(address);
}

// Returns none in every case so that a caller can end with co_return failUpload(...). The failure
// goes both to lastUploadError and to reportStorageError, unlike HTTP refusals, which the REST
// methods record through setUploadFailure alone.
std::optional<QString> CRUDFirebaseStorage::failUpload(const std::exception_ptr &failure, const QString &context)
{
    setUploadFailure(QStringLiteral("Upload failed: ") + errorText(failure));
    reportStorageError(failure, context, QString());
    return std::nullopt;
}

QCoro::Task<QString> CRUDFirebaseStorage::uploadCredential()
{
    // Checked ahead of uploadToken(), which gives the same empty string for a missing user and a
    // missing token; this keeps the two messages apart.
    if (!uploadAuth().currentUser()) {
        setUploadFailure(QStringLiteral("Not signed in; cannot upload to Storage."));
        co_return QString();
    }
    const QString token = co_await uploadToken(false);
    if (token.isEmpty()) {
        setUploadFailure(QStringLiteral("Missing auth token; cannot upload to Storage."));
        co_return QString();
    }
    // Placed after the token checks, so a local upload needs a signed-in user too, and before the
    // endpoint checks, which an empty endpoint could not pass.
    if (uploadsStayLocal())
        co_return token;
    // Credentials travel over https only (loopback for tests).
    const bool httpsOrLoopback = m_uploadEndpoint.scheme() == QLatin1String("https") ||
                                 (m_uploadEndpoint.scheme() == QLatin1String("http") &&
                                  isLoopbackHost(m_uploadEndpoint.host()));
    // An endpoint that was never set also ends here when the store is not local, because its empty
    // scheme is neither https nor http.
    if (!m_uploadEndpoint.isValid() || !httpsOrLoopback) {
        setUploadFailure(QStringLiteral("The storage upload endpoint is not configured on this installation."));
        co_return QString();
    }
    co_return token;
}

// Makes at most three attempts and retries on transient network exceptions, not on HTTP error
// statuses, which are returned as responses. The last exception, or the first one that is not
// transient, goes on to the caller.
QCoro::Task<HttpResponse> CRUDFirebaseStorage::sendWithRetry(HttpRequest request)
{
    static constexpr qint64 kBackoffMs[] = {400, 800};
    for (int attempt = 1;; ++attempt) {
        // The exception is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the backoff below has to wait.
        std::exception_ptr failure;
        try {
            // Sending consumes the request, so each attempt gets its own copy and the original,
            // body included, stays whole for the next one.
            HttpRequest copy = request;
            HttpResponse response = co_await HttpClient::send(std::move(copy));
            co_return response;
        } catch (...) {
            failure = std::current_exception();
        }
        // This check also bounds the index below: attempt 1 waits 400 ms, attempt 2 waits 800 ms,
        // and attempt 3 throws before kBackoffMs[2] could be read.
        if (attempt >= 3 || !isTransientNetworkError(failure))
            std::rethrow_exception(failure);
        co_await Clock::delay(kBackoffMs[attempt - 1]);
    }
}

// Chooses the route by file size. Both routes handle their own exceptions, so the catch here
// mainly serves the steps in this method, such as opening the file.
QCoro::Task<std::optional<QString>> CRUDFirebaseStorage::uploadFile(QString localFile, QString contentType,
                                                                    QString storagePath,
                                                                    std::optional<qint64> timeoutMs)
{
    lastUploadError.reset();
    const QString path = QFileInfo(localFile).absoluteFilePath();
    std::exception_ptr failure;
    try {
        if (!QFileInfo(path).isFile()) {
            setUploadFailure(QStringLiteral("The file was missing before upload."));
            // setUploadFailure has already logged the general text; this second entry adds the
            // path, which stays out of lastUploadError.
            log(QStringLiteral("CRUDFirebaseStorage.uploadFile: missing file ") + path);
            co_return std::nullopt;
        }
        if (shouldStreamUploadFromDisk(QFileInfo(path).size())) {
            auto result = co_await uploadFileFromDisk(path, contentType, storagePath, timeoutMs);
            co_return result;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot read ") + path);
        QByteArray bytes = file.readAll();
        auto result = co_await uploadBytes(std::move(bytes), contentType, storagePath, timeoutMs);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return failUpload(failure, QStringLiteral("CRUDFirebaseStorage.uploadFile"));
}

// For content already in memory. A timeout given by the caller replaces the one derived from the
// byte count.
QCoro::Task<std::optional<QString>> CRUDFirebaseStorage::uploadBytes(QByteArray bytes, QString contentType,
                                                                     QString storagePath,
                                                                     std::optional<qint64> timeoutMs)
{
    lastUploadError.reset();
    // The size has to be read before the bytes are moved into the upload below; afterwards it
    // would no longer describe the content.
    const qint64 limit =
        timeoutMs.value_or(AppConstant::projectCloudUploadTimeoutForBytes(bytes.size()).count());
    std::exception_ptr failure;
    try {
        auto result = co_await uploadBytesViaRest(std::move(bytes), contentType, storagePath, limit);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return failUpload(failure, QStringLiteral("CRUDFirebaseStorage.uploadBytes"));
}

// Reads the file piece by piece during the upload, so the file must stay in place and unchanged
// until the task ends.
QCoro::Task<std::optional<QString>> CRUDFirebaseStorage::uploadFileFromDisk(QString localFile, QString contentType,
                                                                            QString storagePath,
                                                                            std::optional<qint64> timeoutMs)
{
    lastUploadError.reset();
    const QString path = QFileInfo(localFile).absoluteFilePath();
    std::exception_ptr failure;
    try {
        if (!QFileInfo(path).isFile()) {
            setUploadFailure(QStringLiteral("The file was missing before upload."));
            log(QStringLiteral("CRUDFirebaseStorage.uploadFileFromDisk: missing ") + path);
            co_return std::nullopt;
        }
        const qint64 limit =
            timeoutMs.value_or(AppConstant::projectCloudUploadTimeoutForBytes(QFileInfo(path).size()).count());
        auto result = co_await uploadFileViaRestResumable(path, contentType, storagePath, limit);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return failUpload(failure, QStringLiteral("CRUDFirebaseStorage.uploadFileFromDisk"));
}

// Sends everything in one POST. None means the reason is already in lastUploadError; network
// failures leave as exceptions for uploadBytes to handle.
QCoro::Task<std::optional<QString>> CRUDFirebaseStorage::uploadBytesViaRest(QByteArray bytes, QString contentType,
                                                                            QString storagePath, qint64 timeoutMs)
{
    const QString token = co_await uploadCredential();
    if (token.isEmpty())
        co_return std::nullopt;
    if (uploadsStayLocal()) {
        // The local store has no HTTP reply to read an address from, so the address is asked for
        // once the write has finished.
        co_await m_store.putData(storagePath, std::move(bytes));
        co_return m_store.localAddressOf(storagePath);
    }
    QUrl url = objectsUrl();
    // Encoding the name keeps characters such as & and = from being read as further query
    // parameters.
    url.setQuery(QStringLiteral("uploadType=media&name=") + QString::fromLatin1(QUrl::toPercentEncoding(storagePath)));
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = std::move(bytes);
    request.timeoutMs = timeoutMs;
    request.header("Authorization", "Firebase " + token.toUtf8()).header("Content-Type", contentType.toUtf8());
    const HttpResponse response = co_await sendWithRetry(std::move(request));
    if (!response.isSuccess()) {
        setUploadFailure(summarizeHttpFailure(response.body, QStringLiteral("Upload"), response.status));
        co_return std::nullopt;
    }
    // A success status is not enough: the reply must also be a JSON object from which an address
    // can be built, otherwise the caller gets none although the server accepted the bytes.
    const auto reply = jsonObjectOf(response.body);
    if (!reply) {
        setUploadFailure(QStringLiteral("Upload returned invalid JSON."));
        log(QStringLiteral("CRUDFirebaseStorage.uploadBytes(REST): bad JSON — not a JSON object"));
        co_return std::nullopt;
    }
    const auto address = downloadUrlFromUploadResponse(*reply, storagePath);
    if (!address) {
        setUploadFailure(QStringLiteral("Upload succeeded but had no download URL."));
        log(QStringLiteral("CRUDFirebaseStorage.uploadBytes(REST): missing downloadTokens"));
        co_return std::nullopt;
    }
    co_return address;
}

// Opens an upload session, sends the file in chunks to the session URL and reads the address from
// the last response. File errors and the overall timeout are thrown, to be handled by
// uploadFileFromDisk; refusals by the server set lastUploadError and give none.
QCoro::Task<std::optional<QString>>
CRUDFirebaseStorage::uploadFileViaRestResumable(QString localFile, QString contentType, QString storagePath,
                                                qint64 timeoutMs)
{
    QString token = co_await uploadCredential();
    if (token.isEmpty())
        co_return std::nullopt;
    if (uploadsStayLocal()) {
        co_await m_store.putFile(storagePath, localFile);
        co_return m_store.localAddressOf(storagePath);
    }
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot read ") + localFile);
    // The size is fixed here, announced to the server in the start request and used to decide
    // which chunk is final.
    const qint64 total = file.size();
    // One deadline covers the start request and the chunks together, so time spent on early chunks
    // shortens what later requests may take.
    const qint64 deadline = Clock::instance().nowMs() + timeoutMs;
    // Every request of this upload: the time left, no redirect, the token.
    const auto prepare = [&](HttpRequest &request) {
        // Worked out anew for each request: with a 60 s limit and 45 s gone, the next request gets
        // 15 s. Once nothing is left the upload throws instead of sending a request with a zero or
        // negative timeout.
        const qint64 remaining = deadline - Clock::instance().nowMs();
        if (remaining <= 0)
            throw OrvaneError(OrvaneError::Kind::Timeout,
                              QStringLiteral("Storage upload timed out after %1s").arg(timeoutMs / 1000));
        request.method = "POST";
        request.timeoutMs = remaining;
        request.followRedirects = false;
        // The lambda holds token by reference, so a token renewed in the chunk loop is used from
        // the next request on.
        request.header("Authorization", "Firebase " + token.toUtf8());
    };

    QUrl startUrl = objectsUrl();
    startUrl.setQuery(QStringLiteral("name=") + QString::fromLatin1(QUrl::toPercentEncoding(storagePath)));
    HttpRequest start;
    start.url = startUrl;
    prepare(start);
    start.header("Content-Type", "application/json; charset=utf-8")
        .header("X-Goog-Upload-Protocol", "resumable")
        .header("X-Goog-Upload-Command", "start")
        .header("X-Goog-Upload-Header-Content-Length", QByteArray::number(total))
        .header("X-Goog-Upload-Header-Content-Type", contentType.toUtf8());
    start.body = QJsonDocument(QJsonObject{{QStringLiteral("name"), storagePath},
                                           {QStringLiteral("contentType"), contentType}})
                     .toJson(QJsonDocument::Compact);
    const HttpResponse started = co_await sendWithRetry(std::move(start));
    if (!started.isSuccess()) {
        setUploadFailure(summarizeHttpFailure(started.body, QStringLiteral("Library upload start"), started.status));
        co_return std::nullopt;
    }
    QByteArray session = started.header("x-goog-upload-url");
    if (session.isEmpty())
        session = started.header("location");
    // Resolving against the endpoint lets the server answer with a relative location. An empty
    // session would resolve to the endpoint itself and pass the origin test, which is why
    // emptiness is tested separately.
    const QUrl sessionUrl = m_uploadEndpoint.resolved(QUrl(QString::fromUtf8(session)));
    // The token goes to no other origin than the endpoint's.
    if (session.isEmpty() || !sessionUrl.isValid() || !sameOrigin(sessionUrl, m_uploadEndpoint)) {
        setUploadFailure(QStringLiteral("Library upload start did not return a session URL."));
        co_return std::nullopt;
    }

    qint64 offset = 0;
    // Counts retryable answers since the last progress, not over the whole upload, so a long file
    // is not failed by a few scattered errors.
    int retries = 0;
    bool tokenRefreshed = false;
    std::optional<HttpResponse> last;
    while (offset < total) {
        // Ranges include offset and exclude end. With a total of 10 and chunks of 4 they are 0 to
        // 4, 4 to 8 and 8 to 10, and the last is final because end reaches total.
        const qint64 end = std::min(offset + AppConstant::resumableUploadChunkBytes, total);
        const bool final = end >= total;
        // Needed on each pass: a repeated chunk starts where it did before, and the server may set
        // an offset that is not where the last read stopped.
        if (!file.seek(offset))
            throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot read ") + localFile);
        HttpRequest chunk;
        chunk.url = sessionUrl;
        chunk.body = file.read(end - offset);
        prepare(chunk);
        chunk.header("X-Goog-Upload-Protocol", "resumable")
            .header("X-Goog-Upload-Command", final ? "upload, finalize" : "upload")
            .header("X-Goog-Upload-Offset", QByteArray::number(offset));
        last = co_await sendWithRetry(std::move(chunk));
        const int status = last->status;
        if (status == 308) {
            const auto next = nextOffsetFromRangeHeader(last->header("range"));
            offset = next.value_or(end);
            retries = 0;
            continue;
        }
        // One renewal per upload. The same chunk is then sent again with the new token; a second
        // 401, or an empty new token, falls through to the failure below.
        if (status == 401 && !tokenRefreshed) {
            const QString fresh = co_await uploadToken(true);
            if (!fresh.isEmpty()) {
                token = fresh;
                tokenRefreshed = true;
                continue;
            }
        }
        // Up to three repeats of the same range, 600 ms apart. The fourth such answer in a row is
        // no longer caught here and ends the upload with its status.
        if (isRetryableChunkStatus(status) && retries < 3) {
            co_await Clock::delay(600);
            ++retries;
            continue;
        }
        if (!last->isSuccess()) {
            setUploadFailure(summarizeHttpFailure(last->body, QStringLiteral("Library upload"), status));
            co_return std::nullopt;
        }
        if (final)
            break;
        if (isGoogUploadFinal(*last))
            break;
        // The server's count is used when it moves the upload forward: for a chunk from 0 to 100,
        // a count of 60 makes the next chunk start at 60.
        bool ok = false;
        const qint64 received = last->header("x-goog-upload-size-received").trimmed().toLongLong(&ok);
        offset = ok && received > offset ? received : end;
        retries = 0;
    }
    if (!last || !last->isSuccess()) {
        setUploadFailure(summarizeHttpFailure(last ? last->body : QByteArray(), QStringLiteral("Library upload finish"),
                                              last ? last->status : 0));
        co_return std::nullopt;
    }
    // A finished upload may come back without a body. A reply holding just the name is passed in
    // its place, which yields an address without a token.
    if (last->body.trimmed().isEmpty() && isGoogUploadFinal(*last))
        co_return downloadUrlFromUploadResponse({{QStringLiteral("name"), storagePath}}, storagePath);
    const auto reply = jsonObjectOf(last->body);
    if (!reply) {
        setUploadFailure(QStringLiteral("Library upload returned invalid JSON."));
        co_return std::nullopt;
    }
    const auto address = downloadUrlFromUploadResponse(*reply, storagePath);
    if (!address) {
        setUploadFailure(QStringLiteral("Library upload succeeded but had no download URL."));
        co_return std::nullopt;
    }
    co_return address;
}

} // namespace orvane
