#pragma once

#include "app/platform/backend/document_store.h"
#include "app/platform/backend/hosted/hosted_backend_settings.h"

#include <QStringList>

#include <memory>

namespace orvane {

class AuthClient;

// The hosted document service's client is a module of the program (see
// ProgramModule): its gRPC, absl and protobuf libraries load when a hosted
// back end is chosen, never on a start with the embedded one.
class HostedStoreModule {
public:
    // The module's one entry: fills `store` with the hosted document store
    // for `settings`, whose calls carry the ID token of the user of `auth`.
    using Entry = void (*)(const HostedBackendSettings &settings, std::shared_ptr<AuthClient> auth,
                           std::shared_ptr<DocumentStore> *store);
    static constexpr const char *kName = "orvane_hosted_store";
    static constexpr const char *kEntry = "orvaneHostedDocumentStore";

    // Loads the module from `folders` (none: ProgramModule::folders()) and
    // makes the store. A module that cannot be loaded throws a "Bad state"
    // error that says so and why.
    static std::shared_ptr<DocumentStore> createDocumentStore(const HostedBackendSettings &settings,
                                                              std::shared_ptr<AuthClient> auth,
                                                              const QStringList &folders = {});
};

} // namespace orvane
