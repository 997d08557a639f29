#pragma once

#include "app/core/async.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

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

private:
    using BytesDownload = SharedOperation<std::optional<QByteArray>>;
    using FileDownload = SharedOperation<bool>;

    // Runs one call of the store after every call asked for before it.
    template<typename T>
    QCoro::Task<T> withGate(std::function<QCoro::Task<T>()> action);
    QCoro::Task<std::optional<QByteArray>> fetchBytes(QString path);
    QCoro::Task<bool> fetchToFile(QString localFile, QString path);
    QCoro::Task<void> deleteAllUnder(QString folder);

    FileStore &m_store;
    Reporter m_reporter;
    QFuture<void> m_gateTail;
    QHash<QString, std::shared_ptr<BytesDownload>> m_downloads;
    QHash<QString, std::shared_ptr<FileDownload>> m_fileDownloads;
};

} // namespace orvane
