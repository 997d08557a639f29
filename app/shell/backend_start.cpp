/*
 * Reads the back end choice and turns it into installed clients or a refused start. A refusal is
 * logged, passed to the callback and returned as an exit code before any client is installed here.
 * For hosted settings, one account client is created and shared by sign-in, file store and
 * uploads, and the settings are kept for later readers.
 */
#include "app/shell/backend_start.h"

#include "app/core/log.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/hosted/hosted_auth_client.h"
#include "app/platform/backend/hosted/hosted_file_store.h"
#include "app/platform/backend/hosted/hosted_remote_config_client.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/shell/orvane_rezerer_app.h"

#include <QMessageBox>

#include <cstdio>

namespace orvane {

namespace {

std::optional<HostedBackendSettings> &chosenHostedSettings()
{
    // Created on first use, so it does not depend on the initialization order of other statics.
    // choose, hostedSettings and reset all work on this one object.
    static std::optional<HostedBackendSettings> settings;
    return settings;
}

} // namespace

std::optional<int> BackendStart::choose(const Refusal &refuse)
{
    const BackendChoice::Result choice = BackendChoice::read();
    if (const auto *sentence = std::get_if<QString>(&choice)) {
        log(QStringLiteral("BackendStart: ") + *sentence);
        if (refuse)
            refuse(*sentence);
        return refusedExitCode;
    }
    if (const auto *settings = std::get_if<HostedBackendSettings>(&choice)) {
        chosenHostedSettings() = *settings;
        BackendApp::setHosted(true);
        auto auth = std::make_shared<HostedAuthClient>(*settings);
        AuthClient::install(auth);
        // The same normalized name goes to the file store and to the uploads, so both address one
        // bucket.
        const QString bucket = CRUDFirebaseStorage::normalizeStorageBucket(settings->storageBucket);
        BackendApp::installFileStore(std::make_shared<HostedFileStore>(settings->fileStoreBaseUrl, bucket, auth));
        // Uploads go by the file store's own REST protocol, with the same
        // accounts.
        CRUDFirebaseStorage::instance().setUploadTarget(settings->fileStoreBaseUrl, bucket, auth.get());
        RemoteConfigClient::install(std::make_shared<HostedRemoteConfigClient>(*settings));
        log(QStringLiteral("BackendStart: using the hosted back end of project %1").arg(settings->projectId));
    }
    return std::nullopt;
}

void BackendStart::tellUser(const QString &sentence)
{
    std::fprintf(stderr, "%s\n", sentence.toUtf8().constData());
    // Flushed first, because the dialog blocks until the user closes it.
    std::fflush(stderr);
    QMessageBox::critical(nullptr, OrvaneRezererApp::kTitle, sentence);
}

const std::optional<HostedBackendSettings> &BackendStart::hostedSettings() { return chosenHostedSettings(); }

// Clears the remembered settings only; the clients that choose installed and the hosted mark stay
// as they are.
void BackendStart::reset() { chosenHostedSettings().reset(); }

} // namespace orvane
