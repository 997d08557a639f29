#include "app/platform/secure_store.h"

#include "app/platform/keychain_secure_store.h"

namespace orvane {

namespace {
std::shared_ptr<SecureStore> &installedSecureStore()
{
    static std::shared_ptr<SecureStore> store;
    return store;
}
} // namespace

std::shared_ptr<SecureStore> SecureStore::shared()
{
    auto &store = installedSecureStore();
    if (!store)
        store = std::make_shared<KeychainSecureStore>();
    return store;
}

SecureStore &SecureStore::instance() { return *shared(); }

void SecureStore::install(std::shared_ptr<SecureStore> store) { installedSecureStore() = std::move(store); }

} // namespace orvane
