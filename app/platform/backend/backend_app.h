#pragma once

#include "app/platform/backend/document_store.h"
#include "app/platform/backend/store_caller.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class FileStore;

struct BackendOptions {
    // The embedded store's file; empty means EmbeddedDocumentStore::defaultFilePath().
    QString databasePath;
    // Keep the documents in memory only (nothing is written to disk).
    bool inMemory = false;
};

// The process-wide back-end app: which document store the program talks to.
// Nothing is there until the launch initialises it (only when no app exists
// yet) or a test installs a store; until then documentStore() fails with
// "failed-precondition", as using the hosted services before their app exists
// does.
class BackendApp {
public:
    static bool isInitialized();
    // Opens the embedded store. Throws StoreError "already-exists" when an app
    // exists, or the store's error when it cannot be opened.
    static void initialize(const BackendOptions &options = {});

    // The program's handle: bound to the signed-in user, so every write
    // passes the store's access rules for that user (see
    // EmbeddedDocumentStore::boundTo). An installed store is used as given.
    static std::shared_ptr<DocumentStore> documentStore();

    // The back end's own handle on the same documents, bound by no client
    // rule: for back-end functions answered in process, which check their
    // caller themselves. Nothing on a client's behalf writes through it.
    // A hosted back end has none here: it fails "failed-precondition".
    static std::shared_ptr<DocumentStore> backEndStore();

    // The signed-in user as the store's rules see it: the authentication
    // client's current user with its credential's e-mail.
    static std::optional<StoreCaller> signedInCaller();

    // Makes `store` the app's document store (tests install an in-memory one,
    // or a caller-bound handle of one); `backEnd` is the back end's handle,
    // `store` itself when none is given.
    static void installDocumentStore(std::shared_ptr<DocumentStore> store,
                                     std::shared_ptr<DocumentStore> backEnd = nullptr);
    // Forgets the app and its store (tests).
    static void reset();

    // A hosted back end runs its own functions and cloud runs, which write
    // what the embedded one leaves to the program (the assistant's reply
    // documents); no function is answered in process. Set once at start-up
    // by the setting "backend", before any client; reset() clears it.
    static bool isHosted();
    static void setHosted(bool hosted);

    // The file store the program talks to: the one installed at start-up
    // (the hosted one), else the folder-backed store of this machine;
    // installing none goes back to that.
    static std::shared_ptr<FileStore> fileStore();
    static void installFileStore(std::shared_ptr<FileStore> store);
};

} // namespace orvane
