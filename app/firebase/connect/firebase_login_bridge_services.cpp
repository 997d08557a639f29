#include "app/firebase/connect/firebase_login_bridge_services.h"

#include "app/firebase/connect/firebase_deploy_action_exception.h"
#include "app/firebase/integrations/integration_binding_helper.h"

namespace orvane {

QCoro::Task<bool> BlockingFirebaseLoginBridgeServices::awaitConnectDialog(QString projectId)
{
    Q_UNUSED(projectId);
    co_return false;
}

QCoro::Task<std::optional<FirebaseServicesProvisionResult>>
BlockingFirebaseLoginBridgeServices::preflight(QString firebaseProjectId, FirebaseServicesPrefs prefs,
                                               QStringList services)
{
    QSet<FirebaseProvisionableService> wanted;
    for (const QString &name : services) {
        const QString service = name.trimmed();
        if (service == QLatin1String("firestore"))
            wanted.insert(FirebaseProvisionableService::firestore);
        else if (service == QLatin1String("realtimeDatabase"))
            wanted.insert(FirebaseProvisionableService::realtimeDatabase);
        else if (service == QLatin1String("storage"))
            wanted.insert(FirebaseProvisionableService::storage);
        else if (service == QLatin1String("cloudFunctions"))
            wanted.insert(FirebaseProvisionableService::cloudFunctions);
    }
    QCoro::Task<std::optional<FirebaseServicesProvisionResult>> checking =
        FirebaseServicesProvisionHelper::preflight(std::move(firebaseProjectId), std::move(prefs), std::move(wanted));
    const std::optional<FirebaseServicesProvisionResult> result = co_await std::move(checking);
    co_return result;
}

QCoro::Task<void> BlockingFirebaseLoginBridgeServices::refreshIntegrations(QString userId, QString projectId)
{
    Q_UNUSED(userId);
    Q_UNUSED(projectId);
    co_return;
}

QCoro::Task<std::optional<IntegrationBindingModel>>
BlockingFirebaseLoginBridgeServices::linkedFirebaseBinding(QString projectId, QString projectRoot)
{
    QCoro::Task<std::optional<IntegrationBindingModel>> read =
        IntegrationBindingHelper::linkedFirebaseBinding(std::move(projectId), std::move(projectRoot));
    const std::optional<IntegrationBindingModel> binding = co_await std::move(read);
    co_return binding;
}

QCoro::Task<FirebaseDeployActionResult> BlockingFirebaseLoginBridgeServices::run(FirebaseDeployActionRequest request)
{
    throw FirebaseDeployActionException(request.action,
                                        QStringLiteral("Firebase actions are not available on this installation."));
    co_return FirebaseDeployActionResult{};
}

} // namespace orvane
