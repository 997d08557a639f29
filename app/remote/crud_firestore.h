#pragma once

#include "app/core/subscription.h"
#include "app/platform/backend/document_store.h"
#include "app/remote/crud_firestore_records.h"
#include "app/remote/document_query.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ErrorLog;

// The application's one door to the document store. Documents come back as
// maps of their fields with the document's id under "uid" (replacing a stored
// "uid" field). Nothing here throws to a caller: failures give none, false,
// an empty list or an outcome value, and log one line
// "CRUDFirestore.<operation>: <error>". The app's instance looks the store
// up on every call, so it is whichever one the back-end app holds at that
// moment; an instance made over a given store (a second signed-in client in
// a test, a caller-bound handle) always uses that one.
class CRUDFirestore {
public:
    using DocumentMapListener = std::function<void(const QVariantMap &)>;
    using DocumentListListener = std::function<void(const QList<QVariantMap> &)>;
    using SnapshotEventListener = std::function<void(const FirestoreSnapshotEvent &)>;

    static constexpr int kDeleteQueryLimit = 100;
    static constexpr qint64 kBatchRetryDelayMs = 2000;
    static constexpr int kCreateIfAbsentAttempts = 2;
    static constexpr qint64 kCreateIfAbsentTimeoutMs = 15000;
    static constexpr int kPageSize = 20;
    static constexpr int kProjectPageSize = 10;
    static constexpr int kMaxIdsPerQuery = 30;

    static CRUDFirestore &instance();
    explicit CRUDFirestore(std::shared_ptr<DocumentStore> store);
    ~CRUDFirestore();

    // --- single documents ---------------------------------------------------
    // None when the document does not exist (no log line) or on failure.
    QCoro::Task<std::optional<QVariantMap>> getDocument(QString collectionPath, QString documentId);
    // Bypasses any cache. "permission-denied" and "not-found" give
    // permissionDenied without a log line.
    QCoro::Task<FirestoreDocumentRead> getDocumentFromServer(QString collectionPath, QString documentId);
    // The id given, or none on failure.
    QCoro::Task<std::optional<QString>> setDocument(QString collectionPath, QVariantMap data, QString documentId,
                                                    bool isMerge = false);
    // Writes the data only where no document is; one transaction.
    QCoro::Task<FirestoreCreateOutcome> createDocumentIfAbsent(QVariantMap data, QString collectionPath,
                                                               QString documentId);
    // False on failure; a missing document gives false without a log line.
    QCoro::Task<bool> updateDocument(QString collectionPath, QVariantMap data, QString documentId);

    // --- one level of subcollection ----------------------------------------
    QCoro::Task<std::optional<QVariantMap>> getSubcollectionDocument(QString collectionPath, QString documentId,
                                                                     QString subcollectionName,
                                                                     QString subdocumentId);
    QCoro::Task<std::optional<QString>> setSubcollectionDocument(QVariantMap data, QString subdocumentId,
                                                                 QString collectionPath, QString documentId,
                                                                 QString subcollectionName, bool isMerge = false);
    QCoro::Task<bool> deleteSubcollectionDocument(QString collectionPath, QString documentId,
                                                  QString subcollectionName, QString subdocumentId);
    // Writes the data only where no document is; one transaction.
    QCoro::Task<FirestoreCreateOutcome> createSubcollectionDocumentIfAbsent(QVariantMap data, QString collectionPath,
                                                                            QString documentId,
                                                                            QString subcollectionName,
                                                                            QString subdocumentId);

    // --- deletes and batches -----------------------------------------------
    // Deletes the document with its known subcollections (a project's chats
    // with their messages, ...). A failing subcollection is logged and the
    // others are still deleted; a failure of the document itself gives false.
    QCoro::Task<bool> deleteDocument(QString collectionPath, QString documentId);
    // Deletes every document of the collection, each with its known subcollections.
    QCoro::Task<bool> deleteCollectionDocuments(QString collectionPath);
    // Deletes the documents whose field equals the value (not their subcollections).
    QCoro::Task<bool> deleteDocumentsWhere(QString collectionPath, QString field, QVariant value);
    // All items in one atomic batch; a first "deadline-exceeded" is retried
    // once after 2 s. An empty list writes nothing and gives true.
    QCoro::Task<bool> commitDocumentSets(QString collectionPath, QList<FirestoreBatchItem> items);
    // The writes of documents anywhere in one atomic batch; false on failure.
    QCoro::Task<bool> commitBatch(WriteBatch batch);

    // --- queries and pages ---------------------------------------------------
    QCoro::Task<std::optional<QList<QVariantMap>>> getDocuments(QString collectionPath);
    QCoro::Task<std::optional<QList<QVariantMap>>> getDocumentsWhere(QString collectionPath, QString field,
                                                                     QVariant value,
                                                                     DocumentsQueryOptions options = {});
    // None when the page is empty or on failure.
    QCoro::Task<std::optional<FirestorePageResult>> getDocumentsConditionsPage(QString collectionPath,
                                                                               QList<QueryCondition> conditions,
                                                                               int pageSize,
                                                                               ConditionsPageOptions options = {});
    // The first `limit` matches, newest `orderByField` first; an empty list
    // when none match and none only on failure (for checks that must tell
    // the two apart).
    QCoro::Task<std::optional<QList<QVariantMap>>> getDocumentsConditionsFirst(QString collectionPath,
                                                                               QList<QueryCondition> conditions,
                                                                               int limit, QString orderByField);
    // The collection by "updatedAt" descending, 20 a page.
    QCoro::Task<std::optional<FirestorePageResult>> getDocumentsPage(QString collectionPath,
                                                                     std::optional<DocumentSnapshot> startAfter = {});
    // Projects the user is a member of, most recently updated first, 10 a page.
    QCoro::Task<std::optional<FirestorePageResult>> getMemberProjectsRecentPage(
        QString userId, std::optional<DocumentSnapshot> startAfter = {});
    // Projects the user is a member of whose "nameSortKey" starts with the
    // prefix, by name key, 10 a page.
    QCoro::Task<std::optional<FirestorePageResult>> searchMemberProjectsByNamePage(
        QString userId, QString prefix, std::optional<DocumentSnapshot> startAfter = {});
    // Never none: an empty list on failure. With a member, only the projects
    // that list it: the filter the store's read rules need to let a member
    // list projects at all.
    QCoro::Task<QList<QVariantMap>> getProjectDocumentsByIds(QStringList projectIds, QString memberUid = QString());
    // Unreadable and missing projects are skipped; other failures give none.
    QCoro::Task<std::optional<QList<QVariantMap>>> getReadableProjectDocumentsByIds(QStringList projectIds);

    void setLastBatch(LoadType loadType, std::optional<DocumentSnapshot> lastDocument);
    std::optional<DocumentSnapshot> lastBatch(LoadType loadType) const;

    // --- live streams --------------------------------------------------------
    // Each starts at once and follows every change of the result until the
    // subscription ends. A failure reaches onError (later, never from inside
    // the call) and ends the stream; nothing is logged here.
    // A document that does not exist (or was deleted) is an empty map.
    Subscription streamDocument(const QString &collectionPath, const QString &documentId,
                                DocumentMapListener onEvent, StoreErrorListener onError = {});
    Subscription streamDocumentSnapshots(const QString &collectionPath, const DocumentsQueryOptions &options,
                                         SnapshotEventListener onEvent, StoreErrorListener onError = {});
    Subscription streamDocuments(const QString &collectionPath, const DocumentsQueryOptions &options,
                                 DocumentListListener onEvent, StoreErrorListener onError = {});
    Subscription streamDocumentsConditions(const QString &collectionPath, const QList<QueryCondition> &conditions,
                                           const ConditionsStreamOptions &options, DocumentListListener onEvent,
                                           StoreErrorListener onError = {});
    Subscription streamDocumentsWhere(const QString &collectionPath, const QString &field, const QVariant &value,
                                      DocumentListListener onEvent, StoreErrorListener onError = {});
    Subscription streamSubcollectionDocuments(const QString &collectionPath, const QString &documentId,
                                              const QString &subcollectionName, DocumentListListener onEvent,
                                              StoreErrorListener onError = {});

    // --- error log ----------------------------------------------------------
    // Stores an unexpected error in "Errors" (and under the signed-in user);
    // see ErrorLog.
    QCoro::Task<void> exception(QString errorCode, QString errorDescription, QString errorText,
                                std::optional<QString> stackTrace = {});
    // Trimmed, and cut to its first 8000 characters.
    static QString clipLoggedText(const QString &text);

    // --- helpers shared with the error log and tests -------------------------
    // The fields plus the id under "uid".
    static QVariantMap documentMap(const DocumentSnapshot &snapshot);
    // collectionPath + "/" + id; an id that is empty or holds a "/" is refused
    // ("invalid-argument"), so it cannot point into another collection.
    static QString documentPath(const QString &collectionPath, const QString &documentId);
    // <collection>/<id>/<subcollection>/<subId>, each id checked as above.
    static QString subcollectionDocumentPath(const QString &collectionPath, const QString &documentId,
                                             const QString &subcollectionName, const QString &subdocumentId);
    // Known subcollections of a document, by its full path, in delete order.
    static QStringList knownSubcollectionNames(const QString &documentPath);
    // "CRUDFirestore.<operation>: <error>".
    static void logFailure(const QString &operation, const std::exception_ptr &error);

    // Forgets the cursor table and the error log's memory (tests).
    void resetForTest();

private:
    CRUDFirestore();

    // The given store, else the back-end app's (which throws until there is one).
    std::shared_ptr<DocumentStore> activeStore() const;

    static QCoro::Task<void> deleteDocumentRecursively(std::shared_ptr<DocumentStore> store, QString path);
    static QCoro::Task<void> deleteCollectionRecursively(std::shared_ptr<DocumentStore> store, QString path);
    static QCoro::Task<void> deleteMatchingDocuments(std::shared_ptr<DocumentStore> store, QString collectionPath,
                                                     QString field, QVariant value);
    static QCoro::Task<FirestoreCreateOutcome> createIfAbsentAttempt(Transaction &tx, QString path,
                                                                     QVariantMap data);

    static Query queryWithConditions(const QString &collectionPath, const QList<QueryCondition> &conditions);
    static Query applyOrderings(Query query, bool isDescending, const QString &orderByField,
                                const std::optional<QList<QueryDescending>> &orderings);
    // One document read, or replaced/merged, at the path `path` builds; the
    // path is built inside the guard, so a refused id is a logged failure
    // like any other. A write gives `documentId` back on success.
    QCoro::Task<std::optional<QVariantMap>> readDocument(QString operation, std::function<QString()> path);
    QCoro::Task<std::optional<QString>> writeDocument(QString operation, std::function<QString()> path,
                                                             QVariantMap data, bool isMerge, QString documentId);
    QCoro::Task<std::optional<QList<QVariantMap>>> readList(QString operation, std::function<Query()> build);
    QCoro::Task<std::optional<FirestorePageResult>> readPage(QString operation, std::function<Query()> build,
                                                                    int pageSize);
    Subscription listenList(const std::function<Query()> &build,
                                   std::function<void(const QuerySnapshot &)> onSnapshot, StoreErrorListener onError);
    // Delivers a failure to start a stream on the event loop, unless the
    // subscription has ended by then.
    static Subscription deferredStreamError(const std::exception_ptr &error, StoreErrorListener onError);

    std::shared_ptr<DocumentStore> m_store;
    QMap<LoadType, std::optional<DocumentSnapshot>> m_lastBatches;
    std::unique_ptr<ErrorLog> m_errorLog;
};

} // namespace orvane
