#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// What the build script last wrote to its status file.
struct AppReleaseBuildStatus {
    QString detail;
    std::optional<QString> error;
    double fraction = 0;
    std::optional<QString> installerPath;

    bool operator==(const AppReleaseBuildStatus &) const = default;
};

using AppReleaseProgress = std::function<void(double fraction, const QString &detail)>;

// Turns a local checkout of this program's own sources into a signed release
// archive for the staff release tool. It compiles nothing itself: it checks
// the checkout, starts the checkout's build script (which builds an isolated
// copy in a work folder, so the running program is never overwritten),
// follows the script's status file, and signs the archive the script leaves
// in the checkout's build/release folder.
//
// No secret reaches the build: the script's environment is cleared of every
// secret setting and of the signing key's location, and the key itself is
// only read by this process, after the script has finished.
class AppReleaseBuildHelper {
public:
    static inline const QString manifestFileName = QStringLiteral("CMakeLists.txt");
    static inline const QString expectedProjectName = QStringLiteral("OrvaneVivodur");
    static inline const QString buildScriptPath = QStringLiteral("scripts/release/build_linux_release.sh");
    static inline const QString outputFolder = QStringLiteral("build/release");
    static inline const QString archiveFileName = QStringLiteral("orvane-builder-linux.tar.gz");
    static inline const QString signatureSuffix = QStringLiteral(".sig");
    static inline const QString statusFileName = QStringLiteral("status.json");
    static inline const QString logFileName = QStringLiteral("installer_build.log");
    static inline const QString signingKeyVariable = QStringLiteral("ORVANE_RELEASE_SIGNING_KEY_FILE");
    static inline const QString signingSettingsFileName = QStringLiteral("release_sign.env");
    static constexpr qint64 buildTimeLimitMs = 3600000;
    static constexpr qint64 statusPollMs = 500;
    static constexpr int logTailLength = 2500;

    // Path of the signed archive; throws with the failure's text.
    static QCoro::Task<QString> generateWindowsInstaller(AppReleaseProgress progress, QString repoPath);
    // Always throws: macOS builds cannot be made here.
    static QCoro::Task<QString> generateMacInstaller(AppReleaseProgress progress);

    // None when the folder is a usable checkout, else the message.
    static std::optional<QString> validateRepoPath(const QString &folder);
    // The release version: the VERSION of the manifest's project() call.
    static std::optional<QString> readVersionFromPubspec(const QString &folder);

    static QString loadSavedRepoPath();
    static QString resolveDefaultRepoPath();
    static void saveRepoPath(const QString &folder);

    // <application data>/installer/<key>: the work folder of one checkout.
    static QString workFolder(const QString &repoPath);
    // Its "src" folder, which the script fills.
    static QString windowsInstallerStagingPath(const QString &repoPath);

    static AppReleaseBuildStatus parseWindowsInstallerStatusJson(const QString &text);
    // The message, joined with the last 2,500 characters of the log.
    static QString composeInstallerError(const QString &message, const QString &logPath);
    // KEY=value lines; see the source for the rules.
    static QMap<QString, QString> readKeyValueEnvFile(const QString &path);

    // Names a build child must not inherit: the secret settings, the signing
    // key's location, and any variable named like a secret.
    static QStringList withheldEnvironmentNames();
    // The signing key file named by the environment or the settings file;
    // none when neither names one.
    static std::optional<QString> signingKeyFilePath();
    // The secret key from the file. Throws when the file is missing, does not
    // belong to this user, can be read by others, or holds no key.
    static QByteArray readSigningKey(const QString &path);
    // The executable's path on the search path, or empty.
    static QString findOnPath(const QString &program);

private:
    static QCoro::Task<void> _runIsolatedBuild(AppReleaseProgress progress, QString repoPath, QString version,
                                               QString work);
    static void _reportStatus(const AppReleaseProgress &progress, const QString &statusPath);
};

} // namespace orvane
