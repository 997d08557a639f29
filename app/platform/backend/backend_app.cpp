/*
 * Holds the process-wide document store, back-end store and file store in function-local statics
 * and hands them out through BackendApp. Initialising opens an embedded store and installs two
 * handles on it: one bound to the signed-in user for the program, and the bare store for the back
 * end. The embedded store is also remembered weakly, so that a file store built later can check
 * its callers against the same documents. A document store has to be installed first: until then
 * both document getters throw.
 */
#include "app/platform/backend/backend_app.h"

#include "app/core/log.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/embedded_file_store.h"

namespace orvane {
namespace {

// The accessors here return references, so the same function serves for reading a slot and for
// assigning it.
bool &backendAppHosted()
{
    static bool hosted = false;
    return hosted;
}

std::shared_ptr<DocumentStore> &installedDocumentStore()
{
    static std::shared_ptr<DocumentStore> store;
    return store;
}

std::shared_ptr<DocumentStore> &installedBackEndStore()
{
    static std::shared_ptr<DocumentStore> store;
    return store;
}

// Using the hosted services before their app exists fails the same way.
std::shared_ptr<DocumentStore> installedOrRefused(const std::shared_ptr<DocumentStore> &store)
{
    if (!store) {
        throw StoreError(StoreCode::FailedPrecondition,
                         QStringLiteral("The back-end app has not been initialised"));
    }
    return store;
}

// The embedded document store the program's embedded file store checks its
// callers against.
std::weak_ptr<EmbeddedDocumentStore> &embeddedRulesStore()
{
    // Weak, so this slot does not keep the database open once reset() or a replacement has dropped
    // the owning handles.
    static std::weak_ptr<EmbeddedDocumentStore> store;
    return store;
}

void installEmbeddedStore(const std::shared_ptr<EmbeddedDocumentStore> &store)
{
    installedDocumentStore() = store->boundTo(&BackendApp::signedInCaller);
    installedBackEndStore() = store;
    embeddedRulesStore() = store;
}

std::shared_ptr<FileStore> &installedFileStore()
{
    static std::shared_ptr<FileStore> store;
    return store;
}

} // namespace

bool BackendApp::isInitialized() { return installedDocumentStore() != nullptr; }

void BackendApp::initialize(const BackendOptions &options)
{
    if (isInitialized())
        throw StoreError(StoreCode::AlreadyExists, QStringLiteral("The back-end app is already initialised"));
    if (options.inMemory) {
        installEmbeddedStore(EmbeddedDocumentStore::openInMemory());
        return;
    }
    const QString path =
        options.databasePath.isEmpty() ? EmbeddedDocumentStore::defaultFilePath() : options.databasePath;
    // When opening throws, nothing has been installed yet, so isInitialized() stays false and a
    // later call may try again.
    installEmbeddedStore(EmbeddedDocumentStore::openFile(path));
    log(QStringLiteral("BackendApp: using the embedded document store at %1").arg(path));
}

std::shared_ptr<DocumentStore> BackendApp::documentStore() { return installedOrRefused(installedDocumentStore()); }

std::shared_ptr<DocumentStore> BackendApp::backEndStore()
{
    // The hosted project's functions run at the service: nothing in this
    // program may act as its back end there.
    if (isHosted()) {
        throw StoreError(StoreCode::FailedPrecondition,
                         QStringLiteral("The hosted back end's documents are written by its own functions"));
    }
    return installedOrRefused(installedBackEndStore());
}

std::optional<StoreCaller> BackendApp::signedInCaller()
{
    const std::optional<AuthUser> user = AuthClient::instance().currentUser();
    // A user without a uid counts as signed out, so the rules see no caller instead of one with an
    // empty id.
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return StoreCaller{user->uid, user->email};
}

void BackendApp::installDocumentStore(std::shared_ptr<DocumentStore> store, std::shared_ptr<DocumentStore> backEnd)
{
    // This line must come first: it may copy `store`, which the next line moves away and leaves
    // null.
    installedBackEndStore() = backEnd ? std::move(backEnd) : store;
    installedDocumentStore() = std::move(store);
}

void BackendApp::reset()
{
    installedDocumentStore().reset();
    installedBackEndStore().reset();
    embeddedRulesStore().reset();
    backendAppHosted() = false;
}

std::shared_ptr<FileStore> BackendApp::fileStore()
{
    std::shared_ptr<FileStore> &store = installedFileStore();
    if (!store) {
        // Built on the first request and then kept, so it is bound to the embedded store that is
        // alive at that moment.
        auto local = std::make_shared<EmbeddedFileStore>(EmbeddedFileStore::defaultRootFolder());
        if (const auto documents = embeddedRulesStore().lock())
            local->bindCallers(&BackendApp::signedInCaller, documents);
        store = local;
    }
    return store;
}

void BackendApp::installFileStore(std::shared_ptr<FileStore> store) { installedFileStore() = std::move(store); }

bool BackendApp::isHosted() { return backendAppHosted(); }

void BackendApp::setHosted(bool hosted) { backendAppHosted() = hosted; }

} // namespace orvane
