#include "app/platform/backend/document_store.h"

#include "app/core/async.h"
#include "app/core/clock.h"

namespace orvane {

QCoro::Task<void> DocumentStore::set(QString documentPath, QVariantMap data, WriteMode mode)
{
    WriteBatch batch;
    batch.set(documentPath, data, mode);
    co_await commit(std::move(batch));
}

QCoro::Task<void> DocumentStore::update(QString documentPath, QVariantMap fields)
{
    WriteBatch batch;
    batch.update(documentPath, fields);
    co_await commit(std::move(batch));
}

QCoro::Task<void> DocumentStore::remove(QString documentPath)
{
    WriteBatch batch;
    batch.remove(documentPath);
    co_await commit(std::move(batch));
}

QCoro::Task<void> DocumentStore::runTransactionAttempts(AttemptBody body, TransactionOptions options)
{
    if (options.maxAttempts < 1) {
        throw StoreError(StoreCode::InvalidArgument,
                         QStringLiteral("A transaction needs at least one attempt, got %1").arg(options.maxAttempts));
    }
    if (options.timeoutMs <= 0) {
        throw StoreError(StoreCode::InvalidArgument,
                         QStringLiteral("A transaction needs a positive time limit, got %1 ms").arg(options.timeoutMs));
    }
    auto expired = std::make_shared<bool>(false);
    auto race = std::make_shared<detail::RaceState<void>>();
    const qint64 limit = options.timeoutMs;
    race->timer = Clock::instance().singleShot(limit, [race, expired, limit] {
        if (race->settled)
            return;
        *expired = true;
        race->error = std::make_exception_ptr(StoreError(
            StoreCode::DeadlineExceeded, QStringLiteral("The transaction did not finish within %1 ms").arg(limit)));
        race->settle();
    });
    detail::feedRace<void>(transactionAttempts(shared_from_this(), body, options.maxAttempts, expired), race);
    // A named awaiter: g++ 12 destroys a temporary one twice when QCoro
    // forwards it, which drops a reference to the shared state too many.
    detail::RaceAwaiter<void> awaiter{race};
    co_await awaiter;
}

QCoro::Task<DocumentStore::AttemptOutcome> DocumentStore::transactionAttempt(std::shared_ptr<Transaction> tx, AttemptBody body,
                                                                  std::shared_ptr<bool> expired)
{
    try {
        co_await body(*tx);
        // Past the time limit the caller has its answer already; the writes
        // of a late body must not land.
        if (!*expired)
            co_await tx->commit();
    } catch (...) {
        co_return AttemptOutcome{std::current_exception()};
    }
    co_return AttemptOutcome{};
}

QCoro::Task<void> DocumentStore::transactionAttempts(std::shared_ptr<DocumentStore> self, AttemptBody body,
                                                     int maxAttempts, std::shared_ptr<bool> expired)
{
    // The attempt's failure comes back as a value: retrying from inside a
    // catch handler around co_await is where coroutines go wrong.
    for (int attempt = 1;; ++attempt) {
        const std::exception_ptr failure =
            (co_await transactionAttempt(self->beginTransaction(), body, expired)).failure;
        if (!failure || *expired)
            co_return;
        const std::optional<StoreCode> code = storeCodeOf(failure);
        if (!code || attempt >= maxAttempts || !isRetryableInTransaction(*code))
            std::rethrow_exception(failure);
    }
}

} // namespace orvane
