#include "app/firebase/integrations/firebase_toolbar_action_helper.h"

#include "app/core/app_container.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/connect/firebase_setup_dialog_launcher_helper.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/firebase/tooling/firebase_console_launcher_helper.h"

#include <QUrl>

namespace orvane {

QUrl FirebaseToolbarActionHelper::consoleUrl(const QString &firebaseProjectId)
{
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(firebaseProjectId.trimmed()));
    return QUrl(QStringLiteral("https://console.firebase.google.com/project/") + id + QStringLiteral("/overview"));
}

QCoro::Task<bool> FirebaseToolbarActionHelper::isConnected(QString projectId)
{
    QCoro::Task<bool> asking = FirebaseProjectSetupHelper::isFirebaseConnected(projectId);
    const bool connected = co_await std::move(asking);
    co_return connected;
}

QCoro::Task<bool> FirebaseToolbarActionHelper::handleTap(QPointer<QWidget> context, ToolchainOpenProject project)
{
    QCoro::Task<bool> asking = isConnected(project.uid);
    const bool connected = co_await std::move(asking);
    if (!context)
        co_return connected;
    if (connected) {
        QCoro::Task<bool> opening = FirebaseConsoleLauncherHelper::openConsole();
        co_await std::move(opening);
        co_return true;
    }
    std::optional<QString> sessionRoot;
    if (appContainer().hasPort<ToolchainIdePort>())
        sessionRoot = appContainer().port<ToolchainIdePort>().ideProjectRoot();
    ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    QCoro::Task<std::optional<bool>> showing = FirebaseSetupDialogLauncherHelper::showForProject(
        context, project, sessionRoot, false, integrations.setupServices());
    const std::optional<bool> answer = co_await std::move(showing);
    const std::optional<QString> uid = FirebaseIntegrationAdapter::currentOrvaneUid();
    if (uid) {
        QCoro::Task<void> refreshing = integrations.refresh(*uid, project);
        co_await std::move(refreshing);
    }
    if (answer.value_or(false))
        co_return true;
    if (!context)
        co_return false;
    QCoro::Task<bool> again = isConnected(project.uid);
    const bool stored = co_await std::move(again);
    co_return stored;
}

} // namespace orvane
