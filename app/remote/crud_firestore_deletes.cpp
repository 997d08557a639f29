/*
 * Deletes in rounds: query up to kDeleteQueryLimit documents, remove what came back, and query
 * again until nothing is left. deleteDocument and deleteCollectionDocuments run on two private
 * coroutines that call each other and empty the known subcollections before their parent, while
 * deleteDocumentsWhere removes its matches in batches. Each round's paths are compared with the
 * previous round's, so a store that keeps returning the same documents ends in an error. The
 * public methods look the store up once and pass it down, which keeps a long delete on one store
 * even if the app's changes meanwhile.
 */
#include "app/remote/crud_firestore.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/backend_app.h"

#include <QSet>

namespace orvane {
namespace {

QSet<QString> crudDeleteRoundIds(const QuerySnapshot &snapshot)
{
    QSet<QString> ids;
    for (const DocumentSnapshot &doc : snapshot.docs)
        ids.insert(doc.path);
    return ids;
}

// A round whose documents all come back on the next query deleted nothing:
// the store accepted the deletes without carrying them out (or someone puts
// the documents back as fast). Going on would never end.
void crudCheckDeleteProgress(const QSet<QString> &previousRound, const QSet<QString> &thisRound,
                             const QString &collectionPath)
{
    // On the first round there is nothing to compare, and any set contains the empty set, so
    // without the first test every delete would throw here. One document gone counts as progress:
    // {a, b} then {b, c} goes on, {a, b} then {a, b, c} throws.
    if (previousRound.isEmpty() || !thisRound.contains(previousRound))
        return;
    throw StoreError(StoreCode::Aborted,
                     QStringLiteral("Deleting documents of %1 made no progress: they are still there")
                         .arg(collectionPath));
}

} // namespace

// The names depend only on the shape of the path: Projects/p1 has 2 segments, Projects/p1/Chats/c1
// has 4. A message below that chat has 6 and gets an empty list, which ends the recursion. A
// nested collection not named here is left behind when its parent is deleted.
QStringList CRUDFirestore::knownSubcollectionNames(const QString &documentPath)
{
    const QStringList segments = documentPath.split(QLatin1Char('/'));
    if (segments.size() == 2 && segments[0] == QLatin1String("Projects"))
        return AppConstant::knownProjectSubcollectionNames();
    if (segments.size() != 4)
        return {};
    if (segments[0] == QLatin1String("Projects") && segments[2] == QLatin1String("Chats"))
        return {QStringLiteral("Messages")};
    if (segments[0] == QLatin1String("Product") && segments[1] == QLatin1String("roadmap") &&
        segments[2] == QLatin1String("feedback"))
        return {QStringLiteral("comments")};
    if (segments[0] == QLatin1String("Support") && segments[1] == QLatin1String("tickets") &&
        segments[2] == QLatin1String("SupportTickets"))
        return {QStringLiteral("Messages")};
    return {};
}

QCoro::Task<void> CRUDFirestore::deleteDocumentRecursively(std::shared_ptr<DocumentStore> store, QString path)
{
    const QStringList names = knownSubcollectionNames(path);
    for (const QString &name : names) {
        // Since a failure stops here, true from deleteDocument speaks for the document itself, not
        // for its subcollections.
        try {
            co_await deleteCollectionRecursively(store, path + QLatin1Char('/') + name);
        } catch (...) {
            logFailure(QStringLiteral("_deleteDocumentRecursively(") + name + QLatin1Char(')'),
                       std::current_exception());
        }
    }
    co_await store->remove(path);
}

// No cursor is needed, as removed documents drop out of the next query: 250 documents take rounds
// of 100, 100 and 50, then an empty query ends the loop.
QCoro::Task<void> CRUDFirestore::deleteCollectionRecursively(std::shared_ptr<DocumentStore> store, QString path)
{
    QSet<QString> previousRound;
    for (;;) {
        const QuerySnapshot snapshot = co_await store->get(Query(path).limit(kDeleteQueryLimit));
        if (snapshot.isEmpty())
            co_return;
        const QSet<QString> round = crudDeleteRoundIds(snapshot);
        crudCheckDeleteProgress(previousRound, round, path);
        for (const DocumentSnapshot &doc : snapshot.docs)
            co_await deleteDocumentRecursively(store, doc.path);
        previousRound = round;
    }
}

QCoro::Task<void> CRUDFirestore::deleteMatchingDocuments(std::shared_ptr<DocumentStore> store,
                                                         QString collectionPath, QString field, QVariant value)
{
    QSet<QString> previousRound;
    for (;;) {
        const QuerySnapshot snapshot = co_await store->get(
            Query(collectionPath).where(field, QueryOperator::Equal, value).limit(kDeleteQueryLimit));
        if (snapshot.isEmpty())
            co_return;
        const QSet<QString> round = crudDeleteRoundIds(snapshot);
        crudCheckDeleteProgress(previousRound, round, collectionPath);
        // Each round is atomic but the whole is not: if a later commit throws, earlier rounds stay
        // deleted.
        WriteBatch batch;
        for (const DocumentSnapshot &doc : snapshot.docs)
            batch.remove(doc.path);
        co_await store->commit(std::move(batch));
        previousRound = round;
    }
}

QCoro::Task<bool> CRUDFirestore::deleteDocument(QString collectionPath, QString documentId)
{
    try {
        const auto store = activeStore();
        co_await deleteDocumentRecursively(store, documentPath(collectionPath, documentId));
        co_return true;
    } catch (...) {
        logFailure(QStringLiteral("deleteDocument"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<bool> CRUDFirestore::deleteCollectionDocuments(QString collectionPath)
{
    try {
        const auto store = activeStore();
        co_await deleteCollectionRecursively(store, collectionPath);
        co_return true;
    } catch (...) {
        logFailure(QStringLiteral("deleteCollectionDocuments"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<bool> CRUDFirestore::deleteDocumentsWhere(QString collectionPath, QString field, QVariant value)
{
    try {
        const auto store = activeStore();
        co_await deleteMatchingDocuments(store, collectionPath, field, value);
        co_return true;
    } catch (...) {
        logFailure(QStringLiteral("deleteDocumentsWhere"), std::current_exception());
    }
    co_return false;
}

} // namespace orvane
