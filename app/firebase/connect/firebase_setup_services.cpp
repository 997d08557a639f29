/*
 * Forwards setup requests to static helpers for the Firebase tools, the console, project linking
 * and the login vault. The methods keep no state between calls, so the caller holds the login
 * session and decides the order of steps. Most are coroutines that start a helper task, await it
 * and pass its value back. Nothing is caught here, so an exception from an awaited helper reaches
 * whoever awaits the method.
 */
#include "app/firebase/connect/firebase_setup_services.h"

#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/firebase/tooling/firebase_console_launcher_helper.h"
#include "app/firebase/tooling/firebase_login_session.h"
#include "app/platform/app_constant.h"
#include "app/platform/url_launcher.h"

namespace orvane {

// Trimming makes a client id of spaces alone count as not configured, the same as an empty one.
bool FirebaseSetupCliServices::loginConfigured() { return !AppConstant::firebaseCliOAuthClientId().trimmed().isEmpty(); }

QCoro::Task<bool> FirebaseSetupCliServices::hasStoredFirebaseCredentials()
{
    // Keeping the task in a local ties it to this coroutine's frame, so it lives across the
    // suspension. The other coroutines here follow the same pattern.
    QCoro::Task<bool> asking = FirebaseCliHelper::hasStoredFirebaseCredentials();
    const bool stored = co_await std::move(asking);
    co_return stored;
}

QCoro::Task<FirebaseCliAuthState> FirebaseSetupCliServices::authState()
{
    QCoro::Task<FirebaseCliAuthState> asking = FirebaseCliHelper::authState();
    const FirebaseCliAuthState state = co_await std::move(asking);
    co_return state;
}

// A plain call, not a coroutine: it returns as soon as the helper does and leaves nothing to
// await.
void FirebaseSetupCliServices::cancelActiveLogin() { FirebaseCliHelper::cancelActiveLogin(); }

QCoro::Task<std::shared_ptr<FirebaseLoginSession>> FirebaseSetupCliServices::beginLogin(bool reauth)
{
    QCoro::Task<std::shared_ptr<FirebaseLoginSession>> starting = FirebaseCliHelper::beginLogin(reauth);
    // The session is handed to the caller and not stored here. The caller must keep it, because
    // completeLogin takes it back as an argument.
    std::shared_ptr<FirebaseLoginSession> session = co_await std::move(starting);
    co_return session;
}

QCoro::Task<bool> FirebaseSetupCliServices::completeLogin(QString code, std::shared_ptr<FirebaseLoginSession> session)
{
    // Both parameters are moved into the helper, so neither may be read after this line.
    QCoro::Task<bool> completing = FirebaseCliHelper::completeLogin(std::move(code), std::move(session));
    const bool done = co_await std::move(completing);
    co_return done;
}

QCoro::Task<bool> FirebaseSetupCliServices::prepareLoginTooling(std::function<void(const QString &)> progress)
{
    // The callback is moved on as it came, even when empty; this method never calls it.
    QCoro::Task<bool> preparing = FirebaseCliHelper::prepareLoginTooling(std::move(progress));
    const bool ready = co_await std::move(preparing);
    co_return ready;
}

QCoro::Task<bool> FirebaseSetupCliServices::isToolingReady()
{
    QCoro::Task<bool> asking = FirebaseCliHelper::isToolingReady();
    const bool ready = co_await std::move(asking);
    co_return ready;
}

QCoro::Task<bool> FirebaseSetupCliServices::ensureFirebaseCliAvailable()
{
    QCoro::Task<bool> ensuring = FirebaseCliHelper::ensureFirebaseCliAvailable();
    // A false result comes back as an ordinary value, while an exception leaves through this
    // await, so a caller has two kinds of failure to handle.
    const bool ready = co_await std::move(ensuring);
    co_return ready;
}

QCoro::Task<bool> FirebaseSetupCliServices::ensureGcloudAvailable()
{
    QCoro::Task<bool> ensuring = FirebaseCliHelper::ensureGcloudAvailable();
    const bool ready = co_await std::move(ensuring);
    co_return ready;
}

QCoro::Task<QList<FirebaseProjectSummary>> FirebaseSetupCliServices::listProjects()
{
    QCoro::Task<QList<FirebaseProjectSummary>> listing = FirebaseCliHelper::listProjects();
    // Being const, the list is copied by co_return rather than moved. QList is implicitly shared,
    // so that costs a reference count and not a copy of the elements.
    const QList<FirebaseProjectSummary> projects = co_await std::move(listing);
    co_return projects;
}

QCoro::Task<bool> FirebaseSetupCliServices::openConsole()
{
    QCoro::Task<bool> opening = FirebaseConsoleLauncherHelper::openConsole();
    const bool opened = co_await std::move(opening);
    co_return opened;
}

bool FirebaseSetupCliServices::openInBrowser(const QUrl &address) { return UrlLauncher::launchExternal(address); }

QCoro::Task<std::optional<FirebaseLinkedProjectInfo>>
FirebaseSetupCliServices::resolveLinkedFirebaseProject(QString projectRoot, QString projectId)
{
    // A blank root becomes nullopt, so the helper can tell no folder from a real path. Trimming
    // serves the test only: "  " gives nullopt, while " /work/app" is passed on with its leading
    // space.
    const std::optional<QString> root = projectRoot.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(projectRoot);
    QCoro::Task<std::optional<FirebaseLinkedProjectInfo>> resolving =
        FirebaseProjectSetupHelper::resolveLinkedFirebaseProject(root, std::move(projectId));
    const std::optional<FirebaseLinkedProjectInfo> linked = co_await std::move(resolving);
    co_return linked;
}

QCoro::Task<bool> FirebaseSetupCliServices::willReconnectOnly(bool createNew, QString firebaseProjectId,
                                                              QString projectId)
{
    // The Firebase project id comes before the app's own project id. Both are QString, so the
    // compiler would not notice a swap.
    QCoro::Task<bool> asking =
        FirebaseProjectSetupHelper::willReconnectOnly(createNew, std::move(firebaseProjectId), std::move(projectId));
    const bool reconnect = co_await std::move(asking);
    co_return reconnect;
}

QCoro::Task<void> FirebaseSetupCliServices::connectProject(bool createNew, QString displayName,
                                                           QString firebaseProjectId, QString projectId,
                                                           FirebaseProjectSetupHelper::Progress onProgress,
                                                           QString packageName, QString projectRoot)
{
    // Here projectRoot goes on as received, without the blank-to-nullopt step used when resolving
    // a linked project.
    QCoro::Task<FirebaseProjectSetupResult> connecting = FirebaseProjectSetupHelper::connectProject(
        createNew, std::move(displayName), std::move(firebaseProjectId), std::move(projectId), std::move(onProgress),
        std::move(packageName), std::move(projectRoot));
    // The setup result is dropped because this method returns no value. The caller sees either a
    // normal finish or the exception rethrown by the await.
    co_await std::move(connecting);
}

QCoro::Task<void> FirebaseSetupCliServices::persistLoginToVault()
{
    // completeLogin in this class does not call this method, so saving the login is a separate
    // step that the caller places.
    QCoro::Task<void> persisting = FirebaseIntegrationAdapter::persistLoginToVault();
    co_await std::move(persisting);
}

} // namespace orvane
