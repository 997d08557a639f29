/*
 * Buffers a transaction's writes in a batch and refuses a read once that batch holds any.
 */
#include "app/platform/backend/transaction.h"

#include "app/platform/backend/store_error.h"

namespace orvane {

Transaction &Transaction::set(const QString &documentPath, const QVariantMap &data, WriteMode mode)
{
    m_writes.set(documentPath, data, mode);
    return *this;
}

Transaction &Transaction::update(const QString &documentPath, const QVariantMap &fields)
{
    m_writes.update(documentPath, fields);
    return *this;
}

Transaction &Transaction::remove(const QString &documentPath)
{
    m_writes.remove(documentPath);
    return *this;
}

void Transaction::checkReadAllowed() const
{
    // The batch is the only state consulted, so there is no separate flag to keep in step when a
    // write is added.
    if (!m_writes.isEmpty()) {
        throw StoreError(StoreCode::InvalidArgument,
                         QStringLiteral("A transaction must do all of its reads before its writes"));
    }
}

} // namespace orvane
