/*
 * Serves documents, queries, live listeners and transactions from an embedded SQLite engine.
 * Reads, commits and listeners of the plain store and of its caller-bound handles meet in one
 * shared State; a caller source passed along the way decides whether the access rules are applied.
 * A commit passes planned faults, then the engine with its version checks and rule review, and
 * after that notify() works out what each affected listener should see. Listener calls are queued,
 * so they run after the call that caused them. Work belongs on the thread that created the store,
 * and opening a store first upgrades older records.
 */
#include "app/platform/backend/embedded_document_store.h"

#include "app/core/clock.h"
#include "app/core/guarded_zone.h"
#include "app/core/orvane_assert.h"
#include "app/core/string_arena.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/agent_key_record.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/store_access_rules.h"
#include "app/platform/backend/value_codec.h"

#include <QObject>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <map>

namespace orvane {
namespace {

// Above this many touched documents a live query is simply run again.
constexpr int kMaxIncrementalDocuments = 200;

// One flag for each effective order, in the same sequence, true for descending; listenQueryFor()
// hands them to the LiveQueryResult that keeps a live query's list.
std::vector<bool> embeddedOrderDirections(const Query &query)
{
    std::vector<bool> out;
    for (const auto &order : query.effectiveOrders())
        out.push_back(order.descending);
    return out;
}

} // namespace

// The part of the store that its handles, transactions and subscriptions share. Transactions and
// subscriptions hold it weakly, so one kept too long finds the store closed instead of keeping the
// database open.
struct EmbeddedDocumentStore::State {
    using CallerSourcePtr = std::shared_ptr<const StoreCallerSource>;

    // One record serves both kinds of listener: `query` is set for a query listener and empty for
    // a document listener, and notify() branches on that. Queued calls share ownership of it, so
    // it may outlive its place in `listeners`.
    struct Listener {
        bool cancelled = false; // by its subscription: nothing more is delivered
        bool ended = false;     // by an error: it is no longer evaluated
        StoreErrorListener onError;
        // A caller-bound handle's listener sees what the read rules show it.
        CallerSourcePtr caller;

        // A document listener.
        QString documentPath;
        // The stored bytes last shown, empty when the document was missing. notify() compares
        // against them to leave out commits that change nothing for this listener.
        std::optional<QByteArray> lastData;
        DocumentListener onDocument;

        // A query listener.
        std::optional<Query> query;
        // The query's current entries; it turns a new or partial query result into the list of
        // changes.
        std::unique_ptr<LiveQueryResult> result;
        // Snapshots as last delivered, by document id. Unchanged documents are handed out again
        // from here, so their fields need no second check or decoding.
        QHash<QString, DocumentSnapshot> snapshots;
        QueryListener onQuery;
    };

    // The thread that creates the state becomes its owner, which checkThread() later compares
    // with.
    explicit State(const QString &path) : engine(path), filePath(path), owner(QThread::currentThread()) {}

    EmbeddedStoreEngine engine;
    QString filePath;
    StoreFaultHook faults;
    // Listener calls are queued on this object, so they run on its thread
    // and are dropped with the store.
    QObject context;
    QThread *owner;
    // Incremented before use, so the first id is 1. The map is ordered by id, which makes notify()
    // visit listeners in the order they were registered.
    quint64 nextListenerId = 0;
    std::map<quint64, std::shared_ptr<Listener>> listeners;

    void checkThread() const { ORVANE_ASSERT(QThread::currentThread() == owner); }

    // Throws the error that the fault hook holds for this operation and path, if there is one.
    // Callers run it before they touch the engine, so a planned failure leaves the documents as
    // they were.
    void throwPlannedFailure(StoreOperation operation, const QString &path)
    {
        if (auto error = faults.take(operation, path))
            throw *error;
    }

    static DocumentSnapshot documentSnapshot(QString path, QString id, const std::optional<QByteArray> &data)
    {
        DocumentSnapshot snapshot;
        snapshot.path = std::move(path);
        snapshot.id = std::move(id);
        if (data) {
            snapshot.exists = true;
            // Checked now because decoding is put off until the first read, far from any place
            // that could handle bad bytes.
            ValueCodec::checkDocument(*data);
            snapshot.data = DocumentFields::fromStored(*data);
        }
        return snapshot;
    }

    static DocumentSnapshot documentSnapshot(const StorePath &path, const std::optional<QByteArray> &data)
    {
        return documentSnapshot(path.path(), path.id(), data);
    }

    // Ids read back from the table were checked when they were written.
    static DocumentSnapshot entrySnapshot(const QString &collectionPath, const LiveQueryResult::Entry &entry)
    {
        return documentSnapshot(collectionPath + QLatin1Char('/') + entry.id, entry.id, entry.data);
    }

    // Queues a call for the listener. `cancelled` is looked at when the call runs, not when it is
    // queued, so cancelling a subscription also silences calls already waiting. `ended` is not
    // looked at, because the error call itself is posted after that flag is set and earlier
    // results should still arrive.
    void post(const std::shared_ptr<Listener> &listener, std::function<void()> deliver)
    {
        QMetaObject::invokeMethod(
            &context,
            [listener, deliver = std::move(deliver)] {
                if (!listener->cancelled)
                    GuardedZone::guard(deliver, QStringLiteral("document store listener"));
            },
            Qt::QueuedConnection);
    }

    // Takes the listener out and queues its error as the last call. `listener` must not refer to
    // the pointer inside `listeners`, since the erase would destroy it before it is posted;
    // callers pass a pointer of their own or one from a copied map.
    void endWithError(quint64 id, const std::shared_ptr<Listener> &listener, const StoreError &error)
    {
        listener->ended = true;
        listeners.erase(id);
        post(listener, [listener, error] {
            if (listener->onError)
                listener->onError(error);
        });
    }

    // Turns the changes of a live query into its next snapshot and queues it.
    void deliverQuery(const std::shared_ptr<Listener> &listener,
                      const std::vector<LiveQueryResult::Change> &changes)
    {
        const QString collection = listener->query->collectionPath();
        QuerySnapshot snapshot;
        for (const auto &change : changes) {
            DocumentChange out;
            out.type = change.type;
            out.oldIndex = change.oldIndex;
            out.newIndex = change.newIndex;
            if (change.type == DocumentChange::Type::Removed) {
                // A removed document is reported with the snapshot the listener last received,
                // which also leaves the cache here.
                out.doc = listener->snapshots.take(change.entry.id);
            } else {
                out.doc = entrySnapshot(collection, change.entry);
                listener->snapshots.insert(change.entry.id, out.doc);
            }
            snapshot.changes.push_back(std::move(out));
        }
        // Runs after the loop above, which has put new and changed documents into `snapshots`. If
        // only b changed among a, b and c, then a and c come out as the snapshots delivered
        // before.
        for (const auto &entry : listener->result->entries())
            snapshot.docs.push_back(listener->snapshots.value(entry.id));
        post(listener, [listener, snapshot] { listener->onQuery(snapshot); });
    }

    // Works out, for each listener a commit touches, what it should see now, and queues the
    // difference. It runs after the engine has committed, so queries run here see the new state.
    void notify(const std::vector<CommittedDocument> &committed)
    {
        if (committed.empty() || listeners.empty())
            return;
        // The pointers lead into `committed` and hold only during this call; what is queued for
        // later carries its own snapshot.
        QHash<QString, const CommittedDocument *> byPath;
        QHash<QString, std::vector<const CommittedDocument *>> byCollection;
        for (const auto &doc : committed) {
            byPath.insert(doc.path, &doc);
            byCollection[doc.collectionPath].push_back(&doc);
        }
        // Copied: a listener that fails leaves the map while we walk it.
        const auto current = listeners;
        for (const auto &[id, listener] : current) {
            if (listener->ended || listener->cancelled)
                continue;
            if (!listener->query) {
                const CommittedDocument *doc = byPath.value(listener->documentPath);
                if (!doc)
                    continue;
                try {
                    const StorePath path = StorePath::document(listener->documentPath);
                    // The rules are asked again on each commit to this document, so a listener
                    // whose caller may no longer read it ends with the refusal through the catch
                    // below.
                    const std::optional<QByteArray> after = readFor(listener->caller, path, doc->after);
                    // A write that leaves the same bytes, such as setting a field to the value it
                    // had, makes no call.
                    if (after == listener->lastData)
                        continue;
                    listener->lastData = after;
                    const DocumentSnapshot snapshot = documentSnapshot(path, after);
                    post(listener, [listener, snapshot] { listener->onDocument(snapshot); });
                } catch (const StoreError &error) {
                    endWithError(id, listener, error);
                }
                continue;
            }
            const auto group = byCollection.constFind(listener->query->collectionPath());
            if (group == byCollection.constEnd())
                continue;
            try {
                std::vector<LiveQueryResult::Change> changes;
                // A limited query is run again in full, because a change to one document can let
                // in another that was not touched: with a limit of 2 showing a and b, deleting a
                // brings in c. Without a limit, 200 touched documents are still handled one by one
                // and 201 lead to a full run.
                if (listener->query->limitCount() || int(group->size()) > kMaxIncrementalDocuments) {
                    changes = listener->result->replace(queryFor(listener->caller, *listener->query));
                } else {
                    QStringList ids;
                    QSet<QString> touched;
                    for (const CommittedDocument *doc : *group) {
                        ids << doc->id;
                        touched.insert(doc->id);
                    }
                    // The query is run for the touched ids only. An id in `touched` that it does
                    // not return was deleted or no longer matches, which is why both are passed
                    // on.
                    changes = listener->result->update(touched, queryFor(listener->caller, *listener->query, &ids));
                }
                if (!changes.empty())
                    deliverQuery(listener, changes);
            } catch (const StoreError &error) {
                endWithError(id, listener, error);
            }
        }
    }

    // Lets the rules look up other documents while they judge one. It reads the engine directly,
    // not through readFor(), so a rule's own lookup is not itself subject to rules. It captures
    // `this` and must not outlive the state.
    StoreAccessRules::Reader ruleReader()
    {
        return [this](const QString &path) -> std::optional<QVariantMap> {
            const auto stored = engine.read(StorePath::document(path));
            if (!stored)
                return std::nullopt;
            return ValueCodec::decodeDocumentToVariant(stored->data);
        };
    }

    // Asks the source who the caller is now; an empty source or one that names nobody gives
    // nullopt, a signed-out caller. That differs from a null source in readFor() and queryFor(),
    // which means no rules apply at all.
    static std::optional<StoreCaller> callerOf(const CallerSourcePtr &caller)
    {
        return caller && *caller ? (*caller)() : std::nullopt;
    }

    // Whether the reader may read a stored document. Documents whose rule
    // asks nothing of their fields are not decoded.
    static bool readable(StoreAccessRules::ReadCheck &check, const QString &path, const QByteArray &data)
    {
        if (!StoreAccessRules::readsFields(path))
            return check.allows(path, QVariantMap());
        return check.allows(path, ValueCodec::decodeDocumentToVariant(data));
    }

    // queryFor() passes the collection's path, so the message does not tell which document was
    // refused.
    static StoreError readRefused(const QString &path)
    {
        return StoreError(StoreCode::PermissionDenied,
                          QStringLiteral("Missing or insufficient permissions to read %1").arg(path));
    }

    // One document for a reader: one the rules do not give it is refused; a
    // missing one reads as absent.
    std::optional<QByteArray> readFor(const CallerSourcePtr &caller, const StorePath &path,
                                      const std::optional<QByteArray> &data)
    {
        if (!caller || !data)
            return data;
        StoreAccessRules::ReadCheck check(callerOf(caller), ruleReader());
        if (!readable(check, path.path(), *data))
            throw readRefused(path.path());
        return data;
    }

    // A query's result for a reader: the query must be the reader's to run,
    // and then every document it returns is. A list is refused whole, never
    // thinned out: leaving documents out after the limit and the cursor ran
    // would shorten pages and let a filter on a hidden field probe it.
    std::vector<LiveQueryResult::Entry> queryFor(const CallerSourcePtr &caller, const Query &query,
                                                 const QStringList *onlyIds = nullptr,
                                                 EmbeddedStoreEngine::QueryRows rows =
                                                     EmbeddedStoreEngine::QueryRows::WithSortKeys)
    {
        if (!caller)
            return engine.query(query, onlyIds, rows);
        // Asked once, so the query and the documents it returns are judged for the same user.
        const std::optional<StoreCaller> who = callerOf(caller);
        // Comes before the query runs, so a query the caller may not make reads none of its rows.
        StoreAccessRules::checkQuery(who, query, ruleReader());
        std::vector<LiveQueryResult::Entry> entries = engine.query(query, onlyIds, rows);
        StoreAccessRules::ReadCheck check(who, ruleReader());
        const QString prefix = query.collectionPath() + QLatin1Char('/');
        for (const LiveQueryResult::Entry &entry : entries) {
            // The first document that may not be read refuses the whole list.
            if (!readable(check, prefix + entry.id, entry.data))
                throw readRefused(query.collectionPath());
        }
        return entries;
    }

    // The common way in for plain writes, batches, transactions and upgrades. `expected` lists the
    // document versions that must still hold, and is empty for writes that depend on no read. A
    // null `caller` skips the rules; a caller that names nobody is still checked, as signed out.
    void commitWrites(const std::vector<DocumentWrite> &writes, const std::vector<std::pair<QString, qint64>> &expected,
                      const StoreCallerSource *caller = nullptr)
    {
        checkThread();
        // Faults planned for the single operations are taken for the whole batch before those
        // planned for its commit. Both loops finish before the engine is called, so a planned
        // failure leaves none of the batch written.
        for (const auto &write : writes) {
            const StoreOperation operation = write.kind == DocumentWrite::Kind::Set      ? StoreOperation::Set
                                             : write.kind == DocumentWrite::Kind::Update ? StoreOperation::Update
                                                                                        : StoreOperation::Delete;
            throwPlannedFailure(operation, write.path);
        }
        for (const auto &write : writes) {
            if (auto error = faults.take(StoreOperation::Commit, write.path))
                throw *error;
        }
        EmbeddedStoreEngine::Review review;
        if (caller) {
            // Fetched once before the commit, so all changes of the batch are judged for one user.
            const std::optional<StoreCaller> who = *caller ? (*caller)() : std::nullopt;
            // The engine receives this as its review and the rules refuse by throwing out of it.
            // Without a caller `review` stays empty.
            review = [this, who](const std::vector<CommitReviewItem> &changes) {
                std::vector<StoreAccessRules::Change> checked;
                checked.reserve(changes.size());
                for (const CommitReviewItem &item : changes) {
                    // A side that is absent stays nullopt, so the rules can tell a document being
                    // created or deleted from one whose fields are empty.
                    checked.push_back({item.path,
                                       item.before ? std::optional<QVariantMap>(StoreValue::mapToVariant(*item.before))
                                                   : std::nullopt,
                                       item.after ? std::optional<QVariantMap>(StoreValue::mapToVariant(*item.after))
                                                  : std::nullopt});
                }
                StoreAccessRules::check(who, checked, ruleReader());
            };
        }
        // The clock's milliseconds become microseconds here: 5 ms is passed as 5000.
        const auto committed = engine.commit(writes, expected, Clock::instance().nowMs() * 1000, review);
        // Reached only when the commit succeeded; a failed one throws above and no listener hears
        // of it.
        notify(committed);
    }

    // Makes the handle that stops a listener. Both references are weak, so a subscription kept
    // longer than the store or the listener does nothing when it is cancelled.
    Subscription subscription(quint64 id, const std::shared_ptr<Listener> &listener,
                              const std::shared_ptr<State> &self)
    {
        std::weak_ptr<State> weakState = self;
        std::weak_ptr<Listener> weakListener = listener;
        return Subscription([weakState, weakListener, id] {
            // The flag is needed besides the erase below, because calls already queued hold the
            // listener themselves and would still run.
            if (auto l = weakListener.lock())
                l->cancelled = true;
            if (auto state = weakState.lock())
                state->listeners.erase(id);
        });
    }
};

namespace {

// A transaction that takes no locks while its body runs. It notes the version of each document it
// reads, gathers the writes, and passes both to commitWrites(), which ties the commit to those
// versions still being current. A new object is made for each attempt, so a retry starts with no
// reads.
class EmbeddedTransaction final : public Transaction {
public:
    // A caller makes it a caller-bound transaction; none: unchecked.
    explicit EmbeddedTransaction(std::weak_ptr<EmbeddedDocumentStore::State> state,
                                 std::shared_ptr<const StoreCallerSource> caller = nullptr)
        : m_state(std::move(state)), m_caller(std::move(caller))
    {
    }

    QCoro::Task<DocumentSnapshot> get(QString documentPath) override
    {
        checkReadAllowed();
        auto state = lockedState();
        state->checkThread();
        const StorePath path = StorePath::document(documentPath);
        // Planned faults come before the version checks and the read, so a planned failure records
        // nothing in m_reads.
        state->throwPlannedFailure(StoreOperation::Get, path.path());
        // Everything read so far must still hold, so the body never sees a
        // mix of states.
        for (const auto &[readPath, version] : m_reads) {
            if (state->engine.versionOf(StorePath::document(readPath)) != version) {
                throw StoreError(StoreCode::Aborted,
                                 QStringLiteral("The document %1 changed while the transaction was reading")
                                     .arg(readPath));
            }
        }
        const auto stored = state->engine.read(path);
        // A refusal is thrown here, before the document is added to m_reads.
        const std::optional<QByteArray> shown =
            state->readFor(m_caller, path, stored ? std::optional<QByteArray>(stored->data) : std::nullopt);
        // A document read again is not recorded twice: the loop above has just shown that its
        // first version still holds.
        const bool seen = std::any_of(m_reads.begin(), m_reads.end(),
                                      [&](const auto &read) { return read.first == path.path(); });
        // Version 0 stands for a missing document, so its absence also has to hold until the
        // commit.
        if (!seen)
            m_reads.emplace_back(path.path(), stored ? stored->version : 0);
        co_return EmbeddedDocumentStore::State::documentSnapshot(path, shown);
    }

protected:
    QCoro::Task<void> commit() override
    {
        // With nothing read or written there is nothing to verify, and the store need not even be
        // open. A transaction that only read still goes on, so that its reads are verified
        // together.
        if (m_reads.empty() && m_writes.isEmpty())
            co_return;
        // The pointer returned by lockedState() lives until the end of this statement and keeps
        // the state alive throughout the commit.
        lockedState()->commitWrites(m_writes.writes(), m_reads, m_caller.get());
        co_return;
    }

private:
    // Turns the weak reference into an owning one for the length of an operation, and reports a
    // store that has gone as "cancelled".
    std::shared_ptr<EmbeddedDocumentStore::State> lockedState() const
    {
        auto state = m_state.lock();
        if (!state)
            throw StoreError(StoreCode::Cancelled, QStringLiteral("The document store was closed"));
        return state;
    }

    std::weak_ptr<EmbeddedDocumentStore::State> m_state;
    std::shared_ptr<const StoreCallerSource> m_caller;
    // Path and version of each document read, in the order of the first reads.
    std::vector<std::pair<QString, qint64>> m_reads;
};

} // namespace

// The caller-bound handle: the store's reads and listeners, its writes
// checked for the caller.
class EmbeddedCallerBoundStore final : public DocumentStore {
public:
    // The caller source goes into a shared pointer because listeners and transactions keep it too,
    // and may outlast this handle.
    EmbeddedCallerBoundStore(std::shared_ptr<EmbeddedDocumentStore> store, StoreCallerSource caller)
        : m_store(std::move(store)), m_caller(std::make_shared<const StoreCallerSource>(std::move(caller)))
    {
    }

    QCoro::Task<DocumentSnapshot> get(QString documentPath, ReadSource source = ReadSource::Default) override
    {
        Q_UNUSED(source);
        // The read finishes without suspending, and an error thrown in it reaches the caller when
        // the task is awaited.
        co_return m_store->readDocument(documentPath, m_caller);
    }
    QCoro::Task<QuerySnapshot> get(Query query, ReadSource source = ReadSource::Default) override
    {
        Q_UNUSED(source);
        co_return m_store->runQuery(query, m_caller);
    }
    QCoro::Task<void> commit(WriteBatch batch) override
    {
        if (batch.isEmpty())
            co_return;
        // Goes to the shared state directly, since the store's own commit() passes no caller and
        // would skip the rules.
        m_store->m_state->commitWrites(batch.writes(), {}, m_caller.get());
        co_return;
    }
    Subscription listenDocument(const QString &documentPath, DocumentListener onNext,
                                StoreErrorListener onError = {}) override
    {
        return m_store->listenDocumentFor(documentPath, std::move(onNext), std::move(onError), m_caller);
    }
    Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError = {}) override
    {
        return m_store->listenQueryFor(query, std::move(onNext), std::move(onError), m_caller);
    }

protected:
    std::shared_ptr<Transaction> beginTransaction() override
    {
        // The transaction carries the caller along, so its reads and its commit are both checked.
        return std::make_shared<EmbeddedTransaction>(m_store->m_state, m_caller);
    }

private:
    // An owning reference: a bound handle alone is enough to keep the store open.
    std::shared_ptr<EmbeddedDocumentStore> m_store;
    std::shared_ptr<const StoreCallerSource> m_caller;
};

std::shared_ptr<DocumentStore> EmbeddedDocumentStore::boundTo(StoreCallerSource caller)
{
    // shared_from_this() yields a pointer to the base class, hence the cast. It needs the store to
    // be owned by a shared pointer already, which both open functions see to.
    return std::make_shared<EmbeddedCallerBoundStore>(
        std::static_pointer_cast<EmbeddedDocumentStore>(shared_from_this()), std::move(caller));
}

QString EmbeddedDocumentStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/backend/documents.sqlite3");
}

std::shared_ptr<EmbeddedDocumentStore> EmbeddedDocumentStore::openFile(const QString &filePath)
{
    // An empty path is what openInMemory() uses for a store without a file, so it is refused here
    // instead of silently keeping the documents in memory.
    if (filePath.isEmpty())
        throw StoreError(StoreCode::InvalidArgument, QStringLiteral("The document database needs a file path"));
    return std::shared_ptr<EmbeddedDocumentStore>(new EmbeddedDocumentStore(filePath));
}

std::shared_ptr<EmbeddedDocumentStore> EmbeddedDocumentStore::openInMemory()
{
    return std::shared_ptr<EmbeddedDocumentStore>(new EmbeddedDocumentStore(QString()));
}

EmbeddedDocumentStore::EmbeddedDocumentStore(const QString &filePath) : m_state(std::make_shared<State>(filePath))
{
    // Runs before a handle or listener can exist, so nobody is notified of these writes. A failure
    // leaves the constructor and the store is not opened.
    upgradeStoredRecords();
}

// Both steps look for records still in the old form, so they can run at each opening and write
// nothing once the records are converted.
void EmbeddedDocumentStore::upgradeStoredRecords()
{
    moveAgentKeysToPrivateRecords();
    markSupportMessagesForCustomers();
}

// Moves the key field out of the user documents into records of their own, leaving a fingerprint
// of the key in the user document.
void EmbeddedDocumentStore::moveAgentKeysToPrivateRecords()
{
    // The ids are gathered first and the writes made afterwards, so the rows are not changed while
    // they are being walked.
    std::vector<QString> holders;
    m_state->engine.forEachRow(Query(AppConstant::usersCollection), [&holders](QByteArrayView id, QByteArrayView data) {
        if (ValueCodec::decodeDocumentToVariant(data).contains(AgentKeyRecord::keyField))
            holders.push_back(QString::fromUtf8(id));
    });
    for (const QString &uid : holders) {
        const StorePath userPath = StorePath::document(AppConstant::usersCollection + QLatin1Char('/') + uid);
        const std::optional<StoredDocument> stored = m_state->engine.read(userPath);
        // The document is read again after the walk, and one that is gone by then needs no move.
        if (!stored)
            continue;
        const QVariantMap record = ValueCodec::decodeDocumentToVariant(stored->data);
        const std::optional<QString> key = AgentKeyRecord::keyOf(record);
        QVariantMap userFields{{AgentKeyRecord::keyField, QVariant::fromValue(FieldValue::deleteField())}};
        WriteBatch batch;
        // When keyOf() finds no key in the field, the field is still deleted but no private record
        // is written.
        if (key) {
            batch.set(AgentKeyRecord::path(uid), {{AgentKeyRecord::keyField, *key}});
            // A fingerprint that is already there is kept as it is.
            if (!record.contains(AgentKeyRecord::fingerprintField))
                userFields.insert(AgentKeyRecord::fingerprintField, AgentKeyRecord::fingerprint(*key));
        }
        // In the same batch as the private record, so the key cannot disappear from one place
        // without having arrived in the other.
        batch.update(userPath.path(), userFields);
        // One transaction per record: the record must still be the one read.
        m_state->commitWrites(batch.writes(), {{userPath.path(), stored->version}});
    }
}

// Gives support messages that lack the `staffOnly` field an explicit false. Messages that have the
// field keep its value, whether true or false.
void EmbeddedDocumentStore::markSupportMessagesForCustomers()
{
    const QString staffOnly = QStringLiteral("staffOnly");
    std::vector<QString> tickets;
    m_state->engine.forEachRow(Query(AppConstant::supportTicketsPath), [&tickets](QByteArrayView id, QByteArrayView) {
        tickets.push_back(QString::fromUtf8(id));
    });
    for (const QString &ticket : tickets) {
        // One batch for each ticket, filled during the walk and committed after it, so a ticket's
        // messages are converted together or not at all.
        WriteBatch batch;
        const QString messages = AppConstant::supportMessagesPath(ticket);
        m_state->engine.forEachRow(Query(messages), [&](QByteArrayView id, QByteArrayView data) {
            if (!ValueCodec::decodeDocumentToVariant(data).contains(staffOnly))
                batch.update(messages + QLatin1Char('/') + QString::fromUtf8(id), {{staffOnly, false}});
        });
        if (!batch.isEmpty())
            m_state->commitWrites(batch.writes(), {});
    }
}

EmbeddedDocumentStore::~EmbeddedDocumentStore() = default;

StoreAccessRules::Reader EmbeddedDocumentStore::ruleReader() const
{
    // Weak: a reader kept past the store reads nothing.
    std::weak_ptr<State> weak = m_state;
    // The locked pointer keeps the state alive during the lookup, which the inner reader needs
    // because it holds a bare `this`.
    return [weak](const QString &path) -> std::optional<QVariantMap> {
        const auto state = weak.lock();
        if (!state)
            return std::nullopt;
        return state->ruleReader()(path);
    };
}

QString EmbeddedDocumentStore::filePath() const { return m_state->filePath; }

const std::optional<StoreRecovery> &EmbeddedDocumentStore::recovery() const { return m_state->engine.recovery(); }

StoreFaultHook &EmbeddedDocumentStore::faults() { return m_state->faults; }

// Cancelled and failed listeners are erased from the map, so they do not count even while a last
// call is still queued.
int EmbeddedDocumentStore::listenerCount() const { return int(m_state->listeners.size()); }

QCoro::Task<DocumentSnapshot> EmbeddedDocumentStore::get(QString documentPath, ReadSource source)
{
    Q_UNUSED(source); // no cache: every read is the authoritative one
    // The null caller marks an unchecked read; caller-bound handles call readDocument() with their
    // own source.
    co_return readDocument(documentPath, nullptr);
}

QCoro::Task<QuerySnapshot> EmbeddedDocumentStore::get(Query query, ReadSource source)
{
    Q_UNUSED(source);
    co_return runQuery(query, nullptr);
}

// Reads one document for both the plain store and the bound handles. The path is validated and
// planned faults are taken before the engine is asked, and the rules judge the stored bytes before
// a snapshot is made.
DocumentSnapshot EmbeddedDocumentStore::readDocument(const QString &documentPath, const CallerSourcePtr &caller)
{
    m_state->checkThread();
    const StorePath path = StorePath::document(documentPath);
    m_state->throwPlannedFailure(StoreOperation::Get, path.path());
    const auto stored = m_state->engine.read(path);
    return State::documentSnapshot(
        path, m_state->readFor(caller, path, stored ? std::optional<QByteArray>(stored->data) : std::nullopt));
}

// Runs a query once and reports every document as added. Without a caller the rows are turned into
// snapshots as they are read; with one, the full list is fetched and checked first, since it may
// be refused as a whole.
QuerySnapshot EmbeddedDocumentStore::runQuery(const Query &query, const CallerSourcePtr &caller)
{
    m_state->checkThread();
    m_state->throwPlannedFailure(StoreOperation::Query, query.collectionPath());
    QuerySnapshot snapshot;
    // A limited query's lists are sized once; a bounded guess, since the
    // limit is the caller's number and may be far above the rows there are.
    if (const auto limit = query.limitCount(); limit && *limit > 0) {
        // A limit of 50 reserves 50 places and a limit of 1000000 reserves 4096; beyond that the
        // lists grow as usual.
        const qsizetype expected = std::min<qsizetype>(*limit, 4096);
        snapshot.docs.reserve(expected);
        snapshot.changes.reserve(expected);
    }
    const QString prefix = query.collectionPath() + QLatin1Char('/');
    // Paths and stored fields are cut from shared blocks, and each id is its
    // path's end: a query of thousands would otherwise make and later free
    // three heap blocks a document. A block holds a few hundred documents'
    // paths or fields, which is all that one snapshot a caller keeps holds.
    StringArena paths(4096);
    DocumentFields::StoredBlocks fields;
    auto add = [&snapshot, &prefix, &paths, &fields](QStringView id, QByteArrayView data) {
        DocumentChange change;
        change.doc.path = paths.add(prefix, id);
        // The id is taken as the last part of the path just stored: for users/42 and an id of 2
        // characters it is 42.
        change.doc.id = StringArena::tailOf(change.doc.path, id.size());
        change.doc.exists = true;
        ValueCodec::checkDocument(data);
        change.doc.data = DocumentFields::fromStored(data, fields);
        // Taken before the document is appended, so it is the document's own place, starting at 0.
        change.newIndex = int(snapshot.docs.size());
        // The copy in `docs` and the one in `changes` share their fields, so reading either
        // decodes them once for both.
        snapshot.docs.push_back(change.doc);
        snapshot.changes.push_back(std::move(change));
    };
    if (!caller) {
        // Unchecked reads decode straight from the rows as SQLite steps them.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Reused from row to row, so short ids need no heap block while they are decoded.
        QVarLengthArray<QChar, 256> decoded;
        m_state->engine.forEachRow(query, [&](QByteArrayView id, QByteArrayView data) {
            // The space asked for is an upper bound; the id's real length is taken from where the
            // decoder stopped.
            decoded.resize(utf8.requiredSpace(id.size()));
            const QChar *const end = utf8.appendToBuffer(decoded.data(), id);
            // `id` and `data` hold only until the next row, so add() has to copy both before it
            // returns.
            add(QStringView(decoded.data(), end - decoded.data()), data);
        });
        return snapshot;
    }
    // Sort keys are left out because they serve to place documents in a live query's list, and
    // this result is not kept up to date.
    const auto entries = m_state->queryFor(caller, query, nullptr, EmbeddedStoreEngine::QueryRows::IdsAndData);
    snapshot.docs.reserve(qsizetype(entries.size()));
    snapshot.changes.reserve(qsizetype(entries.size()));
    for (const auto &entry : entries)
        add(entry.id, entry.data);
    return snapshot;
}

QCoro::Task<void> EmbeddedDocumentStore::commit(WriteBatch batch)
{
    // An empty batch succeeds without reaching the engine or the planned faults.
    if (batch.isEmpty())
        co_return;
    m_state->commitWrites(batch.writes(), {});
    co_return;
}

Subscription EmbeddedDocumentStore::listenDocument(const QString &documentPath, DocumentListener onNext,
                                                   StoreErrorListener onError)
{
    return listenDocumentFor(documentPath, std::move(onNext), std::move(onError), nullptr);
}

// Registers the listener, then reads the document and queues its first snapshot. A StoreError on
// the way is not thrown to the caller: it ends the listener and arrives through onError, queued
// like other calls.
Subscription EmbeddedDocumentStore::listenDocumentFor(const QString &documentPath, DocumentListener onNext,
                                                      StoreErrorListener onError, const CallerSourcePtr &caller)
{
    m_state->checkThread();
    auto listener = std::make_shared<State::Listener>();
    listener->onDocument = std::move(onNext);
    listener->onError = std::move(onError);
    listener->caller = caller;
    const quint64 id = ++m_state->nextListenerId;
    m_state->listeners.emplace(id, listener);
    try {
        const StorePath path = StorePath::document(documentPath);
        // The path as StorePath gives it, since notify() looks the listener up by this string.
        listener->documentPath = path.path();
        m_state->throwPlannedFailure(StoreOperation::Listen, path.path());
        const auto stored = m_state->engine.read(path);
        // Remembered as the starting point, so the next commit is compared with what the first
        // call shows.
        listener->lastData =
            m_state->readFor(caller, path, stored ? std::optional<QByteArray>(stored->data) : std::nullopt);
        const DocumentSnapshot snapshot = State::documentSnapshot(path, listener->lastData);
        m_state->post(listener, [listener, snapshot] { listener->onDocument(snapshot); });
    } catch (const StoreError &error) {
        m_state->endWithError(id, listener, error);
    }
    return m_state->subscription(id, listener, m_state);
}

Subscription EmbeddedDocumentStore::listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError)
{
    return listenQueryFor(query, std::move(onNext), std::move(onError), nullptr);
}

// The counterpart of listenDocumentFor() for queries, with errors delivered in the same way. The
// caller source is kept with the listener, so later runs of the query are checked for whoever is
// signed in then.
Subscription EmbeddedDocumentStore::listenQueryFor(const Query &query, QueryListener onNext, StoreErrorListener onError,
                                                   const CallerSourcePtr &caller)
{
    m_state->checkThread();
    auto listener = std::make_shared<State::Listener>();
    listener->onQuery = std::move(onNext);
    listener->onError = std::move(onError);
    listener->caller = caller;
    listener->query = query;
    listener->result = std::make_unique<LiveQueryResult>(embeddedOrderDirections(query));
    const quint64 id = ++m_state->nextListenerId;
    m_state->listeners.emplace(id, listener);
    try {
        m_state->throwPlannedFailure(StoreOperation::Listen, query.collectionPath());
        // The result is still empty here, so replacing it reports the documents found as added.
        const auto changes = listener->result->replace(m_state->queryFor(caller, query));
        // Called even when there are no changes, unlike in notify(), so a query that matches
        // nothing still delivers its empty first result.
        m_state->deliverQuery(listener, changes);
    } catch (const StoreError &error) {
        m_state->endWithError(id, listener, error);
    }
    // Returned after a failure too; the listener is already out of the map then, but cancelling
    // still holds back an error that is waiting in the queue.
    return m_state->subscription(id, listener, m_state);
}

std::shared_ptr<Transaction> EmbeddedDocumentStore::beginTransaction()
{
    // No caller is given, so transactions on the store itself are not checked against the rules.
    return std::make_shared<EmbeddedTransaction>(m_state);
}

} // namespace orvane
