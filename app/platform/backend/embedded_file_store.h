#pragma once

#include "app/platform/backend/file_store.h"
#include "app/platform/backend/store_access_rules.h"
#include "app/platform/backend/store_caller.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class EmbeddedDocumentStore;

// The file store in a local folder (the private application-data folder in
// the program, a temp folder in tests). Every object name is confined to
// the folder; an object and a folder of the same name live side by side.
class EmbeddedFileStore final : public FileStore {
public:
    // Runs before every operation ("getData", "writeToFile", "putData",
    // "delete", "list") with the object or folder name; it may wait (on the
    // clock) or throw to inject a failure.
    using FaultHook = std::function<QCoro::Task<void>(QString operation, QString path)>;

    explicit EmbeddedFileStore(QString rootFolder);
    // <application data>/file_store.
    static QString defaultRootFolder();

    const QString &rootFolder() const { return m_root; }
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }
    // Checks every later call for the caller the source gives at that moment
    // (StoreAccessRules::allowsFile, against the documents of `documents`):
    // a refused call fails "unauthorized" and changes nothing, a refused
    // read of a local address reads nothing; with the documents gone, every
    // call is refused. Unbound, the store is the back end's own and
    // unchecked.
    void bindCallers(StoreCallerSource caller, std::weak_ptr<EmbeddedDocumentStore> documents);

    // The local file that holds an object, or none for a refused name.
    std::optional<QString> objectFile(const QString &path) const;
    // True for a local file of an object of this store.
    bool holdsObjectFile(const QString &localFile) const;

    QCoro::Task<QByteArray> getData(QString path, qint64 maxSize) override;
    QCoro::Task<void> writeToFile(QString path, QString localFile) override;
    QCoro::Task<void> putData(QString path, QByteArray data) override;
    QCoro::Task<void> deleteObject(QString path) override;
    QCoro::Task<FileStoreListing> list(QString folder, int maxResults, std::optional<QString> pageToken) override;
    bool isLocal() const override { return true; }
    QCoro::Task<void> putFile(QString path, QString localFile) override;
    std::optional<QString> localAddressOf(const QString &path) const override;
    std::optional<QByteArray> readLocalAddress(const QString &address) const override;

    // The name of the file that holds an object's bytes inside the folder of
    // its name; no name segment may equal it.
    static inline const QString kDataFileName = QStringLiteral("object~data");

private:
    QCoro::Task<void> fault(QString operation, QString path, StoreAccessRules::FileAccess access);
    // The folder of a name (the object's data lies inside it); throws an
    // "invalid-argument" failure for a refused name.
    QString folderFor(const QString &path, bool allowRoot = false) const;

    bool callerMay(const QString &path, StoreAccessRules::FileAccess access) const;
    // Create for a name that holds no object yet, else Overwrite.
    StoreAccessRules::FileAccess writeAccess(const QString &path) const;

    QString m_root;
    FaultHook m_faultHook;
    StoreCallerSource m_caller;
    std::weak_ptr<EmbeddedDocumentStore> m_documents;
};

} // namespace orvane
