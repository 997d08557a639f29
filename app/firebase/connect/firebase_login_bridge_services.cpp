/*
 * Connects the login bridge to the helpers that do its Firebase work. Each method awaits one
 * helper, and its result or error reaches the caller unchanged. What is added here is translation:
 * service names become enum values, a project id becomes the project to refresh for, and the
 * action's text becomes a known action. The integrations controller, the analytics helper and the
 * optional editor port come from the app container.
 */
#include "app/firebase/connect/firebase_login_bridge_services.h"

#include "app/core/app_container.h"
#include "app/firebase/connect/firebase_deploy_action_exception.h"
#include "app/firebase/connect/firebase_deploy_actions_helper.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/firebase/integrations/integration_connect_gate_helper.h"
#include "app/platform/product_analytics_helper.h"

namespace orvane {

namespace {

// Names match exactly once trimmed, and unknown ones are dropped without an error. The set merges
// repeats, so " storage ", "storage" and "hosting" give storage alone.
QSet<FirebaseProvisionableService> bridgeServicesNamed(const QStringList &names)
{
    QSet<FirebaseProvisionableService> wanted;
    for (const QString &name : names) {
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
    return wanted;
}

} // namespace

QCoro::Task<bool> FirebaseLoginBridgeCliServices::awaitConnectDialog(QString projectId)
{
    // The gate opens the dialog of the project open in the editor, which is
    // the one the agent's turn works on.
    Q_UNUSED(projectId);
    QCoro::Task<bool> waiting = IntegrationConnectGateHelper::awaitConnectDialog();
    const bool connected = co_await std::move(waiting);
    co_return connected;
}

QCoro::Task<std::optional<FirebaseServicesProvisionResult>>
FirebaseLoginBridgeCliServices::preflight(QString firebaseProjectId, FirebaseServicesPrefs prefs, QStringList services)
{
    QCoro::Task<std::optional<FirebaseServicesProvisionResult>> checking = FirebaseServicesProvisionHelper::preflight(
        std::move(firebaseProjectId), std::move(prefs), bridgeServicesNamed(services));
    const std::optional<FirebaseServicesProvisionResult> result = co_await std::move(checking);
    co_return result;
}

QCoro::Task<void> FirebaseLoginBridgeCliServices::refreshIntegrations(QString userId, QString projectId)
{
    std::optional<ToolchainOpenProject> project;
    // The editor port is optional, so it is looked for before it is used; without it the project
    // stays unset and is filled in below.
    if (appContainer().hasPort<ToolchainIdePort>())
        project = appContainer().port<ToolchainIdePort>().openProject();
    // The open project serves only when its uid is the one asked for. If "p2" is open and "p1" is
    // asked for, the refresh gets a project with uid "p1" and empty text in its other fields, so
    // the details of "p2" are not mixed in.
    if (!project || project->uid != projectId)
        project = ToolchainOpenProject{projectId, QString(), QString(), QString()};
    QCoro::Task<void> refreshing = appContainer().read<ControllerIntegration>().refresh(std::move(userId), project);
    co_await std::move(refreshing);
}

QCoro::Task<std::optional<IntegrationBindingModel>>
FirebaseLoginBridgeCliServices::linkedFirebaseBinding(QString projectId, QString projectRoot)
{
    QCoro::Task<std::optional<IntegrationBindingModel>> read =
        IntegrationBindingHelper::linkedFirebaseBinding(std::move(projectId), std::move(projectRoot));
    const std::optional<IntegrationBindingModel> binding = co_await std::move(read);
    co_return binding;
}

QCoro::Task<FirebaseDeployActionResult> FirebaseLoginBridgeCliServices::run(FirebaseDeployActionRequest request)
{
    const std::optional<FirebaseDeployAction> action = FirebaseDeployActionsHelper::actionFromName(request.action);
    // An unknown action throws before the runner is called, so no started or failed event is
    // recorded for it. The detail carries the text as it was received.
    if (!action)
        throw FirebaseDeployActionException(QStringLiteral("Unknown Firebase action"), request.action);
    // The analytics helper goes in by reference and is used again after the deploy ends, so the
    // container's instance must outlive this task.
    QCoro::Task<FirebaseDeployActionResult> running = FirebaseDeployActionsHelper::run(
        *action, request.firebaseProjectId, request.packageName, request.prefs, request.projectName,
        request.projectRoot, request.accountEmail, appContainer().read<ProductAnalyticsHelper>());
    const FirebaseDeployActionResult result = co_await std::move(running);
    co_return result;
}

} // namespace orvane
