/*
 * Carries reads, queries, commits and listeners to the document service through one channel object
 * that calls, listen streams and transactions share. One-off calls build a request, await
 * callHosted() and decode the responses. Listeners run on a HostedListenStream that hands over
 * whole results, which are compared with the previous one here so that unchanged results are not
 * passed on. The channel also records the latest commit time, against which listenersCaughtUp()
 * measures the streams.
 */
#include "app/platform/backend/hosted/grpc/hosted_document_store.h"

#include "app/platform/backend/hosted/grpc/hosted_listen_stream.h"
#include "app/platform/backend/hosted/grpc/hosted_store_channel.h"
#include "app/platform/backend/hosted/grpc/hosted_transaction.h"
#include "app/platform/backend/live_query_result.h"
#include "app/platform/backend/value_codec.h"
#include "app/platform/backend/value_order_key.h"

#include <QHash>

namespace orvane {

namespace {

using Responses = std::vector<firestore::BatchGetDocumentsResponse>;
using QueryResponses = std::vector<firestore::RunQueryResponse>;

// Packs the request into a callable that callHosted() runs with a stub and a context. The captured
// request is never modified, so the same callable can be run more than once.
Rpc<QueryResponses> runQueryCall(firestore::RunQueryRequest request)
{
    return [request = std::move(request)](firestore::Firestore::Stub &stub, grpc::ClientContext &context,
                                          QueryResponses &reply) {
        const std::unique_ptr<grpc::ClientReader<firestore::RunQueryResponse>> reader =
            stub.RunQuery(&context, request);
        firestore::RunQueryResponse response;
        // Read() returns false both at the end of the stream and on a failure; only the status
        // from Finish() tells them apart, so the collected replies count only once it is OK.
        while (reader->Read(&response))
            reply.push_back(response);
        return reader->Finish();
    };
}

// Turns each consistent result of a query's stream into a snapshot with
// what changed since the one before.
class QueryResultTracker {
public:
    explicit QueryResultTracker(const Query &query) : m_orders(query.effectiveOrders()), m_result(directions())
    {
    }

    // Expects the complete result each time, in result order, not just the documents that changed.
    // Each call replaces the state that the next one is compared with.
    QuerySnapshot next(const std::vector<DocumentSnapshot> &docs)
    {
        std::vector<LiveQueryResult::Entry> entries;
        QHash<QString, DocumentSnapshot> byId;
        entries.reserve(docs.size());
        for (const DocumentSnapshot &doc : docs) {
            const StoreValue::Map fields = StoreValue::mapFromVariant(doc.data);
            LiveQueryResult::Entry entry;
            entry.id = doc.id;
            entry.data = ValueCodec::encodeDocument(fields);
            for (const QueryOrder &order : m_orders) {
                // The document id is not among the fields, so it is taken from the snapshot. A
                // field the document lacks gets the sort key of null.
                const StoreValue *value = order.field.isDocumentId() ? nullptr : lookupField(fields, order.field);
                entry.sortKeys.push_back(ValueOrderKey::encode(
                    order.field.isDocumentId() ? StoreValue::string(doc.id) : value ? *value : StoreValue::null()));
            }
            entries.push_back(std::move(entry));
            byId.insert(doc.id, doc);
        }
        QuerySnapshot snapshot;
        for (const DocumentSnapshot &doc : docs)
            snapshot.docs.append(doc);
        for (const LiveQueryResult::Change &change : m_result.replace(std::move(entries))) {
            DocumentChange out;
            out.type = change.type;
            // A removed document is no longer in the new result, so its last known content comes
            // from the previous one. That is why m_previous is replaced only after this loop.
            out.doc = change.type == DocumentChange::Type::Removed ? m_previous.value(change.entry.id)
                                                                   : byId.value(change.entry.id);
            out.oldIndex = change.oldIndex;
            out.newIndex = change.newIndex;
            snapshot.changes.append(out);
        }
        m_previous = std::move(byId);
        return snapshot;
    }

    // Cleared by listenQuery() once a snapshot has been given out.
    bool first = true;

private:
    std::vector<bool> directions() const
    {
        std::vector<bool> descending;
        for (const QueryOrder &order : m_orders)
            descending.push_back(order.descending);
        return descending;
    }

    // Must stay declared before m_result: members are initialized in this order, and directions()
    // reads m_orders while m_result is being built.
    std::vector<QueryOrder> m_orders;
    LiveQueryResult m_result;
    QHash<QString, DocumentSnapshot> m_previous;
};

// The channel keeps only a weak reference to the stream, while the subscription's callable holds a
// strong one and stops it. Entries of streams that are gone are cleared out whenever a new
// listener is added.
Subscription subscriptionOf(HostedStoreChannel &channel, std::shared_ptr<HostedListenStream> stream)
{
    std::erase_if(channel.streams, [](const std::weak_ptr<HostedListenStream> &s) { return s.expired(); });
    channel.streams.push_back(stream);
    stream->start();
    return Subscription([stream] { stream->stop(); });
}

} // namespace

HostedDocumentStore::HostedDocumentStore(QString host, QString databaseName, std::shared_ptr<AuthClient> auth)
{
    if (host.isEmpty())
        throw StoreError(StoreCode::FailedPrecondition, QStringLiteral("The hosted document service has no address"));
    m_channel = std::make_shared<HostedStoreChannel>(host, databaseName, std::move(auth));
}

std::shared_ptr<HostedDocumentStore> HostedDocumentStore::create(const HostedBackendSettings &settings,
                                                                 std::shared_ptr<AuthClient> auth)
{
    return std::make_shared<HostedDocumentStore>(settings.firestoreHost, settings.databaseName(), std::move(auth));
}

HostedDocumentStore::~HostedDocumentStore() = default;

const FirestoreValueCodec &HostedDocumentStore::codec() const { return m_channel->codec; }

QCoro::Task<DocumentSnapshot> HostedDocumentStore::get(QString documentPath, ReadSource)
{
    // A copy held by the coroutine keeps the channel alive across the await, even if the store is
    // destroyed meanwhile. The other calls here do the same.
    std::shared_ptr<HostedStoreChannel> channel = m_channel;
    const Responses responses = co_await callHosted<Responses>(
        channel, batchGetCall(channel->codec.databaseName().toStdString(),
                              channel->codec.documentName(documentPath).toStdString(), std::string()));
    for (const firestore::BatchGetDocumentsResponse &response : responses) {
        if (response.has_found())
            co_return decodeDocument(channel->codec, response.found());
    }
    co_return missingDocument(documentPath);
}

QCoro::Task<QuerySnapshot> HostedDocumentStore::get(Query query, ReadSource)
{
    std::shared_ptr<HostedStoreChannel> channel = m_channel;
    firestore::RunQueryRequest request;
    std::string parent;
    encodeQuery(channel->codec, query, *request.mutable_structured_query(), parent);
    request.set_parent(parent);
    const QueryResponses responses = co_await callHosted<QueryResponses>(channel, runQueryCall(std::move(request)));
    // Decoded whole before anything is given out.
    QuerySnapshot snapshot;
    // Responses without a document are skipped; the documents keep the order in which the service
    // sent them.
    for (const firestore::RunQueryResponse &response : responses) {
        if (response.has_document())
            snapshot.docs.append(decodeDocument(channel->codec, response.document()));
    }
    // A one-off read has no earlier result, so each document counts as added: three documents give
    // new indexes 0, 1 and 2, all with old index -1.
    for (int i = 0; i < snapshot.docs.size(); ++i)
        snapshot.changes.append(DocumentChange{DocumentChange::Type::Added, snapshot.docs[i], -1, i});
    co_return snapshot;
}

QCoro::Task<void> HostedDocumentStore::commit(WriteBatch batch)
{
    std::shared_ptr<HostedStoreChannel> channel = m_channel;
    firestore::CommitRequest request;
    request.set_database(channel->codec.databaseName().toStdString());
    for (const DocumentWrite &write : batch.writes())
        encodeWrite(channel->codec, write, *request.add_writes());
    const firestore::CommitResponse committed =
        co_await callHosted<firestore::CommitResponse>(channel, commitCall(std::move(request)));
    // Commits can overlap and their answers arrive out of order, so the time only moves forward:
    // after 500, an answer with 300 leaves 500.
    channel->lastCommitUs = std::max(channel->lastCommitUs, microsecondsOf(committed.commit_time()));
}

Subscription HostedDocumentStore::listenDocument(const QString &documentPath, DocumentListener onNext,
                                                 StoreErrorListener onError)
{
    // Compared in stored form: 2 and 2.0 are different values.
    auto onResult = [documentPath, onNext = std::move(onNext), last = std::optional<QByteArray>()](
                        const std::vector<DocumentSnapshot> &docs) mutable {
        const DocumentSnapshot snapshot = docs.empty() ? missingDocument(documentPath) : docs.front();
        // The leading sign keeps an existing document without fields apart from a missing one.
        // `last` starts out unset, so the first result is always passed on, even for a missing
        // document.
        const QByteArray stored = snapshot.exists
                                      ? QByteArray(1, '+') + ValueCodec::encodeDocument(StoreValue::mapFromVariant(snapshot.data))
                                      : QByteArray(1, '-');
        if (last && *last == stored)
            return;
        last = stored;
        onNext(snapshot);
    };
    return subscriptionOf(*m_channel, std::make_shared<HostedListenStream>(m_channel, std::nullopt, documentPath,
                                                               std::move(onResult), std::move(onError)));
}

Subscription HostedDocumentStore::listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError)
{
    auto tracker = std::make_shared<QueryResultTracker>(query);
    auto onResult = [tracker, onNext = std::move(onNext)](const std::vector<DocumentSnapshot> &docs) {
        QuerySnapshot snapshot = tracker->next(docs);
        // An empty first result has no changes but must still reach the listener, which otherwise
        // could not tell "no matches" from "not loaded yet". Later results without changes are
        // dropped.
        if (!tracker->first && snapshot.changes.isEmpty())
            return;
        tracker->first = false;
        onNext(snapshot);
    };
    return subscriptionOf(
        *m_channel, std::make_shared<HostedListenStream>(m_channel, query, QString(), std::move(onResult), std::move(onError)));
}

bool HostedDocumentStore::listenersCaughtUp() const
{
    // Streams that no longer exist are passed over, so without listeners the answer is true. One
    // live stream that is behind the latest recorded commit is enough for false.
    for (const std::weak_ptr<HostedListenStream> &weak : m_channel->streams) {
        if (const std::shared_ptr<HostedListenStream> stream = weak.lock();
            stream && !stream->consistentSince(m_channel->lastCommitUs))
            return false;
    }
    return true;
}

std::shared_ptr<Transaction> HostedDocumentStore::beginTransaction()
{
    return std::make_shared<HostedTransaction>(m_channel);
}

} // namespace orvane
