#include "app/platform/memory_secure_store.h"

namespace orvane {

std::optional<QString> MemorySecureStore::readNow(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    writeNow(key, value);
    co_return;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) { co_return readNow(key); }

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    removeNow(key);
    co_return;
}

} // namespace orvane
