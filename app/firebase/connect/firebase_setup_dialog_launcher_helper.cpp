/*
 * Finds the project root, fills the dialog's inputs and shows the Connect Firebase dialog, turning
 * what its route returns into an optional bool. showForProject() goes through the prompt gate
 * under a key made from the project's uid, while showLogin() opens the dialog directly in
 * sign-in-only form. Both end in openSetupDialog().
 */
#include "app/firebase/connect/firebase_setup_dialog_launcher_helper.h"

#include "app/firebase/connect/firebase_agent_prompt_gate_helper.h"
#include "app/firebase/connect/firebase_setup_dialog_widget.h"
#include "app/firebase/connect/firebase_setup_services.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/ui/orvane_dialogs.h"

#include <QPointer>

namespace orvane {

namespace {

// The type is checked because QVariant::toBool() also converts other types: an int 1 would read as
// true, but here it gives none, like a route closed without a result.
std::optional<bool> setupDialogAnswer(const std::optional<QVariant> &result)
{
    if (!result || result->typeId() != QMetaType::Bool)
        return std::nullopt;
    return result->toBool();
}

QCoro::Task<std::optional<bool>> openSetupDialog(QPointer<QWidget> context, FirebaseSetupDialogInputs inputs,
                                                 std::shared_ptr<FirebaseSetupServices> services)
{
    // The context is a QPointer, so a widget deleted before this runs reads as null and no dialog
    // opens.
    if (!context)
        co_return std::nullopt;
    if (!services)
        services = std::make_shared<FirebaseSetupCliServices>();
    // The builder holds its own copies of the inputs and services, and passes on the route so that
    // the widget can pop it.
    DialogBuilder builder = [inputs, services](OrvaneModalRoute *route) -> QWidget * {
        return new FirebaseSetupDialogWidget(inputs, services, route);
    };
    OrvaneDialogOptions options;
    options.barrierDismissible = false;
    options.routeSettings = QStringLiteral("FirebaseSetupDialog");
    QCoro::Task<std::optional<QVariant>> showing = showOrvaneDialog(context, std::move(builder), options);
    const std::optional<QVariant> result = co_await std::move(showing);
    co_return setupDialogAnswer(result);
}

} // namespace

std::optional<QString> FirebaseSetupDialogLauncherHelper::resolveProjectRoot(const std::optional<QString> &localDiskPath,
                                                                             const std::optional<QString> &fallbackRoot)
{
    QString found = localDiskPath.value_or(QString()).trimmed();
    // A blank local path counts as missing: "  " with fallback " /work/app " goes on with
    // "/work/app".
    if (found.isEmpty())
        found = fallbackRoot.value_or(QString()).trimmed();
    if (found.isEmpty())
        return std::nullopt;
    return ProjectDiskSyncHelper::resolveSupportedProjectRoot(found).value_or(found);
}

QCoro::Task<std::optional<bool>> FirebaseSetupDialogLauncherHelper::showForProject(
    QWidget *context, ToolchainOpenProject project, std::optional<QString> sessionRoot, bool forceProjectPicker,
    std::shared_ptr<FirebaseSetupServices> services)
{
    const std::optional<QString> resolved = resolveProjectRoot(project.localDiskPath, sessionRoot);
    if (!resolved || resolved->isEmpty())
        co_return false;
    const QString root = ProjectDiskSyncHelper::resolveSupportedProjectRoot(*resolved).value_or(*resolved);
    FirebaseSetupDialogInputs inputs;
    inputs.appProjectName = project.name;
    inputs.appProjectId = project.uid;
    inputs.projectRoot = root;
    inputs.forceProjectPicker = forceProjectPicker;
    QPointer<QWidget> owner(context);
    // The lambda is not a coroutine itself. It passes copies into openSetupDialog(), whose frame
    // owns them, so the captures need not outlive the call.
    QCoro::Task<std::optional<bool>> joined = FirebaseAgentPromptGateHelper::joinOrStart<std::optional<bool>>(
        FirebaseAgentPromptGateHelper::connectKey(project.uid),
        [owner, inputs, services] { return openSetupDialog(owner, inputs, services); });
    const std::optional<bool> answer = co_await std::move(joined);
    co_return answer;
}

QCoro::Task<std::optional<bool>> FirebaseSetupDialogLauncherHelper::showLogin(QWidget *context,
                                                                              std::shared_ptr<FirebaseSetupServices> services)
{
    // No project id or root is set, since a sign-in-only dialog closes before any project is
    // looked up.
    FirebaseSetupDialogInputs inputs;
    inputs.appProjectName = QStringLiteral("Orvane");
    inputs.signInOnly = true;
    QCoro::Task<std::optional<bool>> showing = openSetupDialog(QPointer<QWidget>(context), inputs, std::move(services));
    const std::optional<bool> answer = co_await std::move(showing);
    co_return answer;
}

} // namespace orvane
