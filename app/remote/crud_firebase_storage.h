#pragma once

#include "app/core/async.h"
#include "app/core/http_client.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AuthClient;
class FileStore;

// The one door to the file store: downloads shared per object, deletes,
// and the classification and reporting of failures. Every call of the
// store passes one at a time through one queue. Nothing here fails to the
// caller: downloads give none or false.
class CRUDFirebaseStorage {
public:
    static constexpr qint64 kDownloadBytesTimeoutMs = 120000;
    static constexpr qint64 kDownloadToFileTimeoutMs = 1800000;
    static constexpr int kListPageSize = 1000;
    static inline const QString kReportCode = QStringLiteral("44994");

    // Hands a failure to the crash reporter (code, description, error text,
    // stack).
    using Reporter = std::function<void(QString code, QString context, QString error, QString stack)>;

    static CRUDFirebaseStorage &instance();
    explicit CRUDFirebaseStorage(FileStore &store);

    void setReporter(Reporter reporter) { m_reporter = std::move(reporter); }

    QCoro::Task<std::optional<QByteArray>> downloadBytes(QString path);
    QCoro::Task<bool> downloadToFile(QString localFile, QString path);
    QCoro::Task<void> deleteFile(QString path);
    QCoro::Task<void> deletePrefix(QString folder);

    static bool isTransientNetworkError(const std::exception_ptr &error);
    static bool shouldReportStorageFailure(const std::exception_ptr &error, const QString &storagePath);
    void reportStorageError(const std::exception_ptr &error, const QString &context, const QString &stack,
                            const QString &storagePath = QString());

    // The text of the last upload failure, or none.
    std::optional<QString> lastUploadError;

    // Uploads: the store's REST upload protocol at an https endpoint (a
    // setting; loopback http for tests), with the signed-in user's token.
    // Without an endpoint, a store on this machine takes them directly.
    void setUploadTarget(QUrl endpoint, QString bucket, AuthClient *auth);
    QCoro::Task<std::optional<QString>> uploadFile(QString localFile, QString contentType, QString storagePath,
                                                   std::optional<qint64> timeoutMs = std::nullopt);
    QCoro::Task<std::optional<QString>> uploadBytes(QByteArray bytes, QString contentType, QString storagePath,
                                                    std::optional<qint64> timeoutMs = std::nullopt);
    QCoro::Task<std::optional<QString>> uploadFileFromDisk(QString localFile, QString contentType,
                                                           QString storagePath,
                                                           std::optional<qint64> timeoutMs = std::nullopt);

    // The bytes behind a "file:" address that an upload to the local store
    // gave; none for any other address.
    std::optional<QByteArray> readUploadedObject(const QString &address) const;

    static QString summarizeHttpFailure(const QByteArray &body, const QString &label, int status);
    static std::optional<qint64> nextOffsetFromRangeHeader(const QByteArray &range);
    static bool isGoogUploadFinal(const HttpResponse &response);
    static bool shouldStreamUploadFromDisk(qint64 byteCount);
    static QString normalizeStorageBucket(const QString &bucket);

private:
    using BytesDownload = SharedOperation<std::optional<QByteArray>>;
    using FileDownload = SharedOperation<bool>;

    // Runs one call of the store after every call asked for before it.
    template<typename T>
    QCoro::Task<T> withGate(std::function<QCoro::Task<T>()> action);
    QCoro::Task<std::optional<QByteArray>> fetchBytes(QString path);
    QCoro::Task<bool> fetchToFile(QString localFile, QString path);
    QCoro::Task<void> deleteAllUnder(QString folder);

    void setUploadFailure(const QString &text);
    QUrl objectsUrl() const;
    std::optional<QString> downloadUrlFromUploadResponse(const QVariantMap &reply, const QString &storagePath) const;
    QCoro::Task<QString> uploadToken(bool forceRefresh);
    // The token for an upload, or empty after leaving the reason in
    // lastUploadError.
    QCoro::Task<QString> uploadCredential();
    // No endpoint is configured and the store is on this machine.
    bool uploadsStayLocal() const;
    // The one set for this wrapper, else the process's.
    AuthClient &uploadAuth() const;
    std::optional<QString> failUpload(const std::exception_ptr &failure, const QString &context);
    QCoro::Task<HttpResponse> sendWithRetry(HttpRequest request);
    QCoro::Task<std::optional<QString>> uploadBytesViaRest(QByteArray bytes, QString contentType,
                                                           QString storagePath, qint64 timeoutMs);
    QCoro::Task<std::optional<QString>> uploadFileViaRestResumable(QString localFile, QString contentType,
                                                                   QString storagePath, qint64 timeoutMs);

    FileStore &m_store;
    QUrl m_uploadEndpoint;
    QString m_bucket;
    AuthClient *m_auth = nullptr;
    Reporter m_reporter;
    QFuture<void> m_gateTail;
    QHash<QString, std::shared_ptr<BytesDownload>> m_downloads;
    QHash<QString, std::shared_ptr<FileDownload>> m_fileDownloads;
};

} // namespace orvane
