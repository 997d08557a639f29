#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

// The operating system's encrypted secret store, as text values under text
// keys. Failures throw (they pass to the caller unchanged); values never
// appear in an error text or a log line.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // None when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Removing a missing key succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;

    // The process-wide store: the system keychain unless another one was
    // installed (tests install a MemorySecureStore).
    static SecureStore &instance();
    // The same, held: a task that keeps it stays valid across an install().
    static std::shared_ptr<SecureStore> shared();
    // nullptr restores the system keychain.
    static void install(std::shared_ptr<SecureStore> store);
};

} // namespace orvane
