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
    Q_UNUSED(firebaseProjectId);
    Q_UNUSED(prefs);
    Q_UNUSED(services);
    co_return FirebaseServicesProvisionResult{FirebaseProvisionUserAction::firebaseLogin,
                                              QStringLiteral("Firebase sign-in is not available on this installation.")};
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
