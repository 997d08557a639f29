#include "app/firebase/integrations/firebase_toolbar_action_helper.h"

#include "app/core/app_container.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/platform/url_launcher.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QUrl>

namespace orvane {

QUrl FirebaseToolbarActionHelper::consoleUrl(const QString &firebaseProjectId)
{
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(firebaseProjectId.trimmed()));
    return QUrl(QStringLiteral("https://console.firebase.google.com/project/") + id + QStringLiteral("/overview"));
}

QCoro::Task<bool> FirebaseToolbarActionHelper::isConnected(QString projectId)
{
    if (!appContainer().read<ControllerIntegration>().firebaseConfigured())
        co_return false;
    QCoro::Task<bool> asking = FirebaseProjectSetupHelper::isFirebaseConnected(projectId);
    const bool connected = co_await std::move(asking);
    co_return connected;
}

QCoro::Task<bool> FirebaseToolbarActionHelper::handleTap(QPointer<QWidget> context, QString projectId)
{
    if (!context)
        co_return false;
    if (appContainer().read<ControllerIntegration>().firebaseConfigured()) {
        QCoro::Task<std::optional<IntegrationBindingModel>> reading =
            IntegrationBindingHelper::linkedFirebaseBinding(projectId, QString());
        const std::optional<IntegrationBindingModel> binding = co_await std::move(reading);
        if (!context)
            co_return false;
        if (binding) {
            UrlLauncher::launchExternal(consoleUrl(binding->resourceId));
            co_return true;
        }
    }
    // Connecting needs the Firebase sign-in, which this installation lacks.
    if (OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(context)) {
        host->hideCurrentSnackBar();
        SnackBarRequest request;
        request.content = notConfiguredMessage();
        request.behavior = SnackBarBehavior::Floating;
        host->showSnackBar(request);
    }
    co_return false;
}

} // namespace orvane
