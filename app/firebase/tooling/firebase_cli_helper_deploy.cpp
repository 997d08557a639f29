/*
 * Deploys one part of a Firebase project at a time through the CLI. Both public calls hand a
 * progress title, a deploy target and an optional lowest CLI version to one shared coroutine,
 * which returns the CLI's result unchanged, so failures are left to the caller.
 */
#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/app_container.h"
#include "app/ui/task_progress.h"

namespace orvane {

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::_deployOnly(QString title, QString target, QString projectId,
                                                              QString folder,
                                                              std::optional<Version> minimumToolsVersion)
{
    if (appContainer().hasPort<TaskProgress>())
        appContainer().port<TaskProgress>().updateMessage(title);
    RunOptions options;
    // The CLI looks for firebase.json from its working directory, so this must be the folder of
    // the project being deployed.
    options.workingDirectory = folder;
    options.reportProgress = true;
    options.minimumToolsVersion = minimumToolsVersion;
    // Naming the project explicitly overrides whichever one is active for the folder.
    QCoro::Task<FirebaseCliResult> deploying = runFirebase(
        {QStringLiteral("deploy"), QStringLiteral("--only"), target, QStringLiteral("--project"), projectId}, options);
    const FirebaseCliResult result = co_await std::move(deploying);
    co_return result;
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::deployAuthProviders(QString projectId, QString projectFolder)
{
    // The auth target needs a recent CLI; an older one finds no matching target, which
    // friendlyCliError reports as a CLI that is too old.
    QCoro::Task<FirebaseCliResult> deploying = _deployOnly(QStringLiteral("Enabling sign-in providers…"),
                                                           QStringLiteral("auth"), projectId, projectFolder,
                                                           Version{15, 6, 0});
    const FirebaseCliResult result = co_await std::move(deploying);
    co_return result;
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::deployRemoteConfig(QString projectId, QString projectRoot)
{
    // No lowest version is asked for here.
    QCoro::Task<FirebaseCliResult> deploying = _deployOnly(QStringLiteral("Seeding Remote Config…"),
                                                           QStringLiteral("remoteconfig"), projectId, projectRoot,
                                                           std::nullopt);
    const FirebaseCliResult result = co_await std::move(deploying);
    co_return result;
}

} // namespace orvane
