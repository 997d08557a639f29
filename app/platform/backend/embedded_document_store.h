#pragma once

#include "app/platform/backend/document_store.h"
#include "app/platform/backend/embedded_store_engine.h"
#include "app/platform/backend/store_access_rules.h"
#include "app/platform/backend/store_caller.h"
#include "app/platform/backend/store_fault_hook.h"

#include <memory>
#include <optional>

namespace orvane {

// The document store on this machine: SQLite in a file of the application's
// data folder (or in memory for tests), with the hosted store's semantics.
// Operations run on the calling (UI) thread and complete at once; listeners
// run on the same thread from the event loop, after the commit that moved
// them. There is no cache, so every snapshot is confirmed and a server-only
// read is an ordinary read. The file is owned by one running program.
class EmbeddedDocumentStore final : public DocumentStore {
public:
    // <application data>/backend/documents.sqlite3
    static QString defaultFilePath();

    // Throws StoreError when the file cannot be used; a damaged file is moved
    // aside and reported instead (recovery()).
    static std::shared_ptr<EmbeddedDocumentStore> openFile(const QString &filePath);
    static std::shared_ptr<EmbeddedDocumentStore> openInMemory();

    ~EmbeddedDocumentStore() override;

    // A handle on this store for the caller `caller` gives at that moment:
    // its writes (alone, batched or in a transaction) pass the store's access
    // rules (StoreAccessRules), and a refused commit fails with
    // "permission-denied" and changes nothing; a read or listener of a
    // document the read rules do not give the caller fails the same way, and
    // a query is refused whole unless the rules prove every document it can
    // return the caller's, never thinned out. This store itself stays
    // unchecked: it is the back end's own access.
    std::shared_ptr<DocumentStore> boundTo(StoreCallerSource caller);

    QCoro::Task<DocumentSnapshot> get(QString documentPath, ReadSource source = ReadSource::Default) override;
    QCoro::Task<QuerySnapshot> get(Query query, ReadSource source = ReadSource::Default) override;
    QCoro::Task<void> commit(WriteBatch batch) override;
    Subscription listenDocument(const QString &documentPath, DocumentListener onNext,
                                StoreErrorListener onError = {}) override;
    Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError = {}) override;

    // The stored fields of a document as the access rules read them
    // (unchecked, synchronous), for the file store's rules.
    StoreAccessRules::Reader ruleReader() const;

    // Empty for an in-memory store.
    QString filePath() const;
    const std::optional<StoreRecovery> &recovery() const;
    // Planned failures for tests.
    StoreFaultHook &faults();
    int listenerCount() const;

    struct State;

protected:
    std::shared_ptr<Transaction> beginTransaction() override;

private:
    friend class EmbeddedCallerBoundStore;
    using CallerSourcePtr = std::shared_ptr<const StoreCallerSource>;

    EmbeddedDocumentStore(const QString &filePath);
    // Records an older release stored in a form the rules no longer show are
    // put right once, as the store opens: agent keys leave the user records
    // for the users' private records (a missing fingerprint added), and
    // support messages without "staffOnly" get false, so the customer's
    // list of its messages still finds them.
    void upgradeStoredRecords();
    void moveAgentKeysToPrivateRecords();
    void markSupportMessagesForCustomers();

    // Reads for a caller-bound handle; none: the back end's unchecked reads.
    DocumentSnapshot readDocument(const QString &documentPath, const CallerSourcePtr &caller);
    QuerySnapshot runQuery(const Query &query, const CallerSourcePtr &caller);
    Subscription listenDocumentFor(const QString &documentPath, DocumentListener onNext, StoreErrorListener onError,
                                   const CallerSourcePtr &caller);
    Subscription listenQueryFor(const Query &query, QueryListener onNext, StoreErrorListener onError,
                                const CallerSourcePtr &caller);

    std::shared_ptr<State> m_state;
};

} // namespace orvane
