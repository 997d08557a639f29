#pragma once

#include "app/platform/memory_secure_store.h"

namespace orvane {

// The system keychain through QtKeychain (Secret Service or KWallet on
// Linux), entries under one service name. QtKeychain's plain-text fallback
// stays off. When no keychain service can be reached (no session bus, no
// keyring daemon) the store logs that once and keeps secrets in memory for
// the rest of the process: features keep working for the session, and
// nothing secret is written to disk unencrypted. Refusals by the keychain
// (access denied) still reach the caller.
class KeychainSecureStore final : public SecureStore {
public:
    static inline const QString defaultServiceName = QStringLiteral("Orvane Vivodur");

    explicit KeychainSecureStore(QString serviceName = defaultServiceName);

    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> remove(QString key) override;

    bool usesMemoryFallback() const { return m_fallback != nullptr; }

private:
    void fallBack(const QString &reason);

    QString m_serviceName;
    std::unique_ptr<MemorySecureStore> m_fallback;
};

} // namespace orvane
