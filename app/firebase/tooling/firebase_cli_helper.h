#pragma once

#include "app/core/ordered_json.h"
#include "app/firebase/tooling/firebase_cli_result.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>

namespace orvane {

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

    // ---- Sign-in state -------------------------------------------------------
    // The account the Firebase tools are signed in with ("login:list"), or
    // none when they are missing, signed out, slow or say nothing readable.
    static QCoro::Task<std::optional<QString>> loggedInAccountEmail();
    // The word after "Logged in as" in the tools' output.
    static std::optional<QString> _emailFromLoginList(const QString &output);

private:
    static QCoro::Task<FirebaseCliResult> _runFirebaseInvocation(QStringList arguments, RunOptions options);
    static bool _markerFlutterfire();
};

} // namespace orvane
