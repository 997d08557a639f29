#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace orvane {

// A failure of the file store, with its code ("object-not-found",
// "canceled", "retry-limit-exceeded", ...). The text reads
// "[storage/<code>] <message>".
class FileStoreError : public std::runtime_error {
public:
    FileStoreError(QString code, QString message);
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

struct FileStoreListing {
    // Object names directly under the folder, and its sub-folders (each
    // ending in "/").
    QStringList items;
    QStringList prefixes;
    std::optional<QString> nextPageToken;
};

// The hosted file store as the application uses it: objects named by
// "/"-separated paths, read whole or into a file, deleted, listed by folder.
class FileStore {
public:
    virtual ~FileStore() = default;

    // Fails with "maximum size of data" in its text when the object is
    // larger than maxSize.
    virtual QCoro::Task<QByteArray> getData(QString path, qint64 maxSize) = 0;
    virtual QCoro::Task<void> writeToFile(QString path, QString localFile) = 0;
    virtual QCoro::Task<void> putData(QString path, QByteArray data) = 0;
    virtual QCoro::Task<void> deleteObject(QString path) = 0;
    virtual QCoro::Task<FileStoreListing> list(QString folder, int maxResults,
                                               std::optional<QString> pageToken) = 0;

    // A store kept on this machine takes uploads directly and gives a
    // "file:" address inside its own folder; a hosted one gives none here.
    virtual bool isLocal() const { return false; }
    virtual QCoro::Task<void> putFile(QString path, QString localFile);
    virtual std::optional<QString> localAddressOf(const QString &path) const;
    // The bytes behind such an address; none for any other address.
    virtual std::optional<QByteArray> readLocalAddress(const QString &address) const;
};

} // namespace orvane
