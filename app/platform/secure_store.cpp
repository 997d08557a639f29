/*
 * Binds the process-wide SecureStore to a ProcessSlot set up with KeychainSecureStore and forwards
 * access and installation to it.
 */
#include "app/platform/secure_store.h"

#include "app/platform/keychain_secure_store.h"
#include "app/platform/process_slot.h"

namespace orvane {

using SecureStoreSlot = ProcessSlot<SecureStore, KeychainSecureStore>;

std::shared_ptr<SecureStore> SecureStore::shared() { return SecureStoreSlot::shared(); }

// The temporary pointer is gone on return, so the reference itself keeps nothing alive.
SecureStore &SecureStore::instance() { return *shared(); }

void SecureStore::install(std::shared_ptr<SecureStore> store) { SecureStoreSlot::install(std::move(store)); }

} // namespace orvane
