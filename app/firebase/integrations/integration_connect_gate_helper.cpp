#include "app/firebase/integrations/integration_connect_gate_helper.h"

#include "app/core/app_container.h"
#include "app/firebase/connect/firebase_setup_dialog_launcher_helper.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/platform/navigation_service.h"

#include <QPointer>

namespace orvane {

QCoro::Task<bool> IntegrationConnectGateHelper::awaitConnectDialog()
{
    if (!appContainer().hasPort<ToolchainIdePort>())
        co_return false;
    ToolchainIdePort &ide = appContainer().port<ToolchainIdePort>();
    const std::optional<ToolchainOpenProject> project = ide.openProject();
    QPointer<QWidget> context(NavigationService::currentContext());
    if (!project || !context)
        co_return false;
    ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    QCoro::Task<std::optional<bool>> showing = FirebaseSetupDialogLauncherHelper::showForProject(
        context, *project, ide.ideProjectRoot(), false, integrations.setupServices());
    const std::optional<bool> answer = co_await std::move(showing);
    if (const std::optional<QString> uid = FirebaseIntegrationAdapter::currentOrvaneUid()) {
        QCoro::Task<void> refreshing = integrations.refresh(*uid, project);
        co_await std::move(refreshing);
    }
    co_return answer.value_or(false);
}

} // namespace orvane
