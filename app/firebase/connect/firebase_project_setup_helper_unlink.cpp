/*
 * Undoes a link in two separate ways: one marks the stored record as disconnected and removes the
 * local binding, the other deletes the cloud project itself. Neither calls the other, so a caller
 * that wants both must run both. Failures reported by the record write or the CLI surface as setup
 * exceptions.
 */
#include "app/firebase/connect/firebase_project_setup_helper.h"

#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/app_constant.h"
#include "app/remote/crud_firestore.h"

namespace orvane {

QCoro::Task<void> FirebaseProjectSetupHelper::disconnectFromApp(QString projectId, std::optional<QString> projectRoot)
{
    QCoro::Task<std::optional<FirebaseConfigModel>> loading = loadConfig(projectId);
    const std::optional<FirebaseConfigModel> current = co_await std::move(loading);
    FirebaseConfigModel record;
    // Only isConnected and updatedAt really change; the rest is carried over from the stored
    // record. Keeping remoteConfigSeeded means a later full connect skips the Remote Config
    // deploy.
    record.uid = current && !current->uid.trimmed().isEmpty() ? current->uid : QStringLiteral("config");
    record.projectId = projectId;
    record.firebaseProjectId = current ? current->firebaseProjectId : QString();
    record.firebaseProjectName = current ? current->firebaseProjectName : QString();
    record.isConnected = false;
    record.remoteConfigSeeded = current ? current->remoteConfigSeeded : false;
    record.appIds = current ? current->appIds : QVariantMap();
    record.updatedAt = Clock::instance().now().toLocalTime();
    QCoro::Task<std::optional<QString>> writing = CRUDFirestore::instance().setDocument(
        AppConstant::projectSubcollectionPath(projectId, AppConstant::firebaseConfigSubcollection), record.toMap(),
        QStringLiteral("config"));
    const std::optional<QString> written = co_await std::move(writing);
    if (!written) {
        log(QStringLiteral("FirebaseProjectSetupHelper.disconnectFromApp: the link document was not saved"));
        // Thrown before the binding is removed, so a failed write leaves the local file matching
        // the still connected record.
        throw FirebaseProjectSetupException(disconnectFailedMessage);
    }
    // With no root, or a blank one, the work ends with the record.
    const QString root = projectRoot.value_or(QString()).trimmed();
    if (root.isEmpty())
        co_return;
    QCoro::Task<void> removing = IntegrationBindingHelper::removeBinding(root);
    co_await std::move(removing);
}

QCoro::Task<void> FirebaseProjectSetupHelper::deleteLinkedFirebaseProject(QString firebaseProjectId)
{
    const QString id = firebaseProjectId.trimmed();
    // A blank id counts as nothing to delete and returns without an error, even when signed out.
    if (id.isEmpty())
        co_return;
    QCoro::Task<FirebaseCliAuthState> asking = FirebaseCliHelper::authState();
    const FirebaseCliAuthState state = co_await std::move(asking);
    // Any state other than authenticated stops here, before the delete command is issued.
    if (state != FirebaseCliAuthState::authenticated)
        throw FirebaseProjectSetupException(FirebaseCliHelper::deleteSignInMessage);
    QCoro::Task<FirebaseCliResult> deleting = FirebaseCliHelper::deleteGoogleCloudProject(id);
    const FirebaseCliResult result = co_await std::move(deleting);
    if (result.exitCode != 0)
        throw FirebaseProjectSetupException(FirebaseCliHelper::friendlyCliError(result.combinedOutput()));
}

} // namespace orvane
