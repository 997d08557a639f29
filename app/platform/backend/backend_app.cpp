#include "app/platform/backend/backend_app.h"

#include "app/core/log.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/embedded_document_store.h"

namespace orvane {
namespace {

std::shared_ptr<DocumentStore> &installedDocumentStore()
{
    static std::shared_ptr<DocumentStore> store;
    return store;
}

} // namespace

bool BackendApp::isInitialized() { return installedDocumentStore() != nullptr; }

void BackendApp::initialize(const BackendOptions &options)
{
    if (isInitialized())
        throw StoreError(StoreCode::AlreadyExists, QStringLiteral("The back-end app is already initialised"));
    if (options.inMemory) {
        installedDocumentStore() = EmbeddedDocumentStore::openInMemory()->boundTo(&BackendApp::signedInCaller);
        return;
    }
    const QString path =
        options.databasePath.isEmpty() ? EmbeddedDocumentStore::defaultFilePath() : options.databasePath;
    installedDocumentStore() = EmbeddedDocumentStore::openFile(path)->boundTo(&BackendApp::signedInCaller);
    log(QStringLiteral("BackendApp: using the embedded document store at %1").arg(path));
}

std::shared_ptr<DocumentStore> BackendApp::documentStore()
{
    auto store = installedDocumentStore();
    if (!store) {
        throw StoreError(StoreCode::FailedPrecondition,
                         QStringLiteral("The back-end app has not been initialised"));
    }
    return store;
}

std::optional<StoreCaller> BackendApp::signedInCaller()
{
    const std::optional<AuthUser> user = AuthClient::instance().currentUser();
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return StoreCaller{user->uid, user->email};
}

void BackendApp::installDocumentStore(std::shared_ptr<DocumentStore> store)
{
    installedDocumentStore() = std::move(store);
}

void BackendApp::reset() { installedDocumentStore().reset(); }

} // namespace orvane
