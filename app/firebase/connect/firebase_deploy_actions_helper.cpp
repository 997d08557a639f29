/*
 * Runs one Firebase action from its check to its outcome and reports the attempt to analytics. The
 * inner body returns expected failures as unsuccessful results with a title and a reason. The
 * outer run then records success or failure and turns an unsuccessful result into an exception, so
 * callers only ever receive a successful one. The body checks in a fixed order, first the linked
 * project, then the sign-in, and starts the deploy only when both hold.
 */
#include "app/firebase/connect/firebase_deploy_actions_helper.h"

#include "app/firebase/connect/firebase_deploy_action_exception.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/product_analytics_helper.h"

namespace orvane {

namespace {
const QString kDeployKind = QStringLiteral("firebase");
}

QString FirebaseDeployActionsHelper::actionName(FirebaseDeployAction action)
{
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when an action is added. A new action needs its own name, which actionFromName must also
    // accept.
    switch (action) {
    case FirebaseDeployAction::deployAuthProviders:
        break;
    }
    return QStringLiteral("deployAuthProviders");
}

std::optional<FirebaseDeployAction> FirebaseDeployActionsHelper::actionFromName(const QString &name)
{
    // Surrounding spaces are ignored but case is not: " deployAuthProviders " matches,
    // "deployauthproviders" gives none.
    if (name.trimmed() == QLatin1String("deployAuthProviders"))
        return FirebaseDeployAction::deployAuthProviders;
    return std::nullopt;
}

QCoro::Task<FirebaseDeployActionResult> FirebaseDeployActionsHelper::run(FirebaseDeployAction action,
                                                                         QString firebaseProjectId, QString packageName,
                                                                         FirebaseServicesPrefs prefs,
                                                                         QString projectName, QString projectRoot,
                                                                         QString email, ProductAnalyticsHelper &analytics)
{
    // The login action does not read the provisioning preferences.
    Q_UNUSED(prefs);
    // Recorded before any check, so an attempt without a linked project counts as started and then
    // as failed.
    analytics.deployStarted(kDeployKind);
    QCoro::Task<FirebaseDeployActionResult> running =
        _runBody(action, std::move(firebaseProjectId), std::move(packageName), std::move(projectName),
                 std::move(projectRoot), std::move(email));
    const FirebaseDeployActionResult result = co_await std::move(running);
    if (result.success) {
        analytics.deploySucceeded(kDeployKind);
        co_return result;
    }
    analytics.deployFailed(kDeployKind);
    // Title and detail become one message, for example "Not signed in to Firebase: Sign in from
    // Connect Firebase, then try again."
    throw FirebaseDeployActionException(result.title, result.successDetail.value_or(QString()));
}

QCoro::Task<FirebaseDeployActionResult> FirebaseDeployActionsHelper::_runBody(FirebaseDeployAction action,
                                                                              QString firebaseProjectId,
                                                                              QString packageName, QString projectName,
                                                                              QString projectRoot, QString email)
{
    // The trimmed id is used for the check and for the deploy, so an id of spaces counts as no
    // link.
    const QString projectId = firebaseProjectId.trimmed();
    if (projectId.isEmpty())
        co_return FirebaseDeployActionResult{false, QStringLiteral("No Firebase project linked"),
                                             QStringLiteral("Use Connect Firebase to link or create a project.")};
    QCoro::Task<FirebaseCliAuthState> asking = FirebaseCliHelper::authState();
    const FirebaseCliAuthState state = co_await std::move(asking);
    if (state == FirebaseCliAuthState::needsReauth)
        co_return FirebaseDeployActionResult{false, QStringLiteral("Firebase token expired"),
                                             QStringLiteral("Sign in again from Connect Firebase, then retry.")};
    // Every state other than authenticated stops here, so a state added later is refused until it
    // gets a branch. The expired sign-in is handled above because it has its own message.
    if (state != FirebaseCliAuthState::authenticated)
        co_return FirebaseDeployActionResult{false, QStringLiteral("Not signed in to Firebase"),
                                             QStringLiteral("Sign in from Connect Firebase, then try again.")};
    switch (action) {
    case FirebaseDeployAction::deployAuthProviders:
        break;
    }
    QCoro::Task<FirebaseCliResult> deploying = FirebaseProjectSetupHelper::deployAuthProvidersForProject(
        projectName, projectId, packageName, projectRoot, email);
    const FirebaseCliResult result = co_await std::move(deploying);
    co_return _fromCli(result, QStringLiteral("Login configured"), loginConfiguredDetail);
}

FirebaseDeployActionResult FirebaseDeployActionsHelper::_fromCli(const FirebaseCliResult &result, const QString &title,
                                                                 const QString &successDetail)
{
    // Only the exit code decides. The caller's title and detail are used for code 0 alone; with
    // code 1 the title is "Deploy failed" and the detail is drawn from the tool's combined output.
    if (result.exitCode != 0)
        return FirebaseDeployActionResult{false, QStringLiteral("Deploy failed"),
                                          FirebaseCliHelper::friendlyCliError(result.combinedOutput())};
    return FirebaseDeployActionResult{true, title, successDetail};
}

} // namespace orvane
