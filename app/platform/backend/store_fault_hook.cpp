/*
 * Keeps a list of planned failures and hands them out as errors. failNext adds an entry, take uses
 * up one count of the first entry that fits the operation and path, and an entry goes when its
 * count reaches zero.
 */
#include "app/platform/backend/store_fault_hook.h"

#include "app/platform/backend/store_path.h"

namespace orvane {

QString toWire(StoreOperation operation)
{
    switch (operation) {
    case StoreOperation::Get: return QStringLiteral("get");
    case StoreOperation::Query: return QStringLiteral("query");
    case StoreOperation::Set: return QStringLiteral("set");
    case StoreOperation::Update: return QStringLiteral("update");
    case StoreOperation::Delete: return QStringLiteral("delete");
    case StoreOperation::Commit: return QStringLiteral("commit");
    case StoreOperation::Listen: return QStringLiteral("listen");
    }
    return QString();
}

void StoreFaultHook::failNext(StoreOperation operation, const QString &path, StoreCode code, int times,
                              const QString &message)
{
    // A count of zero would drop to -1 in take, miss the test for zero and keep on failing.
    if (times <= 0)
        return;
    m_faults.push_back(Fault{operation, path, code, times, message});
}

void StoreFaultHook::clear() { m_faults.clear(); }

int StoreFaultHook::pendingCount() const
{
    int total = 0;
    for (const auto &fault : m_faults)
        total += fault.remaining;
    return total;
}

// Entries are tried in the order they were planned. With times = 2, the first match leaves 1 and
// the second removes the entry.
std::optional<StoreError> StoreFaultHook::take(StoreOperation operation, const QString &path)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->operation != operation || !StorePath::isWithin(path, it->path))
            continue;
        const QString message = it->message.isEmpty()
                                    ? QStringLiteral("Planned failure of %1 on %2").arg(toWire(operation), path)
                                    : it->message;
        // The error is built before the entry may be erased, because erasing makes the iterator
        // invalid.
        StoreError error(it->code, message);
        if (--it->remaining == 0)
            m_faults.erase(it);
        return error;
    }
    return std::nullopt;
}

} // namespace orvane
