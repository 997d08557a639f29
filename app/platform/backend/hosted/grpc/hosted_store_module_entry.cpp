// The entry of the hosted store's module (see HostedStoreModule).

#include "app/platform/backend/hosted/grpc/hosted_document_store.h"
#include "app/platform/backend/hosted/hosted_store_module.h"

extern "C" Q_DECL_EXPORT void orvaneHostedDocumentStore(const orvane::HostedBackendSettings &settings,
                                                        std::shared_ptr<orvane::AuthClient> auth,
                                                        std::shared_ptr<orvane::DocumentStore> *store)
{
    static_assert(std::is_same_v<decltype(&orvaneHostedDocumentStore), orvane::HostedStoreModule::Entry>);
    *store = orvane::HostedDocumentStore::create(settings, std::move(auth));
}
