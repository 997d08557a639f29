/*
 * Connects an app project to a Firebase project and records the link in Firestore. A run first
 * loads the stored link: if that already names the requested project, only the directory pin, the
 * record and the region sync are redone. Otherwise it goes through sign-in, project creation or
 * lookup, FlutterFire linking, auth and Remote Config, skipping setup steps that local files or
 * the record show as done. The record is written near the end, so a run that throws earlier leaves
 * the stored link as it was. Progress goes out through a callback, while a gate marks the app
 * project as busy.
 */
#include "app/firebase/connect/firebase_project_setup_helper.h"

#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/firebase/connect/firebase_local_setup_status_helper.h"
#include "app/firebase/connect/firebase_project_setup_exception.h"
#include "app/firebase/connect/firebase_project_setup_progress_gate.h"
#include "app/firebase/connect/firebase_services_provision_helper.h"
#include "app/firebase/connect/flutter_firebase_deferred_helper.h"
#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/platform/app_constant.h"
#include "app/remote/crud_firestore.h"
#include "app/toolchain/toolchain_ide_port.h"

#include <QRegularExpression>

#include <exception>

namespace orvane {
namespace {

// Holds the project in the progress gate for as long as the run's frame
// lives: a finished, failed or dropped run lets go alike.
class FirebaseSetupGateHold {
public:
    explicit FirebaseSetupGateHold(QString projectId) : m_projectId(std::move(projectId))
    {
        // Uses the member because the parameter has been moved from by now; end must later remove
        // the same key that is inserted here.
        FirebaseProjectSetupProgressGate::begin(m_projectId);
    }
    ~FirebaseSetupGateHold() { FirebaseProjectSetupProgressGate::end(m_projectId); }
    // A copy would run its own destructor and call end a second time, clearing the project from
    // the gate while the run still goes on.
    FirebaseSetupGateHold(const FirebaseSetupGateHold &) = delete;
    FirebaseSetupGateHold &operator=(const FirebaseSetupGateHold &) = delete;

private:
    QString m_projectId;
};

QString firebaseSetupErrorText(const std::exception &error) { return QString::fromUtf8(error.what()); }

// Turns a std::exception from the sync into a log line, so neither connect path fails over it. The
// error text is appended directly to failureLine, which therefore brings its own separator. The
// strings are taken by value because the coroutine can resume after the caller's temporaries are
// gone.
QCoro::Task<void> syncRegionsBestEffort(QString projectRoot, QString failureLine)
{
    try {
        QCoro::Task<int> syncing = FlutterFirebaseDeferredHelper::syncToLocalLink(projectRoot);
        (void)co_await std::move(syncing);
    } catch (const std::exception &error) {
        log(failureLine + firebaseSetupErrorText(error));
    }
}

// The short path for a project that is already linked: it neither checks the CLI sign-in nor
// creates or deploys anything. Only a failed save ends it with the setup error; pin and region
// failures of type std::exception are logged and passed over.
QCoro::Task<FirebaseProjectSetupResult> reconnectProjectBody(FirebaseConfigModel config, QString displayName,
                                                             QString firebaseProjectId, QString projectId,
                                                             FirebaseProjectSetupHelper::Progress report,
                                                             QString projectRoot)
{
    report(QStringLiteral("Refreshing Firebase connection…"), 0.12);
    try {
        // Both pin steps share one try block, so if the directory pin throws, syncFirebaserc is
        // not run and the reconnect goes on to the save.
        FirebaseCliHelper::pinActiveProjectForDirectory(firebaseProjectId, projectRoot);
        QCoro::Task<void> pinning = FirebaseWorkspaceTextHelper::syncFirebaserc(firebaseProjectId, projectRoot);
        co_await std::move(pinning);
    } catch (const std::exception &error) {
        log(QStringLiteral("FirebaseProjectSetupHelper: pin on reconnect failed — ") + firebaseSetupErrorText(error));
    }
    // The first non-blank name wins: the one typed now, the one stored with the link, then the
    // project id. With a blank input, a blank stored name and id "demo-a", the link is saved as
    // "demo-a".
    QString name = displayName.trimmed();
    if (name.isEmpty())
        name = config.firebaseProjectName.trimmed();
    if (name.isEmpty())
        name = firebaseProjectId;
    report(QStringLiteral("Saving connection…"), 0.72);
    // The stored remoteConfigSeeded flag is passed through unchanged, since this path does not
    // look at Remote Config and has no ground to set or clear it.
    QCoro::Task<void> saving =
        FirebaseProjectSetupHelper::_saveFirebaseConfig(firebaseProjectId, name, projectId, config.remoteConfigSeeded);
    co_await std::move(saving);
    QCoro::Task<void> regions = syncRegionsBestEffort(
        projectRoot, QStringLiteral("FirebaseProjectSetupHelper: Firebase bootstrap uncomment on reconnect failed — "));
    co_await std::move(regions);
    report(QStringLiteral("Firebase connected"), 1.0);
    co_return FirebaseProjectSetupResult{};
}

// The full setup, as a sequence in which later steps need the results of earlier ones. A throw at
// any point leaves finished steps in place, and the next run finds those that the local status
// reports as done. Fractions passed to report rise from 0.05 to 1.0.
QCoro::Task<FirebaseProjectSetupResult> connectProjectBody(bool createNew, QString displayName,
                                                           QString firebaseProjectId, QString projectId,
                                                           FirebaseProjectSetupHelper::Progress report,
                                                           QString packageName, QString projectRoot)
{
    using Helper = FirebaseProjectSetupHelper;
    report(QStringLiteral("Starting Firebase setup…"), 0.05);
    QString firebaseId = firebaseProjectId.trimmed();
    QCoro::Task<std::optional<FirebaseConfigModel>> loading = Helper::loadConfig(projectId);
    const std::optional<FirebaseConfigModel> config = co_await std::move(loading);
    // Decided before the sign-in check, so refreshing an existing link does not depend on the CLI
    // being signed in.
    if (Helper::isReconnectToLinkedProject(createNew, config, firebaseId)) {
        QCoro::Task<FirebaseProjectSetupResult> reconnecting =
            reconnectProjectBody(*config, displayName, firebaseId, projectId, report, projectRoot);
        const FirebaseProjectSetupResult result = co_await std::move(reconnecting);
        co_return result;
    }

    QCoro::Task<bool> asking = FirebaseCliHelper::isLoggedIn();
    bool signedIn = co_await std::move(asking);
    if (!signedIn) {
        // A sign-in that is just completing gets one short grace.
        co_await Clock::delay(Helper::kSignInGraceMs);
        QCoro::Task<bool> again = FirebaseCliHelper::isLoggedIn();
        signedIn = co_await std::move(again);
    }
    if (!signedIn)
        throw FirebaseProjectSetupException(Helper::signInFirstMessage);

    // Both are worked out before the create branch, so if either one throws, no Firebase project
    // has been created yet.
    const QPair<QString, QString> nativeIds = Helper::resolveNativeAppIds(packageName, projectRoot);
    const QStringList platforms = Helper::detectFlutterPlatforms(projectRoot);

    if (createNew) {
        report(QStringLiteral("Creating Firebase project…"), 0.12);
        QCoro::Task<QString> creating = Helper::_createFirebaseProject(displayName, firebaseId, projectId);
        // The id that comes back can differ from the requested one when that was taken, so
        // everything below must use this variable and not firebaseProjectId.
        firebaseId = co_await std::move(creating);
        report(QStringLiteral("Waiting for project provisioning…"), 0.28);
        std::optional<QString> waitFailure;
        try {
            QCoro::Task<void> waiting = FirebaseCliHelper::waitForProject(firebaseId);
            co_await std::move(waiting);
        } catch (const OrvaneError &error) {
            // Only errors of kind State are turned into a setup exception carrying their message;
            // other kinds leave the function unchanged.
            if (error.kind() != OrvaneError::Kind::State)
                throw;
            waitFailure = error.message();
        }
        if (waitFailure)
            throw FirebaseProjectSetupException(*waitFailure);
    } else {
        report(QStringLiteral("Verifying Firebase project…"), 0.15);
        QCoro::Task<bool> checking = FirebaseCliHelper::projectExists(firebaseId);
        const bool exists = co_await std::move(checking);
        if (!exists)
            throw FirebaseProjectSetupException(QStringLiteral("Firebase project \"") + firebaseId
                                                + QStringLiteral("\" was not found on your account."));
    }

    const FirebaseLocalSetupStatus status = FirebaseLocalSetupStatusHelper::inspect(projectRoot);
    // Local configuration counts only if it belongs to the project being connected. A root set up
    // for "demo-a" is linked again when the request is for "demo-b".
    const bool flutterfireDone = status.projectId && status.projectId->trimmed() == firebaseId;
    const bool authDone = status.authConfigured;
    // Either source is enough here. If both say no, the project itself is asked further down,
    // which saves a remote call in the common repeat run.
    bool remoteConfigDone = (config && config->remoteConfigSeeded) || status.remoteConfigConfigured;

    if (flutterfireDone) {
        report(QStringLiteral("FlutterFire already configured…"), 0.42);
    } else {
        report(QStringLiteral("Linking FlutterFire…"), 0.42);
        QCoro::Task<FirebaseCliResult> linking =
            Helper::_configureFlutterfire(nativeIds.first, createNew, firebaseId, nativeIds.second, platforms,
                                          {displayName, packageName}, projectRoot);
        const FirebaseCliResult linked = co_await std::move(linking);
        if (linked.exitCode != 0) {
            const QString output = linked.combinedOutput();
            // A project just created may not be visible to the linking command yet, so this case
            // asks for another try instead of showing the CLI error. On that retry with the same
            // id, creation reports it as taken, the existence check finds it, and the run carries
            // on with it.
            if (createNew && FirebaseCliHelper::isFirebaseProjectNotFoundError(output))
                throw FirebaseProjectSetupException(QStringLiteral(
                    "The Firebase project was created but linking is still catching up. Wait a moment and tap Connect again."));
            throw FirebaseProjectSetupException(FirebaseCliHelper::friendlyCliError(output));
        }
    }

    // Runs whether FlutterFire was linked just now or earlier, and its logged failures do not stop
    // the setup.
    QCoro::Task<void> regions = syncRegionsBestEffort(
        projectRoot, QStringLiteral("FirebaseProjectSetupHelper: Firebase bootstrap uncomment failed — "));
    co_await std::move(regions);

    if (authDone) {
        report(QStringLiteral("Sign-in providers already initialized…"), 0.52);
    } else {
        report(QStringLiteral("Enabling sign-in providers…"), 0.52);
        QCoro::Task<std::optional<QString>> account = FirebaseCliHelper::loggedInAccountEmail();
        const std::optional<QString> email = co_await std::move(account);
        // The email goes into both the auth configuration and the deploy call, so a missing or
        // blank one stops the run before firebase.json is touched for auth.
        if (!email || email->trimmed().isEmpty())
            throw FirebaseProjectSetupException(
                QStringLiteral("Could not read your Firebase account email. Sign in again from the setup dialog."));
        const bool web = platforms.contains(QStringLiteral("web"));
        // Must finish before the deploy, which takes its auth settings from firebase.json.
        QCoro::Task<void> writing = Helper::_ensureFirebaseJsonAuth(displayName, firebaseId, web, projectRoot, *email);
        co_await std::move(writing);
        QCoro::Task<FirebaseCliResult> deploying =
            Helper::_deployAuthProviders(displayName, firebaseId, web, projectRoot, *email);
        const FirebaseCliResult deployed = co_await std::move(deploying);
        // A non-zero exit is not final by itself: errors the CLI helper classes as recoverable let
        // the setup continue to the local login step.
        if (deployed.exitCode != 0 && !FirebaseCliHelper::isRecoverableAuthDeployError(deployed.combinedOutput()))
            throw FirebaseProjectSetupException(FirebaseCliHelper::friendlyCliError(deployed.combinedOutput()));
    }

    report(QStringLiteral("Finishing login on this device…"), 0.56);
    // Outside the authDone branch on purpose of order: it runs in every full setup that gets this
    // far, also when the providers were initialized before.
    QCoro::Task<void> applying = Helper::applyLoginProvidersAndLocalConfig(nativeIds, displayName, firebaseId,
                                                                           packageName, platforms, projectRoot);
    co_await std::move(applying);

    // Asks the live project before deploying, so that parameters already there are not replaced by
    // the starter template.
    if (!remoteConfigDone) {
        QCoro::Task<bool> asking = FirebaseCliHelper::remoteConfigHasParameters(firebaseId);
        remoteConfigDone = co_await std::move(asking);
    }
    if (remoteConfigDone) {
        report(QStringLiteral("Remote Config already initialized…"), 0.62);
    } else {
        report(QStringLiteral("Preparing Remote Config…"), 0.62);
        // The order matters: the template is written, firebase.json is pointed at it, and only
        // then can the deploy pick it up.
        QCoro::Task<void> templating = Helper::_writeRemoteConfigTemplate(Helper::_readPubspecVersion(projectRoot), projectRoot);
        co_await std::move(templating);
        QCoro::Task<void> pointing = Helper::_ensureFirebaseJsonRemoteConfig(projectRoot);
        co_await std::move(pointing);
        report(QStringLiteral("Deploying Remote Config…"), 0.78);
        QCoro::Task<FirebaseCliResult> deploying = FirebaseCliHelper::deployRemoteConfig(firebaseId, projectRoot);
        const FirebaseCliResult deployed = co_await std::move(deploying);
        if (deployed.exitCode != 0)
            throw FirebaseProjectSetupException(FirebaseCliHelper::friendlyCliError(deployed.combinedOutput()));
    }

    report(QStringLiteral("Saving connection prefs…"), 0.86);
    // Written only when the file is absent, so a repeated setup keeps the preferences already
    // stored in the project.
    if (!FirebaseWorkspaceTextHelper::pathExistsSync(projectRoot, FirebaseServicesProvisionHelper::prefsPath)) {
        // Rules stay closed until sign-in exists: a new app's data is not
        // left open to anyone in the meantime.
        FirebaseServicesPrefs prefs;
        prefs.advancedRegions = false;
        prefs.openSecurityRulesUntilAuth = false;
        QCoro::Task<void> writing = FirebaseServicesProvisionHelper::writePrefs(prefs, projectRoot);
        co_await std::move(writing);
    }

    report(QStringLiteral("Saving connection…"), 0.92);
    // Passing true is justified here because Remote Config was either found initialized or
    // deployed without error above. A failed save throws, so the final 1.0 report is reached only
    // with a stored link.
    QCoro::Task<void> saving = Helper::_saveFirebaseConfig(firebaseId, displayName, projectId, true);
    co_await std::move(saving);
    report(QStringLiteral("Firebase connected"), 1.0);
    co_return FirebaseProjectSetupResult{};
}

} // namespace

QCoro::Task<FirebaseProjectSetupResult> FirebaseProjectSetupHelper::connectProject(bool createNew, QString displayName,
                                                                                   QString firebaseProjectId,
                                                                                   QString projectId,
                                                                                   Progress onProgress,
                                                                                   QString packageName,
                                                                                   QString projectRoot)
{
    // Declared first, so it is destroyed last among the locals and the project stays marked until
    // the result or exception leaves this frame.
    const FirebaseSetupGateHold hold(projectId);
    // Wraps the callback so that the steps can report without testing for an empty one. It holds
    // its own copy, which stays valid across suspensions.
    const Progress report = [onProgress](const QString &message, double fraction) {
        if (onProgress)
            onProgress(message, fraction);
    };
    QCoro::Task<FirebaseProjectSetupResult> running = connectProjectBody(
        createNew, displayName, firebaseProjectId, projectId, report, packageName, projectRoot);
    const FirebaseProjectSetupResult result = co_await std::move(running);
    co_return result;
}

bool FirebaseProjectSetupHelper::isReconnectToLinkedProject(bool createNew,
                                                            const std::optional<FirebaseConfigModel> &config,
                                                            const QString &firebaseProjectId)
{
    // The dereference below relies on isConfigConnected returning false for an empty optional.
    // Creating a new project is never a reconnect, even if the ids match.
    if (createNew || !isConfigConnected(config))
        return false;
    return config->firebaseProjectId.trimmed() == firebaseProjectId.trimmed();
}

// Answers ahead of time which path connectProject would take, using the same test. The record is
// read again by the real run, so a change in between can alter the outcome.
QCoro::Task<bool> FirebaseProjectSetupHelper::willReconnectOnly(bool createNew, QString firebaseProjectId,
                                                                QString projectId)
{
    QCoro::Task<std::optional<FirebaseConfigModel>> loading = loadConfig(projectId);
    const std::optional<FirebaseConfigModel> config = co_await std::move(loading);
    co_return isReconnectToLinkedProject(createNew, config, firebaseProjectId);
}

// Builds "orvane-", the cleaned name, a dash, six seed characters and four digits. Equal arguments
// give equal ids; "My App!" becomes "my-app" before it is put in.
QString FirebaseProjectSetupHelper::deriveFirebaseProjectId(const QString &displayName, const QString &seed)
{
    static const QRegularExpression outsideName(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression dashes(QStringLiteral("-+"));
    QString name = displayName.toLower().replace(outsideName, QStringLiteral("-")).replace(dashes, QStringLiteral("-"));
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    // Reached when the name has no ASCII letter or digit, for example one written wholly in
    // another script.
    if (name.isEmpty())
        name = QStringLiteral("app");
    QString suffix;
    for (const QChar c : seed) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            suffix.append(c);
    }
    // Seed "Ab3-0" keeps "b30", as capitals and dashes are dropped, and is padded to "b30000".
    // Longer seeds are cut to their first six kept characters.
    suffix = suffix.leftJustified(6, QLatin1Char('0')).left(6);
    // FNV-1a over the seed's UTF-16 units seeds a fixed xorshift step, so a
    // seed gives the same number in every process and build.
    quint32 hash = 2166136261u;
    for (const QChar c : seed) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    // Xorshift maps zero to zero, so a zero hash is replaced to keep the steps below from doing
    // nothing.
    quint32 state = hash == 0 ? 1u : hash;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The remainder lies in 0 to 8999, so the number lies in 1000 to 9999 and has exactly four
    // digits.
    const int number = 1000 + int(state % 9000u);
    QString candidate = QStringLiteral("orvane-") + name + QLatin1Char('-') + suffix + QString::number(number);
    candidate.replace(dashes, QStringLiteral("-"));
    if (candidate.isEmpty() || candidate.at(0) < QLatin1Char('a') || candidate.at(0) > QLatin1Char('z'))
        candidate.prepend(QLatin1Char('m'));
    // The fixed parts take 18 characters, so a name of up to 12 fits whole. Longer names push
    // characters off the end: with 22, the cut falls just after the dash following the name, and
    // chopping that dash leaves 29.
    if (candidate.size() > 30) {
        candidate.truncate(30);
        if (candidate.endsWith(QLatin1Char('-')))
            candidate.chop(1);
    }
    return candidate.size() >= 6 ? candidate : QStringLiteral("orvane") + suffix;
}

// Tries the requested id first and a derived one after each collision, up to kCreateAttempts
// calls. It returns the id that was really obtained; errors other than a taken id end the loop at
// once.
QCoro::Task<QString> FirebaseProjectSetupHelper::_createFirebaseProject(QString displayName, QString firebaseProjectId,
                                                                        QString projectId)
{
    QString id = firebaseProjectId;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        QCoro::Task<FirebaseCliResult> creating = FirebaseCliHelper::createFirebaseProject(displayName, id);
        const FirebaseCliResult created = co_await std::move(creating);
        if (created.exitCode == 0)
            co_return id;
        const QString output = created.combinedOutput();
        const QString lower = output.toLower();
        const bool taken = lower.contains(QLatin1String("already exists")) || lower.contains(QLatin1String("already in use"))
                           || lower.contains(QLatin1String("project id is already taken"))
                           || lower.contains(QLatin1String("already_exists"));
        if (!taken) {
            if (FirebaseCliHelper::isLoginRequiredError(output))
                throw FirebaseProjectSetupException(signInFirstMessage);
            throw FirebaseProjectSetupException(FirebaseCliHelper::friendlyCliError(output));
        }
        // A taken id may belong to this account, for instance from an earlier run that stopped
        // after creation. In that case it is adopted instead of replaced.
        QCoro::Task<bool> checking = FirebaseCliHelper::projectExists(id);
        const bool ours = co_await std::move(checking);
        if (ours)
            co_return id;
        // The attempt number changes the seed and with it the hash. For app project "abc123",
        // attempt 0 uses "abc123-0": the six-character part stays "abc123" while the number is
        // drawn anew.
        id = deriveFirebaseProjectId(displayName, projectId + QLatin1Char('-') + QString::number(attempt));
    }
    throw FirebaseProjectSetupException(QStringLiteral("Could not create a unique Firebase project ID. Try again."));
}

// Stores the connected link under the fixed document id "config" and throws if the write gives no
// result. Both connect paths end their work through it.
QCoro::Task<void> FirebaseProjectSetupHelper::_saveFirebaseConfig(QString firebaseProjectId, QString displayName,
                                                                  QString projectId, bool remoteConfigSeeded)
{
    QCoro::Task<std::optional<FirebaseConfigModel>> loading = loadConfig(projectId);
    const std::optional<FirebaseConfigModel> current = co_await std::move(loading);
    // The record below is built from scratch, so app ids already stored have to be carried over
    // here or they would be missing from it.
    QVariantMap appIds = current ? current->appIds : QVariantMap();
    // Without a signed-in user or an active identity, an identityId carried over from the stored
    // record stays as it is.
    if (const std::optional<QString> uid = FirebaseIntegrationAdapter::currentOrvaneUid()) {
        QCoro::Task<std::optional<QString>> asking = IntegrationIdentityVaultHelper::activeIdentityId(*uid);
        const std::optional<QString> identityId = co_await std::move(asking);
        if (identityId && !identityId->isEmpty())
            appIds.insert(QStringLiteral("identityId"), *identityId);
    }
    FirebaseConfigModel record;
    record.uid = QStringLiteral("config");
    record.projectId = projectId;
    record.firebaseProjectId = firebaseProjectId;
    record.firebaseProjectName = displayName;
    record.isConnected = true;
    record.remoteConfigSeeded = remoteConfigSeeded;
    record.appIds = appIds;
    record.updatedAt = Clock::instance().now().toLocalTime();
    QCoro::Task<std::optional<QString>> writing = CRUDFirestore::instance().setDocument(
        AppConstant::projectSubcollectionPath(projectId, AppConstant::firebaseConfigSubcollection), record.toMap(),
        QStringLiteral("config"));
    const std::optional<QString> written = co_await std::move(writing);
    // A link that was not saved must not end as "Firebase connected".
    if (!written)
        throw FirebaseProjectSetupException(saveFailedMessage);
    // Runs detached, so the connect neither waits for the local file nor fails over it. The record
    // is passed by value and does not depend on this frame.
    spawn(_syncBindingCacheAfterSave(record, projectId), QStringLiteral("FirebaseProjectSetupHelper._syncBindingCacheAfterSave"));
}

QCoro::Task<void> FirebaseProjectSetupHelper::_syncBindingCacheAfterSave(FirebaseConfigModel config, QString projectId)
{
    Q_UNUSED(projectId);
    // The file only mirrors the document: whatever goes wrong here leaves
    // the saved link as it is.
    try {
        if (!appContainer().hasPort<ToolchainIdePort>())
            co_return;
        const std::optional<ToolchainOpenProject> open = appContainer().port<ToolchainIdePort>().openProject();
        // The open project can be another one by the time this runs, and its folder must not
        // receive this project's binding.
        if (!open || open->uid != config.projectId)
            co_return;
        const QString path = open->localDiskPath.trimmed();
        if (path.isEmpty())
            co_return;
        std::optional<QString> identityId;
        if (const std::optional<QString> uid = FirebaseIntegrationAdapter::currentOrvaneUid()) {
            QCoro::Task<std::optional<QString>> asking = IntegrationIdentityVaultHelper::activeIdentityId(*uid);
            identityId = co_await std::move(asking);
        }
        QCoro::Task<void> syncing = IntegrationBindingHelper::syncFirebaseBindingFromConfig(config, identityId, path);
        co_await std::move(syncing);
    } catch (...) {
    }
}

} // namespace orvane
