/*
 * Reads, writes and creates documents through a DocumentStore and turns store failures into plain
 * results such as none, false or a failed status. Operations take the store from activeStore(),
 * build and check the path, await the store and log what was thrown. Plain reads and writes share
 * readDocument and writeDocument, while the create-if-absent methods run createIfAbsentAttempt in
 * a transaction. Paths are built inside the try blocks, so an invalid id ends as an ordinary
 * failure and not as an exception for the caller. Error records take a separate way, through the
 * ErrorLog that each instance owns.
 */
#include "app/remote/crud_firestore.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/backend/backend_app.h"
#include "app/remote/error_log.h"

namespace orvane {

// Created on first use and without a store of its own, so it works on whatever
// BackendApp::documentStore() gives at the time of each call.
CRUDFirestore &CRUDFirestore::instance()
{
    static CRUDFirestore singleton;
    return singleton;
}

CRUDFirestore::CRUDFirestore() : m_errorLog(std::make_unique<ErrorLog>(*this)) {}

// Ties the instance to the given store. The error log receives a reference to this object, so it
// must not outlive it.
CRUDFirestore::CRUDFirestore(std::shared_ptr<DocumentStore> store)
    : m_store(std::move(store)), m_errorLog(std::make_unique<ErrorLog>(*this))
{
}

// Looked up per operation and returned as a shared pointer. Callers keep it in a local variable,
// so the store stays alive while they are suspended on it.
std::shared_ptr<DocumentStore> CRUDFirestore::activeStore() const
{
    return m_store ? m_store : BackendApp::documentStore();
}

// Defined here and not inline because destroying the unique_ptr needs the complete ErrorLog type,
// which error_log.h provides.
CRUDFirestore::~CRUDFirestore() = default;

// Replaces the error log, and with it any state it held, but keeps the store given at
// construction.
void CRUDFirestore::resetForTest()
{
    m_lastBatches.clear();
    m_errorLog = std::make_unique<ErrorLog>(*this);
}

// The id goes in last, so a stored field that is itself called "uid" is overwritten in the result.
QVariantMap CRUDFirestore::documentMap(const DocumentSnapshot &snapshot)
{
    QVariantMap map = snapshot.data;
    map.insert(QStringLiteral("uid"), snapshot.id);
    return map;
}

// Throws InvalidArgument for an empty id or one with a slash. Such an id would change the number
// of path segments: "users" with "a/b" would give "users/a/b", which addresses a collection and
// not a document. The collection path is taken as given.
QString CRUDFirestore::documentPath(const QString &collectionPath, const QString &documentId)
{
    if (documentId.isEmpty() || documentId.contains(QLatin1Char('/'))) {
        throw StoreError(StoreCode::InvalidArgument,
                         QStringLiteral("A document id must be one non-empty path segment, got \"%1\"").arg(documentId));
    }
    return collectionPath + QLatin1Char('/') + documentId;
}

QString CRUDFirestore::subcollectionDocumentPath(const QString &collectionPath, const QString &documentId,
                                                 const QString &subcollectionName, const QString &subdocumentId)
{
    // Calling documentPath twice checks both ids. For "users", "u1", "notes" and "n1" the inner
    // call gives "users/u1" and the outer one "users/u1/notes/n1". The subcollection name itself
    // is not checked.
    return documentPath(documentPath(collectionPath, documentId) + QLatin1Char('/') + subcollectionName,
                        subdocumentId);
}

// Writes to the application log alone. It makes no use of m_errorLog, which is built on this same
// object.
void CRUDFirestore::logFailure(const QString &operation, const std::exception_ptr &error)
{
    log(QStringLiteral("CRUDFirestore.") + operation + QStringLiteral(": ") + errorText(error));
}

// None stands for both a missing document and a failed read; the failure is the one that leaves a
// log entry. The path comes as a function so that its exception is thrown inside the try block.
QCoro::Task<std::optional<QVariantMap>> CRUDFirestore::readDocument(QString operation, std::function<QString()> path)
{
    try {
        const auto store = activeStore();
        const DocumentSnapshot snapshot = co_await store->get(path());
        if (snapshot.exists)
            co_return documentMap(snapshot);
        co_return std::nullopt;
    } catch (...) {
        logFailure(operation, std::current_exception());
    }
    co_return std::nullopt;
}

// Gives back the document id on success, so the result serves as both the success flag and the
// key. As in readDocument, the path is computed inside the try block.
QCoro::Task<std::optional<QString>> CRUDFirestore::writeDocument(QString operation, std::function<QString()> path,
                                                                 QVariantMap data, bool isMerge, QString documentId)
{
    try {
        const auto store = activeStore();
        co_await store->set(path(), data, isMerge ? WriteMode::Merge : WriteMode::Replace);
        co_return QString(documentId);
    } catch (...) {
        logFailure(operation, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QVariantMap>> CRUDFirestore::getDocument(QString collectionPath, QString documentId)
{
    // This is a plain function that returns the task, so its parameters are gone once it returns.
    // The lambda therefore captures copies; references would dangle when the path is built after a
    // suspension.
    return readDocument(QStringLiteral("getDocument"),
                        [collectionPath, documentId] { return documentPath(collectionPath, documentId); });
}

// Asks for the server as the source and, unlike getDocument, tells the outcomes apart, so a caller
// can separate absence from failure.
QCoro::Task<FirestoreDocumentRead> CRUDFirestore::getDocumentFromServer(QString collectionPath, QString documentId)
{
    try {
        const auto store = activeStore();
        const DocumentSnapshot snapshot =
            co_await store->get(documentPath(collectionPath, documentId), ReadSource::Server);
        // A document that exists but has no fields counts as missing too, so found comes with at
        // least one stored field besides the added uid.
        if (!snapshot.exists || snapshot.data.isEmpty())
            co_return FirestoreDocumentRead{FirestoreDocumentReadStatus::missing, std::nullopt};
        co_return FirestoreDocumentRead{FirestoreDocumentReadStatus::found, documentMap(snapshot)};
    } catch (...) {
        // Both codes give permissionDenied and skip the log; other errors are logged and reported
        // as failed.
        const auto code = storeCodeOf(std::current_exception());
        if (code == StoreCode::PermissionDenied || code == StoreCode::NotFound)
            co_return FirestoreDocumentRead{FirestoreDocumentReadStatus::permissionDenied, std::nullopt};
        logFailure(QStringLiteral("getDocumentFromServer"), std::current_exception());
    }
    co_return FirestoreDocumentRead{FirestoreDocumentReadStatus::failed, std::nullopt};
}

QCoro::Task<std::optional<QString>> CRUDFirestore::setDocument(QString collectionPath, QVariantMap data,
                                                               QString documentId, bool isMerge)
{
    return writeDocument(
        QStringLiteral("setDocument"), [collectionPath, documentId] { return documentPath(collectionPath, documentId); },
        std::move(data), isMerge, documentId);
}

// A missing document gives false without a log entry, while other failures give false and are
// logged. The result alone does not tell the two apart.
QCoro::Task<bool> CRUDFirestore::updateDocument(QString collectionPath, QVariantMap data, QString documentId)
{
    try {
        const auto store = activeStore();
        co_await store->update(documentPath(collectionPath, documentId), data);
        co_return true;
    } catch (...) {
        if (storeCodeOf(std::current_exception()) != StoreCode::NotFound)
            logFailure(QStringLiteral("updateDocument"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<std::optional<QVariantMap>> CRUDFirestore::getSubcollectionDocument(QString collectionPath,
                                                                                QString documentId,
                                                                                QString subcollectionName,
                                                                                QString subdocumentId)
{
    return readDocument(QStringLiteral("getSubcollectionDocument"),
                        [collectionPath, documentId, subcollectionName, subdocumentId] {
                            return subcollectionDocumentPath(collectionPath, documentId, subcollectionName,
                                                             subdocumentId);
                        });
}

// Returns the id of the inner document, not that of its parent.
QCoro::Task<std::optional<QString>> CRUDFirestore::setSubcollectionDocument(QVariantMap data, QString subdocumentId,
                                                                            QString collectionPath,
                                                                            QString documentId,
                                                                            QString subcollectionName, bool isMerge)
{
    return writeDocument(
        QStringLiteral("setSubcollectionDocument"),
        [collectionPath, documentId, subcollectionName, subdocumentId] {
            return subcollectionDocumentPath(collectionPath, documentId, subcollectionName, subdocumentId);
        },
        std::move(data), isMerge, subdocumentId);
}

// False means the path was invalid or the store threw; both are logged.
QCoro::Task<bool> CRUDFirestore::deleteSubcollectionDocument(QString collectionPath, QString documentId,
                                                             QString subcollectionName, QString subdocumentId)
{
    try {
        const auto store = activeStore();
        const QString path = subcollectionDocumentPath(collectionPath, documentId, subcollectionName, subdocumentId);
        co_await store->remove(path);
        co_return true;
    } catch (...) {
        logFailure(QStringLiteral("deleteSubcollectionDocument"), std::current_exception());
    }
    co_return false;
}

// The body of one transaction run. The read and the write must go through the same tx: with a
// separate read, two callers could both find the document absent and the later write would replace
// the earlier one. It changes nothing outside tx, so it can be run again.
QCoro::Task<FirestoreCreateOutcome> CRUDFirestore::createIfAbsentAttempt(Transaction &tx, QString path,
                                                                         QVariantMap data)
{
    const DocumentSnapshot existing = co_await tx.get(path);
    if (existing.exists)
        co_return FirestoreCreateOutcome::alreadyExists;
    tx.set(path, data, WriteMode::Replace);
    co_return FirestoreCreateOutcome::created;
}

namespace {
// Built outside any coroutine: g++ 12 mishandles a lambda in a coroutine that
// captures one of the coroutine's parameters.
std::function<QCoro::Task<FirestoreCreateOutcome>(Transaction &)> crudCreateIfAbsentBody(
    std::function<QCoro::Task<FirestoreCreateOutcome>(Transaction &, QString, QVariantMap)> attempt, QString path,
    QVariantMap data)
{
    // The closure keeps its own path and data and passes copies on each call, so a repeated
    // attempt starts from the same input and the attempt's coroutine owns its arguments while
    // suspended.
    return [attempt = std::move(attempt), path = std::move(path), data = std::move(data)](Transaction &tx) {
        return attempt(tx, path, data);
    };
}
} // namespace

// An existing document is left untouched and reported as alreadyExists, which is a normal outcome
// and not logged. Failed covers an invalid id as well as a transaction that threw.
QCoro::Task<FirestoreCreateOutcome> CRUDFirestore::createDocumentIfAbsent(QVariantMap data, QString collectionPath,
                                                                         QString documentId)
{
    try {
        const auto store = activeStore();
        // Limits both the number of attempts and the time, so contention on one document cannot
        // hold the caller indefinitely.
        TransactionOptions options;
        options.maxAttempts = kCreateIfAbsentAttempts;
        options.timeoutMs = kCreateIfAbsentTimeoutMs;
        const QString path = documentPath(collectionPath, documentId);
        const FirestoreCreateOutcome outcome = co_await store->runTransaction<FirestoreCreateOutcome>(
            crudCreateIfAbsentBody(&CRUDFirestore::createIfAbsentAttempt, path, data), options);
        co_return outcome;
    } catch (...) {
        logFailure(QStringLiteral("createDocumentIfAbsent"), std::current_exception());
    }
    co_return FirestoreCreateOutcome::failed;
}

QCoro::Task<FirestoreCreateOutcome> CRUDFirestore::createSubcollectionDocumentIfAbsent(QVariantMap data,
                                                                                       QString collectionPath,
                                                                                       QString documentId,
                                                                                       QString subcollectionName,
                                                                                       QString subdocumentId)
{
    try {
        const auto store = activeStore();
        // Computed before the transaction starts, so an invalid id is rejected without opening
        // one.
        const QString path = subcollectionDocumentPath(collectionPath, documentId, subcollectionName, subdocumentId);
        TransactionOptions options;
        options.maxAttempts = kCreateIfAbsentAttempts;
        options.timeoutMs = kCreateIfAbsentTimeoutMs;
        const FirestoreCreateOutcome outcome = co_await store->runTransaction<FirestoreCreateOutcome>(
            crudCreateIfAbsentBody(&CRUDFirestore::createIfAbsentAttempt, path, data), options);
        co_return outcome;
    } catch (...) {
        logFailure(QStringLiteral("createSubcollectionDocumentIfAbsent"), std::current_exception());
    }
    co_return FirestoreCreateOutcome::failed;
}

// Replaces the listed documents in one batch. An empty list succeeds without touching the store,
// and one invalid id fails the whole call before anything is committed.
QCoro::Task<bool> CRUDFirestore::commitDocumentSets(QString collectionPath, QList<FirestoreBatchItem> items)
{
    if (items.isEmpty())
        co_return true;
    for (int attempt = 1;; ++attempt) {
        // The decision leaves the handler as a flag because co_await is not allowed inside a catch
        // block, and the delay comes after it.
        bool retry = false;
        try {
            const auto store = activeStore();
            // Rebuilt on each attempt because commit takes the batch by move; items stays intact
            // for the second one.
            WriteBatch batch;
            for (const FirestoreBatchItem &item : items)
                batch.set(documentPath(collectionPath, item.documentId), item.data, WriteMode::Replace);
            co_await store->commit(std::move(batch));
            co_return true;
        } catch (...) {
            // Only a first attempt that ran out of time is repeated, so there are at most two
            // commits. Repeating is acceptable even if the first one did reach the store, since
            // full replacements with the same data leave the same documents.
            retry = attempt == 1 && storeCodeOf(std::current_exception()) == StoreCode::DeadlineExceeded;
            if (!retry) {
                logFailure(QStringLiteral("commitDocumentSets"), std::current_exception());
                co_return false;
            }
        }
        co_await Clock::delay(kBatchRetryDelayMs);
    }
}

// Commits a batch built by the caller, with a single attempt: the batch is moved into the store,
// so none is left here to repeat.
QCoro::Task<bool> CRUDFirestore::commitBatch(WriteBatch batch)
{
    try {
        const auto store = activeStore();
        co_await store->commit(std::move(batch));
        co_return true;
    } catch (...) {
        logFailure(QStringLiteral("commitBatch"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<void> CRUDFirestore::exception(QString errorCode, QString errorDescription, QString errorText,
                                           std::optional<QString> stackTrace)
{
    // Awaited, not just returned, so the parameters passed along live in this coroutine's frame
    // until the error log is done.
    co_await m_errorLog->exception(errorCode, errorDescription, errorText, stackTrace);
}

QString CRUDFirestore::clipLoggedText(const QString &text) { return ErrorLog::clipLoggedText(text); }

} // namespace orvane
