/*
 * Sets up sign-in for a project while a chat turn is streaming. A request goes through three
 * stages: find the linked Firebase project, pass a preflight gate, then run the deploy and write
 * short notes into the reply. The first two stages may open the connect dialog, and a refusal
 * there ends the request with no note. The link is cached in a binding plus a loaded flag, which
 * the lookup and the refresh both write. The services must be set before a request starts.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/composer/ai_live_sign_in_boot_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/errors.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/connect/firebase_deploy_action_exception.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/connect/firebase_services_provision_helper.h"

namespace orvane {
namespace {

const QString kFirebaseBridgeAuthAction = QStringLiteral("deployAuthProviders");

// No result counts as nothing to ask, so a preflight that returns nullopt lets the deploy go
// ahead. So does a user action other than the three tested here.
bool firebaseGateAsksForSignIn(const std::optional<FirebaseServicesProvisionResult> &result)
{
    if (!result)
        return false;
    const FirebaseServicesUserAction action = result->userAction;
    return action == FirebaseServicesUserAction::firebaseLogin || action == FirebaseServicesUserAction::firebaseReauth
           || action == FirebaseServicesUserAction::firebaseLinkProject;
}

} // namespace

void AiAssistantCursorStream::setFirebaseServices(std::shared_ptr<FirebaseLoginBridgeServices> services)
{
    m_firebase = std::move(services);
}

// Failures end here: whatever the bridge request throws is logged, so the awaiting turn carries
// on. A blank root or a login that is already configured returns before any dialog or deploy.
QCoro::Task<void> AiAssistantCursorStream::_ensureConfiguredLoginForLiveSignIn(TurnScope scope, QString projectRoot)
{
    try {
        if (projectRoot.trimmed().isEmpty() || AiLiveSignInBootHelper::loginAlreadyConfigured(projectRoot))
            co_return;
        OrvaneFirebaseServicesBridgeRequest request;
        request.projectRoot = projectRoot;
        request.action = kFirebaseBridgeAuthAction;
        QCoro::Task<void> run = _runFirebaseDeployBridgeRequest(scope, kFirebaseBridgeAuthAction, request, projectRoot);
        co_await std::move(run);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_ensureConfiguredLoginForLiveSignIn"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

QCoro::Task<void> AiAssistantCursorStream::_runFirebaseDeployBridgeRequest(TurnScope scope, QString action,
                                                                           OrvaneFirebaseServicesBridgeRequest request,
                                                                           QString projectRoot)
{
    // This copy keeps the services used for the deploy alive across the awaits below, even if
    // setFirebaseServices swaps them meanwhile. The helper coroutines read m_firebase itself.
    const std::shared_ptr<FirebaseLoginBridgeServices> services = m_firebase;
    // Taken before the first suspension and kept as a local, so it can be asked after an await
    // before any member is touched.
    const AiRunnerOwner owner = _owner();
    QCoro::Task<FirebaseBridgeProject> linking = _linkedFirebaseProjectForBridge(projectRoot);
    const FirebaseBridgeProject linked = co_await std::move(linking);
    if (owner.gone() || linked.blocked || !linked.firebaseProjectId)
        co_return;
    // Read once and used for both the gate and the deploy, so the settings that were checked are
    // the ones deployed.
    const FirebaseServicesPrefs prefs = FirebaseServicesProvisionHelper::readPrefs(projectRoot);
    QCoro::Task<bool> gate = _awaitFirebaseAuthGate(*linked.firebaseProjectId, prefs, projectRoot,
                                                    request.requestedServices);
    const bool blocked = co_await std::move(gate);
    if (owner.gone() || blocked)
        co_return;
    const QString packageName = FirebaseProjectSetupHelper::readPackageName(QString(), projectRoot);
    QCoro::Task<std::optional<QString>> account = FirebaseCliHelper::loggedInAccountEmail();
    const std::optional<QString> email = co_await std::move(account);
    if (owner.gone())
        co_return;
    // Written only after the link and the gate have passed, so a blocked request leaves no trace
    // in the reply.
    _injectFirebaseBridgeChatNote(scope, QStringLiteral("Setting up sign-in\u2026"));

    FirebaseDeployActionRequest deploy;
    deploy.action = action;
    deploy.firebaseProjectId = *linked.firebaseProjectId;
    // The deploy still runs when details are missing: an empty package name becomes my_app, and an
    // absent account email is sent as an empty string.
    deploy.packageName = packageName.isEmpty() ? QStringLiteral("my_app") : packageName;
    deploy.prefs = prefs;
    deploy.projectRoot = projectRoot;
    deploy.accountEmail = email.value_or(QString());
    std::optional<FirebaseDeployActionResult> result;
    // Only the deploy's own exception type ends quietly here. Anything else passes up to the
    // caller, and _ensureConfiguredLoginForLiveSignIn logs it.
    try {
        QCoro::Task<FirebaseDeployActionResult> running = services->run(deploy);
        result = co_await std::move(running);
    } catch (const FirebaseDeployActionException &) {
        // The action said why it failed; the reply keeps only its first note.
        co_return;
    }
    if (owner.gone())
        co_return;
    // A title of " Login ready " gives "Done — Login ready." in the reply; a blank title gives no
    // closing note.
    if (result && !result->title.trimmed().isEmpty())
        _injectFirebaseBridgeChatNote(scope, QStringLiteral("Done \u2014 ") + result->title.trimmed()
                                                 + QLatin1Char('.'));
}

// An unblocked result always carries a project id. A lost owner, a declined dialog and a project
// that is still unlinked after the dialog all come back as blocked.
QCoro::Task<AiAssistantCursorStream::FirebaseBridgeProject>
AiAssistantCursorStream::_linkedFirebaseProjectForBridge(QString projectRoot)
{
    const AiRunnerOwner owner = _owner();
    QCoro::Task<std::optional<QString>> resolving = _resolveFirebaseBridgeProjectScope(projectRoot);
    const std::optional<QString> linked = co_await std::move(resolving);
    if (linked)
        co_return FirebaseBridgeProject{false, linked};
    // The lookup also returns nullopt when the owner went away during its read, so this has to be
    // tested before m_environment is used.
    if (owner.gone())
        co_return FirebaseBridgeProject{true, std::nullopt};
    const QString projectId = m_environment.openProjectId().value_or(QString());
    QCoro::Task<bool> dialog = m_firebase->awaitConnectDialog(projectId);
    const bool connected = co_await std::move(dialog);
    if (owner.gone() || !connected)
        co_return FirebaseBridgeProject{true, std::nullopt};
    QCoro::Task<void> refreshed = _refreshActiveFirebaseBinding(projectRoot);
    co_await std::move(refreshed);
    if (owner.gone())
        co_return FirebaseBridgeProject{true, std::nullopt};
    // Passing true drops the cached binding, so this answer comes from a new read after the
    // dialog.
    QCoro::Task<std::optional<QString>> again = _resolveFirebaseBridgeProjectScope(projectRoot, true);
    const std::optional<QString> relinked = co_await std::move(again);
    // Still not linked: "No linked Firebase project.", which ends the set-up quietly.
    if (!relinked)
        co_return FirebaseBridgeProject{true, std::nullopt};
    co_return FirebaseBridgeProject{false, relinked};
}

// The loaded flag tells "read, and nothing linked" from "not read yet": an empty binding with the
// flag set is not read again until a refresh. A binding whose resource id is blank counts as not
// linked.
QCoro::Task<std::optional<QString>> AiAssistantCursorStream::_resolveFirebaseBridgeProjectScope(QString projectRoot,
                                                                                               bool refreshBinding)
{
    if (refreshBinding) {
        _activeFirebaseBinding.reset();
        _activeFirebaseBindingLoaded = false;
    }
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (!_activeFirebaseBindingLoaded && projectId && !projectId->trimmed().isEmpty()) {
        const AiRunnerOwner owner = _owner();
        QCoro::Task<std::optional<IntegrationBindingModel>> reading =
            m_firebase->linkedFirebaseBinding(*projectId, projectRoot);
        const std::optional<IntegrationBindingModel> binding = co_await std::move(reading);
        if (owner.gone())
            co_return std::nullopt;
        _activeFirebaseBinding = binding;
        _activeFirebaseBindingLoaded = true;
    }
    const QString id = _activeFirebaseBinding ? _activeFirebaseBinding->resourceId.trimmed() : QString();
    if (id.isEmpty())
        co_return std::nullopt;
    co_return id;
}

// True means blocked, not passed. The user gets at most one dialog: if the second preflight still
// asks for sign-in, the request stops instead of asking again.
QCoro::Task<bool> AiAssistantCursorStream::_awaitFirebaseAuthGate(QString firebaseProjectId, FirebaseServicesPrefs prefs,
                                                                  QString projectRoot, QStringList services)
{
    const AiRunnerOwner owner = _owner();
    QCoro::Task<std::optional<FirebaseServicesProvisionResult>> checking =
        m_firebase->preflight(firebaseProjectId, prefs, services);
    const std::optional<FirebaseServicesProvisionResult> first = co_await std::move(checking);
    if (owner.gone())
        co_return true;
    if (!firebaseGateAsksForSignIn(first))
        co_return false;
    const QString projectId = m_environment.openProjectId().value_or(QString());
    QCoro::Task<bool> dialog = m_firebase->awaitConnectDialog(projectId);
    const bool connected = co_await std::move(dialog);
    if (owner.gone() || !connected)
        co_return true;
    QCoro::Task<void> refreshed = _refreshActiveFirebaseBinding(projectRoot);
    co_await std::move(refreshed);
    if (owner.gone())
        co_return true;
    QCoro::Task<std::optional<FirebaseServicesProvisionResult>> rechecking =
        m_firebase->preflight(firebaseProjectId, prefs, services);
    const std::optional<FirebaseServicesProvisionResult> second = co_await std::move(rechecking);
    co_return owner.gone() || firebaseGateAsksForSignIn(second);
}

// Integrations are refreshed before the binding is read, so the read follows the update. Without a
// signed-in user that refresh is skipped, but the binding is still read.
QCoro::Task<void> AiAssistantCursorStream::_refreshActiveFirebaseBinding(QString projectRoot)
{
    const AiRunnerOwner owner = _owner();
    const std::optional<QString> projectId = m_environment.openProjectId();
    const QString userId = m_environment.signedInUserId().trimmed();
    if (projectId && !projectId->trimmed().isEmpty() && !userId.isEmpty()) {
        QCoro::Task<void> refresh = m_firebase->refreshIntegrations(userId, *projectId);
        co_await std::move(refresh);
        if (owner.gone())
            co_return;
    }
    // With no open project the absence itself is cached: later lookups return nullopt without a
    // read until one asks for a refresh.
    if (!projectId || projectId->trimmed().isEmpty()) {
        _activeFirebaseBinding.reset();
        _activeFirebaseBindingLoaded = true;
        co_return;
    }
    QCoro::Task<std::optional<IntegrationBindingModel>> reading =
        m_firebase->linkedFirebaseBinding(*projectId, projectRoot);
    const std::optional<IntegrationBindingModel> binding = co_await std::move(reading);
    if (owner.gone())
        co_return;
    _activeFirebaseBinding = binding;
    _activeFirebaseBindingLoaded = true;
}

void AiAssistantCursorStream::_injectFirebaseBridgeChatNote(const TurnScope &scope, const QString &text)
{
    // The note belongs to the turn's own chat: with two chats streaming, the
    // one marked streaming may be the other.
    const std::shared_ptr<TurnSession> session = core()._turnOrNull(scope.chatId);
    // A deploy can outlast its reply. Once the turn has stopped streaming or the user has aborted
    // it, the note is dropped.
    if (scope.chatId.isEmpty() || !session || !session->record().isStreaming || core()._isUserAbortedTurn(scope.chatId))
        return;
    // Text already streamed is materialized before the note is appended, and the note itself by
    // the second call, so the order of these three calls matters.
    core()._runWithTurnSync(scope.chatId, [&](const TurnScope &bound) {
        core()._turn(bound).materializeWholeStreamingLegText();
        _appendStreamingLegChunk(bound, QStringLiteral("\n\n*") + text + QStringLiteral("*\n"));
        core()._turn(bound).materializeWholeStreamingLegText();
    });
    m_streamDisplay._refreshStreamDisplayCacheForChat(scope.chatId);
}

} // namespace orvane
