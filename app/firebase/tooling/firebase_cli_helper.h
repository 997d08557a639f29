#pragma once

#include "app/core/ordered_json.h"
#include "app/firebase/connect/firebase_config_model.h"
#include "app/firebase/tooling/firebase_cli_result.h"
#include "app/firebase/tooling/firebase_login_session.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

enum class FirebaseCliAuthState { authenticated, needsReauth, notLoggedIn };

// Named options of FirebaseCliHelper::runFirebase.
struct FirebaseRunOptions {
    // The whole run's limit.
    qint64 timeoutMs = 300000;
    QString workingDirectory;
    // Each non-blank chunk of standard output goes to the progress overlay.
    bool reportProgress = false;
    // Copy the signed-in user's Google credential into the CLI's file first.
    bool hydrateVault = true;
    // An installed CLI older than this (or unreadable) gives way to the
    // program's own copy.
    std::optional<std::array<int, 3>> minimumToolsVersion;
};

// Options of FirebaseCliHelper::_runCommand.
struct FirebaseCommandOptions {
    // Complete; default: the child environment.
    std::optional<QMap<QString, QString>> environment;
    bool reportProgress = false;
    QString workingDirectory;
};

// Everything the Firebase features start on the user's machine (the
// Firebase CLI, FlutterFire, Dart, the Google Cloud CLI) runs here, with the
// user's real home, the Flutter SDK on PATH and a time limit, and comes back
// as a FirebaseCliResult. The Firebase CLI is an installed `firebase`, else
// the program's own copy at the pinned version; nothing is ever downloaded
// and run on the fly.
class FirebaseCliHelper {
public:
    using Version = std::array<int, 3>;
    using Environment = QMap<QString, QString>;

    static constexpr qint64 kLoginListTimeoutMs = 15000;
    static constexpr qint64 kDefaultTimeoutMs = 300000;
    static constexpr qint64 kVersionProbeTimeoutMs = 15000;
    static constexpr qint64 kInstalledVersionTimeoutMs = 20000;
    static constexpr qint64 kInstallTimeoutMs = 180000;
    static constexpr qint64 kFlutterfireActivateTimeoutMs = 180000;
    static constexpr qint64 kFlutterfireTimeoutMs = 480000;
    static inline const QString defaultFirebaseToolsVersion = QStringLiteral("15.6.0");
    static inline const QString defaultFlutterfireCliVersion = QStringLiteral("1.3.1");
    static inline const QString toolsNotInstalledMessage = QStringLiteral(
        "Firebase tools are not installed. Open Connect Firebase to install them (needs the Debian packages nodejs "
        "and npm).");
    static inline const QString credentialsFolderMissingMessage =
        QStringLiteral("Could not locate Firebase credentials folder.");

    using RunOptions = FirebaseRunOptions;
    using CommandOptions = FirebaseCommandOptions;

    // ---- Runner ------------------------------------------------------------
    static QCoro::Task<FirebaseCliResult> runFirebase(QStringList arguments, RunOptions options = {});
    static QCoro::Task<FirebaseCliResult> runFlutterfire(QStringList arguments, QString workingDirectory);
    // Never fails. The limit bounds the exit and both streams; at it the
    // process group is killed.
    static QCoro::Task<FirebaseCliResult> _runCommand(QStringList arguments, QString executable, qint64 timeoutMs,
                                                      CommandOptions options = {});
    static Environment _environment();
    static QStringList _firebaseCliArgs(const QStringList &arguments);
    // The pinned version the program installs (setting "firebaseToolsVersion",
    // never below 15.6.0) and FlutterFire's ("flutterfireCliVersion").
    static QString pinnedFirebaseToolsVersion();
    static QString pinnedFlutterfireCliVersion();
    // The program's own copy, when installed.
    static std::optional<QString> _pinnedFirebaseExecutable();
    // An installed `firebase` (the user's, else the program's copy); none
    // when there is neither.
    static std::optional<QString> _resolveFirebaseExecutable();
    static std::optional<QString> _resolveNpmExecutable();
    static std::optional<QString> _resolveNodeExecutable();
    static QString _resolveFlutterfireExecutable();
    static QString _resolveDartExecutable();
    static bool _canRunDart();
    static QCoro::Task<bool> _ensureFlutterfireActivated();
    static std::optional<QString> _resolveGcloudExecutable();
    static std::optional<Version> parseFirebaseToolsVersion(const QString &text);
    static bool firebaseToolsVersionAtLeast(const Version &installed, const Version &minimum);
    // What to install when `program` is missing.
    static QString missingToolHint(const QString &program);

    // ---- Credential file -----------------------------------------------------
    // Home first, then the platform's configuration folder; blanks and
    // duplicates dropped.
    static QStringList firebaseToolsConfigPathCandidates(const QString &configFolder, const std::optional<QString> &home);
    static QStringList _firebaseToolsConfigFiles();
    // The first candidate with a refresh token, else the first object read.
    static std::optional<Json> readLegacyConfigstoreBlob();
    // Every candidate, 0600 in a 0700 folder, replaced atomically.
    static void writeConfigstoreBlob(const Json &object);
    static QCoro::Task<void> _materializeVaultCredentialsIfNeeded();
    static QCoro::Task<void> _writeFirebaseCredentials(QStringList scopes, Json tokens, Json user);
    static QCoro::Task<void> _persistConfigstoreToVault();
    static void pinActiveProjectForDirectory(const QString &projectId, const QString &folder);
    static Json configstoreWithPinnedActiveProject(const Json &object, const QString &projectId, const QString &folder);
    static Json configstoreWithoutAuth(const Json &object);
    static void clearStoredCredentials();
    // The signed-in user's id, trimmed; none when signed out.
    static std::optional<QString> _currentOrvaneUid();

    // ---- Tooling readiness ---------------------------------------------------
    static inline const QString requiredMinVersion = QStringLiteral("13.0.0");
    static QString _toolingMarkerFile();
    static std::optional<Json> _readToolingMarker();
    static void _writeToolingMarker(bool flutterfire, const std::optional<QString> &version);
    static QCoro::Task<std::optional<QString>> _probeCliVersion(QString executable,
                                                                std::optional<Environment> environment = std::nullopt);
    static QCoro::Task<bool> isFirebaseCliReady();
    static QCoro::Task<std::optional<QString>> installedVersion();
    // Installs the pinned copy with npm when no CLI is there.
    static QCoro::Task<bool> ensureFirebaseCliAvailable();
    static QCoro::Task<bool> isToolingReady();
    static QCoro::Task<bool> prepareLoginTooling(std::function<void(const QString &)> progress);
    static QCoro::Task<bool> ensureGcloudAvailable();
    static bool _isFlutterfireAvailable();

    // ---- Sign-in -------------------------------------------------------------
    static inline const QString cliUserAgent = QStringLiteral("FirebaseCLI/15.26.0");
    static inline const QString loginNotConfiguredMessage = QStringLiteral(
        "Firebase sign-in is not configured on this installation. Set firebaseCliOAuthClientId and "
        "firebaseCliOAuthClientSecret.");
    static constexpr qint64 kAttestTimeoutMs = 20000;
    static constexpr qint64 kTokenExchangeTimeoutMs = 30000;
    static constexpr qint64 kTokenRefreshTimeoutMs = 20000;
    // "email", "openid" and Google's cloudplatformprojects.readonly,
    // firebase and cloud-platform scopes, in that order.
    static QStringList loginScopes();
    // Cancels any running sign-in and starts a new one (loopback, else the
    // remote flow). Fails at once with loginNotConfiguredMessage when no
    // client id is set.
    static QCoro::Task<std::shared_ptr<FirebaseLoginSession>> beginLogin(bool reauth = false);
    static QCoro::Task<bool> completeLogin(QString code, std::shared_ptr<FirebaseLoginSession> session);
    static void cancelActiveLogin();
    static std::shared_ptr<FirebaseLoginSession> activeLogin();
    // The code exchange of both flows; never fails, answers whether
    // credentials were stored.
    static QCoro::Task<bool> completeRemoteLogin(QString code, QString codeVerifier = QString(),
                                                 std::optional<QString> redirectUri = std::nullopt);
    static Json _userFromIdToken(const QString &idToken);
    // "error_description", else "error", of a JSON object body.
    static std::optional<QString> _httpErrorDetail(const QByteArray &body);

    // ---- Sign-in state -------------------------------------------------------
    static QCoro::Task<FirebaseCliAuthState> authState();
    static QCoro::Task<bool> isLoggedIn();
    static QCoro::Task<bool> hasStoredFirebaseCredentials();
    static FirebaseCliAuthState authStateFromProjectsListResult(const FirebaseCliResult &result);
    // The account the Firebase tools are signed in with ("login:list"), or
    // none when they are missing, signed out, slow or say nothing readable.
    static QCoro::Task<std::optional<QString>> loggedInAccountEmail();
    static std::optional<QString> parseLoggedInAccountEmail(const QString &output);
    // The Google Cloud CLI's token first, else the credential file's.
    static QCoro::Task<std::optional<QString>> accessToken();
    // From the credential file, refreshed when it has less than a minute
    // left; none when there is no usable credential or the refresh fails.
    static QCoro::Task<std::optional<QString>> accessTokenFromFirebaseCredentials();
    static QCoro::Task<void> logout();
    static std::optional<Json> _readFirebaseCredentialTokens();
    static void _updateFirebaseAccessToken(const QString &token, const Json &expiresIn);

    // ---- Sign-in errors ------------------------------------------------------
    static bool isAuthRelatedError(const QString &text);
    static bool isLoginRequiredError(const QString &text);

    // ---- Google management calls ---------------------------------------------
    static constexpr qint64 kGoogleCallTimeoutMs = 45000;
    static constexpr qint64 kOperationWaitMs = 90000;
    static constexpr qint64 kOperationPollMs = 2000;
    static inline const QString googleTimeoutMessage = QStringLiteral("Timed out talking to Google Cloud.");
    static inline const QString createTimeoutMessage =
        QStringLiteral("Timed out waiting for Google Cloud to create the project.");
    // One JSON call with the user's token; never throws. The limit bounds
    // the wait for the headers and, afresh, the wait for the body.
    static QCoro::Task<FirebaseCliResult> _httpJson(QByteArray method, QString accessToken, QUrl url,
                                                    std::optional<Json> body = std::nullopt,
                                                    qint64 timeoutMs = kGoogleCallTimeoutMs);
    static std::optional<Json> _decodeJsonMap(const QString &text);
    static std::optional<QString> _googleApiErrorMessage(const QString &body);
    static std::optional<QString> googleOperationName(const QString &body);
    static bool googleOperationIsDone(const QString &body);
    static std::optional<QString> googleOperationErrorMessage(const QString &body);
    static QCoro::Task<FirebaseCliResult> _awaitGoogleJsonOperation(QString accessToken, QUrl operationUrl,
                                                                    QString timeoutMessage = createTimeoutMessage);

    // ---- Google Cloud project deletion --------------------------------------
    static constexpr qint64 kProjectDeleteTimeoutMs = 120000;
    static constexpr qint64 kGcloudDeleteTimeoutMs = 300000;
    static inline const QString missingProjectIdMessage = QStringLiteral("Missing Firebase project ID.");
    static inline const QString deleteSignInMessage = QStringLiteral("Sign in to Firebase in Orvane, then try again.");
    static inline const QString deleteTimeoutMessage =
        QStringLiteral("Timed out waiting for Google Cloud to delete the project.");
    // Exit code 0 when the project is gone or scheduled for deletion; the
    // Resource Manager first (liens removed when they block), then gcloud.
    // Never throws for remote failures.
    static QCoro::Task<FirebaseCliResult> deleteGoogleCloudProject(QString projectId);
    static bool isGoogleProjectAlreadyDeletedError(const QString &text);
    static bool isGoogleProjectDeleteBlockedByLien(const QString &text);
    static bool googleCloudProjectIsPendingDelete(const QString &body);
    static QStringList projectLienNamesFromListJson(const QString &body);

    // ---- Firebase projects -----------------------------------------------------
    static constexpr qint64 kProjectWaitMs = 90000;
    static constexpr qint64 kProjectWaitPollMs = 3000;
    static constexpr qint64 kCreateViaCliTimeoutMs = 180000;
    static constexpr qint64 kCreateProjectPostTimeoutMs = 90000;
    static constexpr qint64 kAddFirebaseDeadlineMs = 28000;
    static constexpr qint64 kReadinessWaitMs = 45000;
    static inline const QString invalidProjectIdMessage =
        QStringLiteral("Firebase project IDs use 6 to 30 lower-case letters, digits and hyphens.");
    // The account's projects sorted by display name; empty on any failure.
    static QCoro::Task<QList<FirebaseProjectSummary>> listProjects();
    static QCoro::Task<bool> projectExists(QString projectId);
    // Completes once the project is readable and listed, or after 90 s when
    // it was readable at some point; otherwise fails with a state error.
    static QCoro::Task<void> waitForProject(QString projectId);
    // Exit code 0 when the Firebase project exists afterwards.
    static QCoro::Task<FirebaseCliResult> createFirebaseProject(QString displayName, QString projectId);
    static QString sanitizeGcpProjectDisplayName(const QString &displayName, const QString &projectId);
    static bool isValidFirebaseProjectId(const QString &projectId);
    static QCoro::Task<bool> remoteConfigHasParameters(QString projectId);
    static bool remoteConfigOutputHasParameters(const QString &output);
    static std::optional<QString> extractFirebaseDebugLogError(const QString &logText);

    // ---- Firebase apps ---------------------------------------------------------
    // The apps of one platform ("WEB", "WINDOWS") in the CLI's order; empty on
    // any failure.
    static QCoro::Task<QList<FirebaseAppSummary>> listApps(QString platform, QString firebaseProjectId);
    // The first app with the best score of 0 or more: 10 for each label its
    // name holds, 4 for the platform word, -2 for "windows" in a web app.
    static std::optional<QString> pickBestFirebaseAppId(const QList<FirebaseAppSummary> &apps,
                                                        const QString &platformWord, const QStringList &labels);
    static QCoro::Task<std::optional<QString>> pickExistingWebAppId(QString firebaseProjectId, QStringList labels);
    // A Windows app, else a web app scored for "windows".
    static QCoro::Task<std::optional<QString>> pickExistingWindowsAppId(QString firebaseProjectId, QStringList labels);
    static QString _normalizeAppMatchLabel(const QString &text);

    // ---- FlutterFire -----------------------------------------------------------
    static QStringList flutterfireArguments(const QString &androidPackageName, const QString &firebaseProjectId,
                                            const QString &iosBundleId, const QStringList &platforms,
                                            const std::optional<QString> &webAppId,
                                            const std::optional<QString> &windowsAppId);
    static QCoro::Task<FirebaseCliResult> configureFlutterfire(QString androidPackageName, QString firebaseProjectId,
                                                               QString iosBundleId, QStringList platforms,
                                                               QString projectRoot,
                                                               std::optional<QString> webAppId = std::nullopt,
                                                               std::optional<QString> windowsAppId = std::nullopt);
    static bool patchLinuxFirebaseOptionsFile(const QString &projectRoot);
    static QString patchLinuxFirebaseOptionsSource(const QString &source);

    // ---- Command-line error texts --------------------------------------------
    static QString friendlyCliError(const QString &output);
    static bool isFirebaseProjectNotFoundError(const QString &output);
    static bool isDuplicateOAuthRedirectError(const QString &output);
    static bool isInvalidAuthorizedDomainError(const QString &output);
    static bool isRecoverableAuthDeployError(const QString &output);
    static QCoro::Task<FirebaseCliResult> deployAuthProviders(QString projectId, QString projectFolder);
    // Publishes the template firebase.json points at; the result unchanged.
    static QCoro::Task<FirebaseCliResult> deployRemoteConfig(QString projectId, QString projectRoot);

private:
    // One "deploy --only <target>" in the folder, under the given progress title.
    static QCoro::Task<FirebaseCliResult> _deployOnly(QString title, QString target, QString projectId, QString folder,
                                                      std::optional<Version> minimumToolsVersion);
    static QCoro::Task<std::shared_ptr<FirebaseLoginSession>> _beginLoopbackLogin(bool reauth);
    static QCoro::Task<std::shared_ptr<FirebaseLoginSession>> _beginRemoteLogin(bool reauth);
    static QCoro::Task<std::optional<QString>> _gcloudAccessToken();
    static QCoro::Task<std::optional<QList<FirebaseProjectSummary>>> _listProjectsViaApi(QString accessToken);
    static QCoro::Task<bool> _isReadableViaApi(QString projectId);
    static QCoro::Task<FirebaseCliResult> _createViaApi(QString accessToken, QString projectId, QString displayName);
    static QCoro::Task<FirebaseCliResult> _createViaCli(QString projectId, QString displayName);
    static QCoro::Task<FirebaseCliResult> _runFirebaseInvocation(QStringList arguments, RunOptions options);
    static bool _markerFlutterfire();
};

} // namespace orvane
