// The app group of FirebaseProjectSetupHelper: what the Firebase connection
// reads of the user's app (platforms, native ids, package name) and the
// FlutterFire link that registers it.
#include "app/firebase/connect/firebase_project_setup_helper.h"

#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_cloud_connect_files_helper.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/ui/task_progress.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace orvane {

namespace {

// Reads straight from the local disk. No value means a blank root or a file that cannot be opened;
// an empty file gives an empty string.
std::optional<QString> readSetupProjectFile(const QString &root, const QString &relative)
{
    QFile file(QDir(root).filePath(relative));
    // QDir takes an empty path as the current directory, so without the root check a blank root
    // would read files of whatever folder the process runs in.
    if (root.trimmed().isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

QStringList FirebaseProjectSetupHelper::detectFlutterPlatforms(const QString &projectRoot)
{
    QStringList found;
    // The result follows this order and not the order on disk: a project with web and android
    // folders gives android, web.
    for (const char *name : {"android", "ios", "macos", "linux", "windows", "web"}) {
        if (FirebaseWorkspaceTextHelper::pathExistsSync(projectRoot, QString::fromLatin1(name)))
            found.append(QString::fromLatin1(name));
    }
    // Callers thus get a list that is not empty, even for a root where nothing is found.
    if (found.isEmpty())
        return {"android", "ios", "macos", "web", "windows", "linux"};
    return found;
}

QPair<QString, QString> FirebaseProjectSetupHelper::resolveNativeAppIds(const QString &packageName,
                                                                        const QString &projectRoot)
{
    // Both ids start as derived values and are replaced one by one, so the pair may mix an id from
    // a file with a derived one.
    const QString package = DartPackageNameHelper::sanitize(packageName);
    QString iosBundleId = DartPackageNameHelper::bundleIdFromPackageName(package);
    QString androidId = DartPackageNameHelper::androidApplicationIdFromPackageName(package);

    static const QRegularExpression bundleSetting(QStringLiteral("PRODUCT_BUNDLE_IDENTIFIER = ([^;]+);"));
    if (const std::optional<QString> pbxproj = readSetupProjectFile(projectRoot, QStringLiteral("ios/Runner.xcodeproj/project.pbxproj"))) {
        QRegularExpressionMatchIterator it = bundleSetting.globalMatch(*pbxproj);
        while (it.hasNext()) {
            const QString value = it.next().captured(1).trimmed();
            // Values with $ refer to build variables and are not literal ids, and RunnerTests
            // marks the test target. With com.demo.app.RunnerTests listed before com.demo.app, the
            // first is skipped and the second is used.
            if (value.contains(QLatin1Char('$')) || value.contains(QLatin1String("RunnerTests")))
                continue;
            if (DartPackageNameHelper::isValidIosBundleId(value))
                iosBundleId = value;
            // The first entry that is not skipped ends the search even when it is invalid; the
            // derived id then stays.
            break;
        }
    }
    // Takes both the Kotlin form, applicationId = "com.demo.app", and the Groovy form without the
    // equals sign. applicationIdSuffix does not match, because the quoted text must follow the
    // name directly.
    static const QRegularExpression applicationId(QStringLiteral("applicationId\\s*=?\\s*\"([^\"]+)\""));
    // The Kotlin script is tried first; the Groovy one counts only if the first is unreadable or
    // has no match.
    for (const QString &script : {QStringLiteral("android/app/build.gradle.kts"), QStringLiteral("android/app/build.gradle")}) {
        const std::optional<QString> text = readSetupProjectFile(projectRoot, script);
        if (!text)
            continue;
        const QRegularExpressionMatch match = applicationId.match(*text);
        if (!match.hasMatch())
            continue;
        const QString value = match.captured(1).trimmed();
        if (!value.isEmpty() && DartPackageNameHelper::isValidAndroidApplicationId(value))
            androidId = value;
        break;
    }
    // Android comes first; callers rely on this order when they take first and second.
    return {androidId, iosBundleId};
}

QCoro::Task<FirebaseCliResult> FirebaseProjectSetupHelper::_configureFlutterfire(
    QString androidApplicationId, bool createNew, QString firebaseProjectId, QString iosBundleId, QStringList platforms,
    QStringList appNameHints, QString projectRoot)
{
    const bool web = platforms.contains(QStringLiteral("web"));
    const bool windows = platforms.contains(QStringLiteral("windows"));
    std::optional<QString> webAppId;
    std::optional<QString> windowsAppId;
    // For a new project this lookup is skipped at first; it is made below only if linking fails in
    // a recoverable way.
    if (!createNew && web) {
        QCoro::Task<std::optional<QString>> picking = FirebaseCliHelper::pickExistingWebAppId(firebaseProjectId, appNameHints);
        webAppId = co_await std::move(picking);
    }
    if (!createNew && windows) {
        QCoro::Task<std::optional<QString>> picking =
            FirebaseCliHelper::pickExistingWindowsAppId(firebaseProjectId, appNameHints);
        windowsAppId = co_await std::move(picking);
    }
    FirebaseCliResult result;
    for (int attempt = 0; attempt < kFlutterfireLinkRuns; ++attempt) {
        QCoro::Task<FirebaseCliResult> linking = FirebaseCloudConnectFilesHelper::configureFlutterfire(
            androidApplicationId, firebaseProjectId, iosBundleId, platforms, projectRoot, webAppId, windowsAppId);
        result = co_await std::move(linking);
        // Only the project-not-found error is worth waiting for; success or another error leaves
        // the loop at once.
        if (result.exitCode == 0 || !FirebaseCliHelper::isFirebaseProjectNotFoundError(result.combinedOutput()))
            break;
        // The last run is not followed by a wait, since no run would come after it.
        if (attempt == kFlutterfireLinkRuns - 1)
            break;
        // A project created moments ago is not listed by Firebase at once.
        if (appContainer().hasPort<TaskProgress>())
            appContainer().port<TaskProgress>().updateMessage(QStringLiteral("Waiting for Firebase to list the new project…"));
        // The waits are 4, 6, 8, 10 and 12 s, so six runs add at most 40 s of waiting.
        const qint64 waitMs = 4000 + 2000 * attempt;
        co_await Clock::delay(waitMs);
    }
    if (result.exitCode == 0 || !FirebaseCliHelper::isRecoverableAuthDeployError(result.combinedOutput()))
        co_return result;
    // Only ids still unknown are looked up, so one picked before the loop is kept.
    if (web && !webAppId) {
        QCoro::Task<std::optional<QString>> picking = FirebaseCliHelper::pickExistingWebAppId(firebaseProjectId, appNameHints);
        webAppId = co_await std::move(picking);
    }
    if (windows && !windowsAppId) {
        QCoro::Task<std::optional<QString>> picking =
            FirebaseCliHelper::pickExistingWindowsAppId(firebaseProjectId, appNameHints);
        windowsAppId = co_await std::move(picking);
    }
    // With no app id to pass, another run would repeat the same call, so the failure is returned
    // as it is.
    if (!webAppId && !windowsAppId)
        co_return result;
    // This is a single further run outside the retry loop; its result is final, whether it
    // succeeds or fails.
    QCoro::Task<FirebaseCliResult> again = FirebaseCloudConnectFilesHelper::configureFlutterfire(
        androidApplicationId, firebaseProjectId, iosBundleId, platforms, projectRoot, webAppId, windowsAppId);
    const FirebaseCliResult last = co_await std::move(again);
    co_return last;
}

} // namespace orvane
