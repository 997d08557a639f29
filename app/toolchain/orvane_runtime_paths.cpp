/*
 * Derives the program's folders from the application-data root by joining text, and deletes one of
 * them in a coroutine. The path functions do not touch the disk and take the root as an argument,
 * so callers must pass the same root for the folders to lie together.
 */
#include "app/toolchain/orvane_runtime_paths.h"

#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/toolchain/git_safe_directory_helper.h"

#include <QDir>
#include <QStandardPaths>

namespace orvane {

namespace {

// "/data/orvane//" becomes "/data/orvane", so the joins below give no double slash. A lone "/" is
// kept rather than emptied.
QString runtimePathsNormalized(QString root)
{
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

} // namespace

QString OrvaneRuntimePaths::defaultAppDataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString OrvaneRuntimePaths::appDataRoot()
{
    const QString root = defaultAppDataRoot();
    GitSafeDirectoryHelper::bindAppDataRoot(root);
    return root;
}

QString OrvaneRuntimePaths::gradleUserHomePath(const QString &root)
{
    return runtimePathsNormalized(root) + QStringLiteral("/gradle");
}

QString OrvaneRuntimePaths::runtimeRootPath(const QString &root)
{
    return runtimePathsNormalized(root) + QStringLiteral("/runtimes");
}

QString OrvaneRuntimePaths::firebaseToolsPrefixPath(const QString &root)
{
    return runtimePathsNormalized(root) + QStringLiteral("/tools");
}

QString OrvaneRuntimePaths::firebaseToolsBinPath(const QString &root)
{
    return firebaseToolsPrefixPath(root) + QStringLiteral("/node_modules/.bin");
}

QCoro::Task<void> OrvaneRuntimePaths::deleteLeftoverManagedRuntimes()
{
    try {
        const QString folder = runtimeRootPath(appDataRoot());
        // With nothing to delete it ends without a log entry.
        if (!QDir(folder).exists())
            co_return;
        const bool removed = co_await FileJobs::removeTree(folder);
        // A false result is turned into an exception so that it reaches the same log line as a
        // thrown error; the handler below lets neither out to the awaiting caller.
        if (!removed)
            throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Deletion failed, path = '%1'").arg(folder));
        log(QStringLiteral("OrvaneRuntimePaths: removed leftover laptop runtimes"));
    } catch (...) {
        log(QStringLiteral("OrvaneRuntimePaths: leftover runtimes delete skipped — ") +
            errorText(std::current_exception()));
    }
}

} // namespace orvane
