/*
 * Resolves the hosted store's entry function at run time and calls it, turning either kind of
 * failure, no entry or no store, into a State error.
 */
#include "app/platform/backend/hosted/hosted_store_module.h"

#include "app/core/errors.h"
#include "app/platform/program_module.h"

namespace orvane {

std::shared_ptr<DocumentStore> HostedStoreModule::createDocumentStore(const HostedBackendSettings &settings,
                                                                     std::shared_ptr<AuthClient> auth,
                                                                     const QStringList &folders)
{
    QString failure;
    // The cast is unchecked, so the resolved function must have exactly the signature of Entry.
    const auto entry = reinterpret_cast<Entry>(ProgramModule::resolve(
        QLatin1String(kName), kEntry, folders, QStringLiteral("hosted document store module"), &failure));
    if (!entry)
        throw OrvaneError(OrvaneError::Kind::State, failure);
    std::shared_ptr<DocumentStore> store;
    entry(settings, std::move(auth), &store);
    // The entry returns void, so a pointer left null is what shows that no store was made.
    if (!store)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("the hosted document store module gave no store"));
    return store;
}

} // namespace orvane
