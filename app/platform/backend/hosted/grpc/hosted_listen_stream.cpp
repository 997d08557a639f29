/*
 * Keeps one Firestore Listen call open and turns its messages into ordered snapshots. Opening
 * fetches a token, builds the request and starts a reader thread, which posts each response to
 * received() and the final status to ended(), so the members need no lock. apply() folds the
 * changes into m_documents and calls the listener at the service's consistent points. A reader
 * carries the m_generation it was started with, and posts with another value are dropped. Lost
 * calls come back through scheduleReconnect(), while fail() ends the stream for good.
 */
#include "app/platform/backend/hosted/grpc/hosted_listen_stream.h"

#include "app/core/spawn.h"
#include "app/platform/backend/hosted/grpc/hosted_document_store.h"
#include "app/platform/backend/hosted/grpc/hosted_store_channel.h"

#include <QRandomGenerator>

#include <algorithm>

namespace orvane {

// The stream's own thread and call. The thread only reads and posts what it
// read to the stream's object on the UI thread.
struct HostedListenStream::Worker {
    // A ClientContext serves a single call, so each opening makes a new Worker.
    grpc::ClientContext context;
    std::thread thread;
};

namespace {

bool namesTarget(const google::protobuf::RepeatedField<int32_t> &ids)
{
    return std::find(ids.begin(), ids.end(), HostedListenStream::targetId) != ids.end();
}

// A free coroutine with by-value parameters, so its frame owns all it needs while the token is
// fetched. The raw `stream` may be gone by then and is touched only if `alive` still locks. `then`
// comes from a member, which may call the private openWith().
QCoro::Task<void> openWhenTokenIsHere(std::shared_ptr<HostedStoreChannel> channel, bool renew,
                                      std::weak_ptr<bool> alive, HostedListenStream *stream,
                                      std::function<void(HostedListenStream *, const std::string &)> then)
{
    const std::string token = co_await bearerFor(channel, renew);
    if (alive.lock())
        then(stream, token);
}

} // namespace

HostedListenStream::HostedListenStream(std::shared_ptr<HostedStoreChannel> channel, std::optional<Query> query,
                                       QString documentPath, ResultListener onResult, ErrorListener onError)
    : m_channel(std::move(channel)), m_query(std::move(query)), m_documentPath(std::move(documentPath)),
      m_onResult(std::move(onResult)), m_onError(std::move(onError)),
      m_reconnectDelayMs(HostedDocumentStore::firstReconnectDelayMs)
{
}

// The reader captures `this`, so it is joined here, before the QObject goes. Posts still queued
// for the object are dropped by Qt.
HostedListenStream::~HostedListenStream()
{
    *m_alive = false;
    closeWorker();
}

void HostedListenStream::start() { open(false); }

void HostedListenStream::stop()
{
    // Nothing clears this flag, so a start() after stop() does nothing.
    m_stopped = true;
    m_reconnect.cancel();
    closeWorker();
}

void HostedListenStream::closeWorker()
{
    if (!m_worker)
        return;
    // The reader may be blocked in Read(); the cancel makes that return false. Joining without it
    // could hang until the service speaks. The Worker is released last because the thread uses its
    // context.
    m_worker->context.TryCancel();
    if (m_worker->thread.joinable())
        m_worker->thread.join();
    m_worker.reset();
    // Whatever the closed call still had queued is not this stream's any more.
    ++m_generation;
}

void HostedListenStream::open(bool renewToken)
{
    if (m_stopped)
        return;
    spawn(openWhenTokenIsHere(m_channel, renewToken, m_alive, this,
                              [](HostedListenStream *stream, const std::string &token) { stream->openWith(token); }),
          QStringLiteral("HostedListenStream.open"));
}

void HostedListenStream::openWith(const std::string &token)
{
    // stop() may have been called while the token was on its way.
    if (m_stopped)
        return;
    // A second open() may have finished its token wait first. Replacing a Worker whose thread is
    // still joinable would terminate the program.
    closeWorker();
    firestore::ListenRequest request;
    request.set_database(m_channel->codec.databaseName().toStdString());
    firestore::Target *target = request.mutable_add_target();
    target->set_target_id(targetId);
    // With a resume token the service sends just what changed since then, so m_documents must be
    // kept to go with it.
    if (!m_resumeToken.empty())
        target->set_resume_token(m_resumeToken);
    try {
        if (m_query) {
            std::string parent;
            encodeQuery(m_channel->codec, *m_query, *target->mutable_query()->mutable_structured_query(), parent);
            target->mutable_query()->set_parent(parent);
        } else {
            target->mutable_documents()->add_documents(m_channel->codec.documentName(m_documentPath).toStdString());
        }
    } catch (const StoreError &error) {
        // A query or path that cannot be encoded ends the stream here, before a new worker exists.
        fail(error);
        return;
    }
    // A fresh start holds nothing until the service says what matches.
    if (m_resumeToken.empty())
        m_documents.clear();
    m_current = false;

    m_worker = std::make_unique<Worker>();
    // prepare() sets the deadline of a single call, so the longer one must be set after it.
    m_channel->prepare(m_worker->context, token);
    // A stream stays open as long as it is listened to.
    m_worker->context.set_deadline(std::chrono::system_clock::time_point::max());
    // With generation 3 running, closeWorker() makes it 4 and this makes it 5; a response posted
    // under 3 no longer matches.
    const quint64 generation = ++m_generation;
    Worker *worker = m_worker.get();
    std::shared_ptr<HostedStoreChannel> channel = m_channel;
    worker->thread = std::thread([this, worker, channel, request, generation] {
        const std::unique_ptr<grpc::ClientReaderWriter<firestore::ListenRequest, firestore::ListenResponse>> stream =
            channel->stub->Listen(&worker->context);
        stream->Write(request);
        firestore::ListenResponse response;
        while (stream->Read(&response)) {
            // The response is captured by copy, since the next Read() overwrites it before the UI
            // thread gets to this one.
            QMetaObject::invokeMethod(
                this, [this, generation, response] { received(generation, response); }, Qt::QueuedConnection);
        }
        const grpc::Status status = stream->Finish();
        QMetaObject::invokeMethod(
            this, [this, generation, status] { ended(generation, status); }, Qt::QueuedConnection);
    });
}

void HostedListenStream::received(quint64 generation, const firestore::ListenResponse &response)
{
    // Also catches posts that were queued before a close.
    if (generation != m_generation || m_stopped)
        return;
    // A listener may drop the last handle on this stream from inside.
    const std::shared_ptr<HostedListenStream> keep = shared_from_this();
    try {
        apply(response);
    } catch (const StoreError &error) {
        // A document this program cannot read: nothing of it is applied.
        fail(error);
    }
}

void HostedListenStream::apply(const firestore::ListenResponse &response)
{
    switch (response.response_type_case()) {
    case firestore::ListenResponse::kTargetChange: {
        const firestore::TargetChange &change = response.target_change();
        // A target change without ids speaks of all targets, so it counts for this one.
        const bool global = change.target_ids().empty();
        if (!global && !namesTarget(change.target_ids()))
            return;
        switch (change.target_change_type()) {
        case firestore::TargetChange::REMOVE:
            if (change.has_cause()) {
                fail(FirestoreValueCodec::errorOf(
                    grpc::Status(grpc::StatusCode(change.cause().code()), change.cause().message())));
            } else {
                // Removed without a cause: the call itself may still be open, so it is closed
                // before another is scheduled.
                closeWorker();
                scheduleReconnect();
            }
            return;
        case firestore::TargetChange::RESET:
            // The service sends the matching documents again after a reset; no result goes out
            // until CURRENT is seen once more.
            m_documents.clear();
            m_current = false;
            break;
        case firestore::TargetChange::CURRENT:
            m_current = true;
            break;
        default:
            break;
        }
        if (!change.resume_token().empty())
            m_resumeToken = change.resume_token();
        // Documents arrive one by one, and a result in between could show half a change. Only a
        // NO_CHANGE for all targets, after CURRENT, marks a consistent point at its read time.
        if (global && change.target_change_type() == firestore::TargetChange::NO_CHANGE && m_current) {
            deliverConsistent();
            // Raised after the listener has run, so consistentSince() never promises a state the
            // listener has yet to get. The max keeps it from going back.
            m_consistentAtUs = std::max(m_consistentAtUs, microsecondsOf(change.read_time()));
        }
        return;
    }
    case firestore::ListenResponse::kDocumentChange: {
        const firestore::DocumentChange &change = response.document_change();
        if (namesTarget(change.target_ids())) {
            DocumentSnapshot snapshot = decodeDocument(m_channel->codec, change.document());
            // std::move is only a cast here, so the path is still whole when it is used as the
            // key.
            m_documents[snapshot.path] = std::move(snapshot);
        } else if (namesTarget(change.removed_target_ids())) {
            m_documents.erase(m_channel->codec.pathOf(QString::fromStdString(change.document().name())));
        }
        return;
    }
    // Deleted documents and those that merely stopped matching are treated alike; erasing a path
    // that is not held does nothing.
    case firestore::ListenResponse::kDocumentDelete:
        if (namesTarget(response.document_delete().removed_target_ids()))
            m_documents.erase(m_channel->codec.pathOf(QString::fromStdString(response.document_delete().document())));
        return;
    case firestore::ListenResponse::kDocumentRemove:
        if (namesTarget(response.document_remove().removed_target_ids()))
            m_documents.erase(m_channel->codec.pathOf(QString::fromStdString(response.document_remove().document())));
        return;
    case firestore::ListenResponse::kFilter:
        // If the service counts 3 and 4 are held, a removal was missed. With the token cleared,
        // openWith() empties m_documents and the service sends everything anew.
        if (response.filter().target_id() == targetId && response.filter().count() != int(m_documents.size())) {
            // What is held here went astray: the token would resume it.
            m_resumeToken.clear();
            closeWorker();
            open(false);
        }
        return;
    default:
        return;
    }
}

std::vector<DocumentSnapshot> HostedListenStream::ordered() const
{
    std::vector<DocumentSnapshot> docs;
    docs.reserve(m_documents.size());
    for (const auto &[path, snapshot] : m_documents)
        docs.push_back(snapshot);
    // A document target has no order to apply.
    if (!m_query)
        return docs;
    const std::vector<QueryOrder> orders = m_query->effectiveOrders();
    std::vector<std::pair<StoreValue::Map, const DocumentSnapshot *>> keyed;
    std::vector<StoreValue::Map> fields;
    fields.reserve(docs.size());
    // Converted once per document, at the same index as in `docs`, since the sort compares each
    // many times.
    for (const DocumentSnapshot &doc : docs)
        fields.push_back(StoreValue::mapFromVariant(doc.data));
    std::vector<std::size_t> order(docs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto valueAt = [&](std::size_t index, const QueryOrder &o) {
        if (o.field.isDocumentId())
            return StoreValue::string(docs[index].id);
        const StoreValue *value = lookupField(fields[index], o.field);
        // A missing field sorts as null.
        return value ? *value : StoreValue::null();
    };
    // Sorts indices because the comparison reads `docs` and `fields` by position; the documents
    // are moved out only afterwards. Equal ones keep the path order of m_documents.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (const QueryOrder &o : orders) {
            const int c = StoreValue::compare(valueAt(a, o), valueAt(b, o));
            if (c != 0)
                return o.descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<DocumentSnapshot> sorted;
    sorted.reserve(docs.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(docs[index]));
    return sorted;
}

void HostedListenStream::deliverConsistent()
{
    // The stream works again: the next loss waits the shortest time.
    m_reconnectDelayMs = HostedDocumentStore::firstReconnectDelayMs;
    m_renewedToken = false;
    m_onResult(ordered());
}

void HostedListenStream::fail(const StoreError &error)
{
    if (m_stopped)
        return;
    // Stopping first makes a second failure a no-op, so the error is reported once.
    stop();
    if (m_onError)
        m_onError(error);
}

void HostedListenStream::ended(quint64 generation, const grpc::Status &status)
{
    if (generation != m_generation || m_stopped)
        return;
    // m_onError may drop the last handle. shared_from_this() needs the stream to be owned by a
    // shared_ptr.
    const std::shared_ptr<HostedListenStream> keep = shared_from_this();
    closeWorker();
    switch (status.error_code()) {
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::INVALID_ARGUMENT:
        fail(FirestoreValueCodec::errorOf(status));
        return;
    case grpc::StatusCode::UNAUTHENTICATED:
        // One renewal is tried; the flag is cleared by the next delivered result, so a token that
        // expires later gets its own renewal.
        if (!m_renewedToken) {
            m_renewedToken = true;
            open(true);
            return;
        }
        fail(FirestoreValueCodec::errorOf(status));
        return;
    default:
        scheduleReconnect();
        return;
    }
}

void HostedListenStream::scheduleReconnect()
{
    if (m_stopped)
        return;
    // Up to a quarter more, so many streams lost together come back apart.
    const qint64 delay = m_reconnectDelayMs + QRandomGenerator::global()->bounded(m_reconnectDelayMs / 4 + 1);
    // From 1000 ms the wait is 1000 to 1250 and the next base 2000, until the longest delay caps
    // it.
    m_reconnectDelayMs = std::min(m_reconnectDelayMs * 2, HostedDocumentStore::longestReconnectDelayMs);
    m_reconnect = Clock::instance().singleShot(delay, this, [this] { open(false); });
}

} // namespace orvane
