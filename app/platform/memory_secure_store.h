#pragma once

#include "app/platform/secure_store.h"

#include <QHash>

namespace orvane {

// Secrets held in process memory only: the store of tests, and what the
// keychain store falls back to when no keychain service is reachable (never
// a file, so a secret is not written in the clear).
class MemorySecureStore final : public SecureStore {
public:
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> remove(QString key) override;

    // Synchronous forms, for the keychain store's fallback and for tests.
    void writeNow(const QString &key, const QString &value) { m_values.insert(key, value); }
    std::optional<QString> readNow(const QString &key) const;
    void removeNow(const QString &key) { m_values.remove(key); }
    int size() const { return int(m_values.size()); }

private:
    QHash<QString, QString> m_values;
};

} // namespace orvane
