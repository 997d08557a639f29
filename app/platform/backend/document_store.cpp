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
    detail::feedRace<void>(transactionAttempts(shared_from_this(), std::move(body), options.maxAttempts, expired),
                           race);
    co_await detail::RaceAwaiter<void>{race};
}

QCoro::Task<void> DocumentStore::transactionAttempts(std::shared_ptr<DocumentStore> self, AttemptBody body,
                                                     int maxAttempts, std::shared_ptr<bool> expired)
{
    for (int attempt = 1;; ++attempt) {
        std::shared_ptr<Transaction> tx = self->beginTransaction();
        try {
            co_await body(*tx);
            // Past the time limit the caller has its answer already; the
            // writes of a late body must not land.
            if (*expired)
                co_return;
            co_await tx->commit();
            co_return;
        } catch (const StoreError &error) {
            if (*expired)
                co_return;
            if (attempt >= maxAttempts || !isRetryableInTransaction(error.code()))
                throw;
        }
    }
}

} // namespace orvane
