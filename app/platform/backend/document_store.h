#pragma once

#include "app/core/subscription.h"
#include "app/platform/backend/document_snapshot.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/transaction.h"
#include "app/platform/backend/write_batch.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvane {

enum class ReadSource {
    Default, // whatever the store answers from (a cache where it has one)
    Server,  // only the authoritative copy
};

using DocumentListener = std::function<void(const DocumentSnapshot &)>;
using QueryListener = std::function<void(const QuerySnapshot &)>;
using StoreErrorListener = std::function<void(const StoreError &)>;

// The document store as the application sees it: documents addressed by
// paths, queries, live listeners, write batches and transactions. Every
// failure is a StoreError carrying the store's code ("not-found",
// "permission-denied", "deadline-exceeded", ...). Stores are owned through
// shared pointers (a running transaction keeps its store alive) and are used
// from the thread that created them, the UI thread; listeners are called
// there, never from inside the call that caused them.
class DocumentStore : public std::enable_shared_from_this<DocumentStore> {
public:
    virtual ~DocumentStore() = default;

    // A missing document is a snapshot with exists == false, not an error.
    virtual QCoro::Task<DocumentSnapshot> get(QString documentPath, ReadSource source = ReadSource::Default) = 0;
    virtual QCoro::Task<QuerySnapshot> get(Query query, ReadSource source = ReadSource::Default) = 0;

    // All writes of the batch or none.
    virtual QCoro::Task<void> commit(WriteBatch batch) = 0;

    QCoro::Task<void> set(QString documentPath, QVariantMap data, WriteMode mode = WriteMode::Replace);
    // Fails with "not-found" when the document does not exist.
    QCoro::Task<void> update(QString documentPath, QVariantMap fields);
    // Deleting a missing document succeeds. Subcollections stay.
    QCoro::Task<void> remove(QString documentPath);

    // Live listeners: the current state first, then one call after every
    // committed write that changes it. An error ends the listener.
    virtual Subscription listenDocument(const QString &documentPath, DocumentListener onNext,
                                        StoreErrorListener onError = {}) = 0;
    virtual Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError = {}) = 0;

    // Runs `body` until its writes commit on a state that its reads saw
    // unchanged: on a conflict (or another passing failure) the body runs
    // again, at most options.maxAttempts times in all; then the last failure
    // is thrown. The whole run fails with "deadline-exceeded" after
    // options.timeoutMs; a body still running then never commits.
    template<typename T>
    QCoro::Task<T> runTransaction(std::function<QCoro::Task<T>(Transaction &)> body,
                                  TransactionOptions options = {});

protected:
    DocumentStore() = default;

    virtual std::shared_ptr<Transaction> beginTransaction() = 0;

private:
    using AttemptBody = std::function<QCoro::Task<void>(Transaction &)>;

    QCoro::Task<void> runTransactionAttempts(AttemptBody body, TransactionOptions options);
    static QCoro::Task<void> transactionAttempts(std::shared_ptr<DocumentStore> self, AttemptBody body,
                                                 int maxAttempts, std::shared_ptr<bool> expired);
    // A task's value cannot be an exception_ptr itself.
    struct AttemptOutcome {
        std::exception_ptr failure;
    };
    static QCoro::Task<AttemptOutcome> transactionAttempt(std::shared_ptr<Transaction> tx, AttemptBody body,
                                                              std::shared_ptr<bool> expired);
};

namespace detail {
template<typename T>
QCoro::Task<void> transactionResultInto(std::function<QCoro::Task<T>(Transaction &)> body, Transaction &tx,
                                        std::shared_ptr<std::optional<T>> out)
{
    *out = co_await body(tx);
}

// Built outside any coroutine: g++ 12 mishandles a lambda in a coroutine that
// captures one of the coroutine's parameters.
template<typename T>
std::function<QCoro::Task<void>(Transaction &)> transactionBodyInto(std::function<QCoro::Task<T>(Transaction &)> body,
                                                                    std::shared_ptr<std::optional<T>> out)
{
    return [body = std::move(body), out](Transaction &tx) { return transactionResultInto<T>(body, tx, out); };
}

template<typename T>
QCoro::Task<T> transactionResult(QCoro::Task<void> run, std::shared_ptr<std::optional<T>> result)
{
    co_await std::move(run);
    co_return std::move(**result);
}
} // namespace detail

template<typename T>
QCoro::Task<T> DocumentStore::runTransaction(std::function<QCoro::Task<T>(Transaction &)> body,
                                             TransactionOptions options)
{
    if constexpr (std::is_void_v<T>) {
        return runTransactionAttempts(std::move(body), options);
    } else {
        auto result = std::make_shared<std::optional<T>>();
        return detail::transactionResult<T>(
            runTransactionAttempts(detail::transactionBodyInto<T>(std::move(body), result), options), result);
    }
}

} // namespace orvane
