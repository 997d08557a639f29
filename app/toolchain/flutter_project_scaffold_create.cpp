/*
 * Turns a folder into a Flutter project, and works out the package name for a set of files.
 * ensureFlutterProject creates the folder, runs the tool in it and then tidies up and patches the
 * macOS entitlements; after a failed run it falls back to the web platform alone. The name lookup
 * is independent of this: it reads texts held in memory and touches no disk.
 */
#include "app/toolchain/flutter_project_scaffold_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/toolchain/flutter_macos_network_entitlements_helper.h"
#include "app/toolchain/flutter_process_helper.h"
#include "app/toolchain/web_scaffold_helper.h"
#include "app/ui/task_progress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvane {

QCoro::Task<bool> FlutterProjectScaffoldHelper::ensureFlutterProject(QString packageName, QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!QDir().mkpath(folder))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("cannot create ") + folder);
    // An existing project returns here, before the tidying and the entitlements, so neither is
    // applied to it.
    if (QFileInfo::exists(folder + QStringLiteral("/.metadata")))
        co_return true;
    const QString git = folder + QStringLiteral("/.git");
    // Recorded before the tool runs, or its repository could not be told from the user's. exists
    // follows links and is false for a broken one, so links are asked for separately.
    const bool hadGit = QFileInfo::exists(git) || QFileInfo(git).isSymLink();
    // Holds a result with a non-zero exit code, and stays empty when an exception was caught. The
    // web fallback sits below the try block because co_await is not allowed inside a catch
    // handler; both kinds of failure meet there.
    std::optional<ProcessResult> failed;
    try {
        if (appContainer().hasPort<TaskProgress>())
            appContainer().port<TaskProgress>().update(QStringLiteral("Generating platform folders…"), 0.15, std::nullopt);
        QCoro::Task<ProcessResult> creating = FlutterProcessHelper::createProject(packageName, folder);
        const ProcessResult result = co_await std::move(creating);
        if (result.exitCode == 0) {
            log(QStringLiteral("FlutterProjectScaffoldHelper: flutter create OK at ") + folder);
            // The tool may start a repository of its own; the project's
            // history is the user's choice, and one the user had stays.
            const QFileInfo gitInfo(git);
            if (!hadGit && gitInfo.isDir() && !gitInfo.isSymLink())
                co_await FileJobs::removeTree(git);
            FlutterMacosNetworkEntitlementsHelper::ensureOutboundNetwork(folder);
            co_return true;
        }
        failed = result;
    } catch (...) {
        log(QStringLiteral("FlutterProjectScaffoldHelper: flutter create error — ") +
            errorText(std::current_exception()));
    }
    if (failed) {
        log(QStringLiteral("FlutterProjectScaffoldHelper: flutter create failed (%1)\n").arg(failed->exitCode) +
            failed->stderrText);
        if (appContainer().hasPort<TaskProgress>())
            appContainer().port<TaskProgress>().updateFromLog(failed->stderrText);
    }
    co_await WebScaffoldHelper::ensureWebPlatform(packageName, folder);
    co_return false;
}

QString FlutterProjectScaffoldHelper::packageNameFromFiles(const QList<QPair<QString, QString>> &files,
                                                          const QString &projectName)
{
    const QString fallback = DartPackageNameHelper::fromProjectName(projectName);
    // Only a "name:" at the very start of a line counts, not an indented one, and its value must
    // follow on the same line: "name: my_shop" gives "my_shop".
    static const QRegularExpression nameLine(QStringLiteral("^name:[ \\t]*([a-z0-9_]+)"),
                                             QRegularExpression::MultilineOption);
    for (const auto &[text, path] : files) {
        // The whole path must match, so "packages/a/pubspec.yaml", which describes another
        // package, is passed over.
        if (QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')) != QLatin1String("pubspec.yaml"))
            continue;
        const QRegularExpressionMatch match = nameLine.match(text);
        if (match.hasMatch())
            return DartPackageNameHelper::sanitize(match.captured(1), fallback);
    }
    static const QRegularExpression packageReference(QStringLiteral("package:([a-z0-9_]+)/"));
    // A second pass over the list, so that pubspec.yaml wins even when it comes after files with
    // references.
    for (const auto &[text, path] : files) {
        const QRegularExpressionMatch match = packageReference.match(text);
        if (match.hasMatch())
            return DartPackageNameHelper::sanitize(match.captured(1), fallback);
    }
    return fallback;
}

} // namespace orvane
