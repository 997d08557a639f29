/*
 * Builds document queries from conditions, orderings, limits and cursors, and runs them once or as
 * live streams, handing the results on as field maps. Most one-time reads pass a builder lambda to
 * readList or readPage, and list streams pass one to listenList; these helpers run it inside their
 * try block, so a query that cannot be built fails the same way as one the store rejects. One-time
 * reads log a failure and return none or an empty list, while streams route it to onError. The
 * cursor table behind setLastBatch is only storage: the page methods take their cursor as an
 * argument.
 */
#include "app/remote/crud_firestore.h"

#include "app/core/errors.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/field_path.h"

#include <QCoreApplication>
#include <QSet>

namespace orvane {
namespace {

QList<QVariantMap> crudQueryDocumentMaps(const QList<DocumentSnapshot> &docs)
{
    QList<QVariantMap> maps;
    maps.reserve(docs.size());
    for (const DocumentSnapshot &doc : docs)
        maps.append(CRUDFirestore::documentMap(doc));
    return maps;
}

// There is no default label, so a compiler that checks enum switches can point out a new QueryType
// that has no case. The return after the switch is reached only by a value none of the cases
// lists.
QueryOperator crudQueryOperator(QueryType type)
{
    switch (type) {
    case QueryType::isEqualTo:
        return QueryOperator::Equal;
    case QueryType::isNotEqualTo:
        return QueryOperator::NotEqual;
    case QueryType::isGreaterThanOrEqualTo:
        return QueryOperator::GreaterThanOrEqual;
    case QueryType::isLessThanOrEqualTo:
        return QueryOperator::LessThanOrEqual;
    case QueryType::whereIn:
        return QueryOperator::In;
    case QueryType::arrayContainsAny:
        return QueryOperator::ArrayContainsAny;
    }
    return QueryOperator::Equal;
}

// Keeps the first occurrence of each id and the order of the input: b, a, b becomes b, a. The set
// answers the lookup, the list holds the order.
QStringList crudDistinctIds(const QStringList &ids)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    }
    return distinct;
}

} // namespace

Query CRUDFirestore::queryWithConditions(const QString &collectionPath, const QList<QueryCondition> &conditions)
{
    Query query(collectionPath);
    for (const QueryCondition &condition : conditions) {
        // The two list operators are checked before anything is sent. Only QVariantList and
        // QStringList pass: a single string, or another list type such as QList<int> stored in the
        // variant, throws. The throw is meant for the try block of the helper that runs the
        // builder, so callers of the public methods see a normal failure.
        const bool needsList = condition.type == QueryType::whereIn || condition.type == QueryType::arrayContainsAny;
        if (needsList && condition.value.typeId() != QMetaType::QVariantList &&
            condition.value.typeId() != QMetaType::QStringList) {
            throw StoreError(StoreCode::InvalidArgument,
                             QStringLiteral("The value of a list condition on \"%1\" must be a list")
                                 .arg(condition.field));
        }
        // The builder calls return the extended query, so the result has to be assigned back.
        // Conditions add up: a document must meet all of them.
        query = query.where(condition.field, crudQueryOperator(condition.type), condition.value);
    }
    return query;
}

Query CRUDFirestore::applyOrderings(Query query, bool isDescending, const QString &orderByField,
                                    const std::optional<QList<QueryDescending>> &orderings)
{
    QList<QueryDescending> entries;
    // A given orderings list wins over orderByField even when it is empty, in which case the query
    // stays unordered. isDescending applies only to the single field; entries of the list carry
    // their own direction.
    if (orderings)
        entries = *orderings;
    else if (!orderByField.isEmpty())
        entries = {QueryDescending{orderByField, isDescending}};
    // The order of the entries matters: the first is the main sort key and later ones break ties.
    for (const QueryDescending &entry : entries)
        query = query.orderBy(entry.orderByField, entry.isDescending);
    return query;
}

QCoro::Task<std::optional<QList<QVariantMap>>> CRUDFirestore::readList(QString operation,
                                                                       std::function<Query()> build)
{
    try {
        const auto store = activeStore();
        const QuerySnapshot snapshot = co_await store->get(build());
        // No matches give an empty list, so none from this helper means failure.
        co_return crudQueryDocumentMaps(snapshot.docs);
    } catch (...) {
        logFailure(operation, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<FirestorePageResult>> CRUDFirestore::readPage(QString operation,
                                                                        std::function<Query()> build, int pageSize)
{
    try {
        const auto store = activeStore();
        // The limit is added here, on top of what the builder returns, so that the page size asked
        // for and the one hasMore is tested against cannot differ.
        const QuerySnapshot snapshot = co_await store->get(build().limit(pageSize));
        if (snapshot.isEmpty())
            co_return std::nullopt;
        FirestorePageResult page;
        page.docs = crudQueryDocumentMaps(snapshot.docs);
        // The cursor is the raw snapshot, not its field map, because startAfterDocument takes a
        // DocumentSnapshot. last() needs the empty check above.
        page.lastDocument = snapshot.docs.last();
        // A full page is taken as a sign of more. With 40 documents at 20 a page, the second page
        // still reports hasMore, and the third read finds nothing and gives none, so callers must
        // treat none after a full page as a possible end.
        page.hasMore = snapshot.size() >= pageSize;
        co_return page;
    } catch (...) {
        logFailure(operation, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<QVariantMap>>> CRUDFirestore::getDocuments(QString collectionPath)
{
    return readList(QStringLiteral("getDocuments"), [collectionPath] { return Query(collectionPath); });
}

QCoro::Task<std::optional<QList<QVariantMap>>> CRUDFirestore::getDocumentsWhere(QString collectionPath, QString field,
                                                                                QVariant value,
                                                                                DocumentsQueryOptions options)
{
    return readList(QStringLiteral("getDocumentsWhere"), [collectionPath, field, value, options] {
        // With an empty orderByField no ordering is added and isDescending has no effect.
        Query query = applyOrderings(Query(collectionPath).where(field, QueryOperator::Equal, value),
                                     options.isDescending, options.orderByField, std::nullopt);
        return options.limit ? query.limit(*options.limit) : query;
    });
}

QCoro::Task<std::optional<FirestorePageResult>> CRUDFirestore::getDocumentsConditionsPage(
    QString collectionPath, QList<QueryCondition> conditions, int pageSize, ConditionsPageOptions options)
{
    return readPage(
        QStringLiteral("getDocumentsConditionsPage"),
        [collectionPath, conditions, options] {
            // The fixed true makes a lone orderByField sort descending; a caller that needs
            // ascending order has to pass orderings.
            Query query = applyOrderings(queryWithConditions(collectionPath, conditions), true, options.orderByField,
                                         options.orderings);
            // The cursor marks a position in this ordering, so following pages must repeat the
            // same conditions and orderings as the page it came from.
            return options.startAfter ? query.startAfterDocument(*options.startAfter) : query;
        },
        pageSize);
}

QCoro::Task<std::optional<QList<QVariantMap>>> CRUDFirestore::getDocumentsConditionsFirst(
    QString collectionPath, QList<QueryCondition> conditions, int limit, QString orderByField)
{
    // Uses readList rather than readPage, which would turn an empty result into none and lose the
    // difference from a failure.
    return readList(QStringLiteral("getDocumentsConditionsFirst"), [collectionPath, conditions, orderByField, limit] {
        return applyOrderings(queryWithConditions(collectionPath, conditions), true, orderByField, std::nullopt)
            .limit(limit);
    });
}

QCoro::Task<std::optional<FirestorePageResult>> CRUDFirestore::getDocumentsPage(
    QString collectionPath, std::optional<DocumentSnapshot> startAfter)
{
    return readPage(
        QStringLiteral("getDocumentsPage"),
        [collectionPath, startAfter] {
            // Firestore leaves documents without the ordered field out of the result, so one that
            // lacks updatedAt does not appear on these pages.
            const Query query = Query(collectionPath).orderBy(QStringLiteral("updatedAt"), true);
            return startAfter ? query.startAfterDocument(*startAfter) : query;
        },
        kPageSize);
}

QCoro::Task<std::optional<FirestorePageResult>> CRUDFirestore::getMemberProjectsRecentPage(
    QString userId, std::optional<DocumentSnapshot> startAfter)
{
    return readPage(
        QStringLiteral("getMemberProjectsRecentPage"),
        [userId, startAfter] {
            // An array filter combined with an ordering on another field needs a composite index
            // in Firestore; changing either field here calls for a matching index.
            const Query query = Query(QStringLiteral("Projects"))
                                    .where(QStringLiteral("memberUids"), QueryOperator::ArrayContains, userId)
                                    .orderBy(QStringLiteral("updatedAt"), true);
            return startAfter ? query.startAfterDocument(*startAfter) : query;
        },
        kProjectPageSize);
}

QCoro::Task<std::optional<FirestorePageResult>> CRUDFirestore::searchMemberProjectsByNamePage(
    QString userId, QString prefix, std::optional<DocumentSnapshot> startAfter)
{
    return readPage(
        QStringLiteral("searchMemberProjectsByNamePage"),
        [userId, prefix, startAfter] {
            const QString nameKey = QStringLiteral("nameSortKey");
            Query query = Query(QStringLiteral("Projects"))
                              .where(QStringLiteral("memberUids"), QueryOperator::ArrayContains, userId);
            // After the first page the cursor is the start bound; the end bound stays.
            if (!startAfter)
                query = query.where(nameKey, QueryOperator::GreaterThanOrEqual, prefix);
            // The prefix search is a range on the key. For "ab" it runs from "ab" to "ab" plus
            // U+F8FF, a private-use character that sorts after ordinary letters, so "abacus" is in
            // and "ac" is out. The prefix is compared as given, so it must already have the form
            // in which nameSortKey is stored.
            query = query.where(nameKey, QueryOperator::LessThanOrEqual, prefix + QChar(0xF8FF)).orderBy(nameKey);
            return startAfter ? query.startAfterDocument(*startAfter) : query;
        },
        kProjectPageSize);
}

QCoro::Task<QList<QVariantMap>> CRUDFirestore::getProjectDocumentsByIds(QStringList projectIds, QString memberUid)
{
    QList<QVariantMap> documents;
    // Answered before the store is looked up, so an empty request succeeds even when there is no
    // store yet.
    if (projectIds.isEmpty())
        co_return documents;
    try {
        const auto store = activeStore();
        // Duplicates go before the split: the same id in two chunks would put its document in the
        // result twice.
        const QStringList ids = crudDistinctIds(projectIds);
        // Firestore caps the number of values in one In filter, hence the chunks: 65 distinct ids
        // make queries of 30, 30 and 5. They run one after another, and documents come in each
        // query's order, not that of projectIds.
        for (qsizetype start = 0; start < ids.size(); start += kMaxIdsPerQuery) {
            QVariantList chunk;
            for (const QString &id : ids.mid(start, kMaxIdsPerQuery))
                chunk.append(id);
            Query query = Query(QStringLiteral("Projects")).where(FieldPath::documentId(), QueryOperator::In, chunk);
            if (!memberUid.isEmpty())
                query = query.where(QStringLiteral("memberUids"), QueryOperator::ArrayContains, memberUid);
            const QuerySnapshot snapshot = co_await store->get(query);
            documents.append(crudQueryDocumentMaps(snapshot.docs));
        }
        co_return documents;
    } catch (...) {
        logFailure(QStringLiteral("getProjectDocumentsByIds"), std::current_exception());
    }
    // A failure in any chunk also drops the documents that earlier chunks had read, so a partial
    // list is not returned.
    co_return QList<QVariantMap>();
}

QCoro::Task<std::optional<QList<QVariantMap>>> CRUDFirestore::getReadableProjectDocumentsByIds(QStringList projectIds)
{
    QList<QVariantMap> documents;
    if (projectIds.isEmpty())
        co_return documents;
    std::shared_ptr<DocumentStore> store;
    // The lookup has its own try block because a failure here concerns the whole call; inside the
    // loop it could be mistaken for one unreadable project and skipped.
    try {
        store = activeStore();
    } catch (...) {
        logFailure(QStringLiteral("getReadableProjectDocumentsByIds"), std::current_exception());
        co_return std::nullopt;
    }
    const QStringList ids = crudDistinctIds(projectIds);
    // Reads one document at a time, since a single In query would be refused as a whole if the
    // rules deny one of its projects.
    for (const QString &entry : ids) {
        const QString id = entry.trimmed();
        // documentPath refuses an empty id with an error that would end the whole call with none,
        // so blank entries are passed over first.
        if (id.isEmpty())
            continue;
        try {
            const DocumentSnapshot snapshot = co_await store->get(documentPath(QStringLiteral("Projects"), id));
            if (snapshot.exists)
                documents.append(documentMap(snapshot));
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // The code is empty when the exception is not a store error. Such an error matches
            // neither skipped code, is logged without the id and ends the call like other
            // failures.
            const auto code = storeCodeOf(error);
            if (code == StoreCode::PermissionDenied || code == StoreCode::NotFound)
                continue;
            logFailure(code ? QStringLiteral("getReadableProjectDocumentsByIds(") + id + QLatin1Char(')')
                            : QStringLiteral("getReadableProjectDocumentsByIds"),
                       error);
            co_return std::nullopt;
        }
    }
    co_return documents;
}

void CRUDFirestore::setLastBatch(LoadType loadType, std::optional<DocumentSnapshot> lastDocument)
{
    m_lastBatches.insert(loadType, std::move(lastDocument));
}

std::optional<DocumentSnapshot> CRUDFirestore::lastBatch(LoadType loadType) const
{
    // Gives none both for a load type that was not set and for one set to none; the two cannot be
    // told apart.
    return m_lastBatches.value(loadType);
}

Subscription CRUDFirestore::deferredStreamError(const std::exception_ptr &error, StoreErrorListener onError)
{
    // Shared by the queued call and the returned subscription, so either may outlive the other. It
    // is a plain bool without locking, so the subscription should end on the application object's
    // thread, where the queued call runs.
    auto alive = std::make_shared<bool>(true);
    // Starts as Unknown with the error's text and is replaced below when the exception is a
    // StoreError, which keeps the original code for the listener.
    StoreError storeError(StoreCode::Unknown, errorText(error));
    try {
        std::rethrow_exception(error);
    } catch (const StoreError &e) {
        storeError = e;
    } catch (...) {
    }
    // The queued connection makes onError run after the caller has received its subscription, even
    // when called from the same thread. The flag is read at delivery, not when queuing, so ending
    // the subscription in between silences the error.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, storeError, onError] {
            if (*alive && onError)
                onError(storeError);
        },
        Qt::QueuedConnection);
    return Subscription([alive] { *alive = false; });
}

Subscription CRUDFirestore::listenList(const std::function<Query()> &build,
                                       std::function<void(const QuerySnapshot &)> onSnapshot,
                                       StoreErrorListener onError)
{
    try {
        const auto store = activeStore();
        // onError is copied, not moved: if listenQuery throws, the catch block still needs it.
        // onSnapshot is not used there and can be moved.
        return store->listenQuery(build(), std::move(onSnapshot), onError);
    } catch (...) {
        return deferredStreamError(std::current_exception(), onError);
    }
}

Subscription CRUDFirestore::streamDocument(const QString &collectionPath, const QString &documentId,
                                           DocumentMapListener onEvent, StoreErrorListener onError)
{
    try {
        const auto store = activeStore();
        return store->listenDocument(
            documentPath(collectionPath, documentId),
            [onEvent = std::move(onEvent)](const DocumentSnapshot &snapshot) {
                // A document that exists but has no fields still yields a map with "uid", so an
                // empty map stands only for a missing document.
                onEvent(snapshot.exists ? documentMap(snapshot) : QVariantMap());
            },
            onError);
    } catch (...) {
        return deferredStreamError(std::current_exception(), onError);
    }
}

Subscription CRUDFirestore::streamDocumentSnapshots(const QString &collectionPath,
                                                    const DocumentsQueryOptions &options,
                                                    SnapshotEventListener onEvent, StoreErrorListener onError)
{
    return listenList(
        [collectionPath, options] {
            const Query query =
                applyOrderings(Query(collectionPath), options.isDescending, options.orderByField, std::nullopt);
            // A limited stream follows the first matches of the ordering, so a document can enter
            // or leave the result because another one changed.
            return options.limit ? query.limit(*options.limit) : query;
        },
        [onEvent = std::move(onEvent)](const QuerySnapshot &snapshot) {
            onEvent(FirestoreSnapshotEvent{crudQueryDocumentMaps(snapshot.docs), snapshot.isFromCache});
        },
        std::move(onError));
}

Subscription CRUDFirestore::streamDocuments(const QString &collectionPath, const DocumentsQueryOptions &options,
                                            DocumentListListener onEvent, StoreErrorListener onError)
{
    // Works on a copy to drop any limit: options with a limit of 20 still follow the whole
    // collection here. A limited stream has to use streamDocumentSnapshots, which also reports
    // whether the data came from the cache.
    DocumentsQueryOptions unlimited = options;
    unlimited.limit.reset();
    return streamDocumentSnapshots(
        collectionPath, unlimited,
        [onEvent = std::move(onEvent)](const FirestoreSnapshotEvent &event) { onEvent(event.docs); },
        std::move(onError));
}

Subscription CRUDFirestore::streamDocumentsConditions(const QString &collectionPath,
                                                      const QList<QueryCondition> &conditions,
                                                      const ConditionsStreamOptions &options,
                                                      DocumentListListener onEvent, StoreErrorListener onError)
{
    return listenList(
        [collectionPath, conditions, options] {
            // A list condition with a wrong value throws while listenList builds the query, so it
            // arrives through onError and not as an exception from this call.
            const Query query = applyOrderings(queryWithConditions(collectionPath, conditions), options.isDescending,
                                               options.orderByField, std::nullopt);
            return options.limit ? query.limit(*options.limit) : query;
        },
        [onEvent = std::move(onEvent)](const QuerySnapshot &snapshot) { onEvent(crudQueryDocumentMaps(snapshot.docs)); },
        std::move(onError));
}

Subscription CRUDFirestore::streamDocumentsWhere(const QString &collectionPath, const QString &field,
                                                 const QVariant &value, DocumentListListener onEvent,
                                                 StoreErrorListener onError)
{
    return listenList(
        [collectionPath, field, value] { return Query(collectionPath).where(field, QueryOperator::Equal, value); },
        [onEvent = std::move(onEvent)](const QuerySnapshot &snapshot) { onEvent(crudQueryDocumentMaps(snapshot.docs)); },
        std::move(onError));
}

Subscription CRUDFirestore::streamSubcollectionDocuments(const QString &collectionPath, const QString &documentId,
                                                         const QString &subcollectionName,
                                                         DocumentListListener onEvent, StoreErrorListener onError)
{
    return listenList(
        [collectionPath, documentId, subcollectionName] {
            // The path is built inside the lambda so that a refused documentId becomes a stream
            // error. Only that id is checked; subcollectionName is appended as given.
            return Query(documentPath(collectionPath, documentId) + QLatin1Char('/') + subcollectionName);
        },
        [onEvent = std::move(onEvent)](const QuerySnapshot &snapshot) { onEvent(crudQueryDocumentMaps(snapshot.docs)); },
        std::move(onError));
}

} // namespace orvane
