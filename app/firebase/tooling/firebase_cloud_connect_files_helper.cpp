/*
 * Runs FlutterFire directly in a local project folder or, for a virtual root, in a temporary
 * folder that stands in for it. The cloud path copies the staged files in, supplies two minimal
 * files where they are absent, writes the project binding, runs the CLI helper and copies the
 * results back through the same ProjectFiles port. Trouble with a single copied file is passed
 * over, while other exceptions in the staged run become a result with exit code 1.
 */
#include "app/firebase/tooling/firebase_cloud_connect_files_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace orvane {

namespace {

// Creates missing parent folders first, because QFile does not:
// android/app/src/main/AndroidManifest.xml needs four that a new temporary folder lacks.
void cloudConnectWriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw OrvaneError(OrvaneError::Kind::FileSystem, path + QStringLiteral(": ") + file.errorString());
}

} // namespace

// The paths are relative with forward slashes because each serves twice, as the path in the
// workspace and, behind the staging folder, as the path on disk. Both Gradle spellings are listed;
// one that a project lacks is skipped.
const QStringList &FirebaseCloudConnectFilesHelper::stagedFiles()
{
    static const QStringList files{QStringLiteral("pubspec.yaml"),
                                   QStringLiteral("lib/main.dart"),
                                   QStringLiteral("android/app/build.gradle"),
                                   QStringLiteral("android/app/build.gradle.kts"),
                                   QStringLiteral("android/app/src/main/AndroidManifest.xml"),
                                   QStringLiteral("ios/Runner/Info.plist"),
                                   QStringLiteral("macos/Runner/Info.plist"),
                                   QStringLiteral("web/index.html")};
    return files;
}

// Only paths named here leave the staging folder, so a further output must be added to this list
// to reach the workspace.
const QStringList &FirebaseCloudConnectFilesHelper::resultFiles()
{
    static const QStringList files{QStringLiteral("lib/firebase_options.dart"),
                                   QStringLiteral(".firebaserc"),
                                   QStringLiteral("firebase.json"),
                                   QStringLiteral("android/app/google-services.json"),
                                   QStringLiteral("ios/Runner/GoogleService-Info.plist"),
                                   QStringLiteral("macos/Runner/GoogleService-Info.plist")};
    return files;
}

QCoro::Task<FirebaseCliResult> FirebaseCloudConnectFilesHelper::configureFlutterfire(
    QString androidPackageName, QString firebaseProjectId, QString iosBundleId, QStringList platforms,
    QString projectRoot, std::optional<QString> webAppId, std::optional<QString> windowsAppId)
{
    const QString root = FirebaseWorkspaceTextHelper::normalizeRoot(projectRoot);
    if (!CloudWorkspaceHelper::isVirtualRoot(root)) {
        QCoro::Task<FirebaseCliResult> local = FirebaseCliHelper::configureFlutterfire(
            androidPackageName, firebaseProjectId, iosBundleId, platforms, root, webAppId, windowsAppId);
        const FirebaseCliResult result = co_await std::move(local);
        co_return result;
    }
    const std::optional<QString> cloudProjectId = CloudWorkspaceHelper::projectIdFromRoot(root);
    // Tested before staging, so a root without a project id costs no folder and no workspace
    // reads.
    if (!cloudProjectId || cloudProjectId->trimmed().isEmpty())
        co_return FirebaseCliResult{1, QString(), QStringLiteral("Cloud workspace project id missing.")};
    // Removed when this run ends, whichever way it ends.
    QTemporaryDir staging(QDir::tempPath() + QStringLiteral("/orvane_flutterfire_XXXXXX"));
    try {
        // Without a valid folder its path could not be relied on for the writes below, so the run
        // stops here and the outer handler reports it.
        if (!staging.isValid())
            throw OrvaneError(OrvaneError::Kind::FileSystem, staging.errorString());
        const QString folder = staging.path();
        ProjectFiles &files = appContainer().port<ProjectFiles>();
        for (const QString &relative : stagedFiles()) {
            // The try sits inside the loop so that one failing file does not keep the rest from
            // being staged.
            try {
                // A cloud root's files come through the workspace gateway.
                QCoro::Task<std::optional<QString>> reading = files.readFile(root, relative);
                const std::optional<QString> text = co_await std::move(reading);
                if (text && !text->isEmpty())
                    cloudConnectWriteFile(folder + QLatin1Char('/') + relative, text->toUtf8());
            } catch (...) {
                // Missing, binary or unreadable: FlutterFire does without it.
            }
        }
        // These checks must follow the loop: the project's own main.dart and pubspec.yaml win, and
        // the minimal ones only fill a gap.
        if (!QFileInfo::exists(folder + QStringLiteral("/lib/main.dart")))
            cloudConnectWriteFile(folder + QStringLiteral("/lib/main.dart"), "void main() {}\n");
        if (!QFileInfo::exists(folder + QStringLiteral("/pubspec.yaml")))
            cloudConnectWriteFile(folder + QStringLiteral("/pubspec.yaml"), "name: orvane_app\n");
        // Binds the staging folder, not the workspace, and is awaited before FlutterFire starts
        // there. The .firebaserc is among the result files, so it travels back with them.
        QCoro::Task<void> binding = FirebaseWorkspaceTextHelper::syncFirebaserc(firebaseProjectId, folder);
        co_await std::move(binding);
        QCoro::Task<FirebaseCliResult> running = FirebaseCliHelper::configureFlutterfire(
            androidPackageName, firebaseProjectId, iosBundleId, platforms, folder, webAppId, windowsAppId);
        const FirebaseCliResult result = co_await std::move(running);
        // Runs whatever the exit code was, so files written before a failed end are handed over
        // too.
        for (const QString &relative : resultFiles()) {
            const QString path = folder + QLatin1Char('/') + relative;
            // An output that this run did not produce is no error.
            if (!QFileInfo(path).isFile())
                continue;
            try {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString());
                QCoro::Task<bool> writing = files.writeFile(QString::fromUtf8(file.readAll()), root, relative, true);
                const bool written = co_await std::move(writing);
                // A refusal is turned into an exception so that it shares the log line below with
                // read errors. Neither changes the result returned, which stays FlutterFire's own.
                if (!written)
                    throw OrvaneError(QStringLiteral("not written"));
            } catch (...) {
                log(QStringLiteral("FirebaseCloudConnectFilesHelper: skip ") + relative + QStringLiteral(" — ") +
                    errorText(std::current_exception()));
            }
        }
        co_return result;
    } catch (...) {
        const QString error = errorText(std::current_exception());
        log(QStringLiteral("FirebaseCloudConnectFilesHelper: ") + error);
        co_return FirebaseCliResult{1, QString(), error};
    }
}

} // namespace orvane
