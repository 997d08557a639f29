/*
 * Decides from two files on disk whether a project still lacks its resolved packages, and runs pub
 * get if so. Any exception from that run is logged and becomes false, so the editor can open the
 * project regardless.
 */
#include "app/toolchain/flutter_package_resolve_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/toolchain/flutter_process_helper.h"

#include <QFileInfo>

namespace orvane {

namespace {

// Not the opposite of needsPubGetOnOpen: without pubspec.yaml both are false.
bool flutterPackagesResolved(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/pubspec.yaml")).isFile() &&
           QFileInfo(folder + QStringLiteral("/.dart_tool/package_config.json")).isFile();
}

} // namespace

bool FlutterPackageResolveHelper::needsPubGetOnOpen(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/pubspec.yaml")).isFile() &&
           !QFileInfo(folder + QStringLiteral("/.dart_tool/package_config.json")).isFile();
}

QCoro::Task<bool> FlutterPackageResolveHelper::ensureResolvedForEditor(QString rawFolder)
{
    // Backslashes are replaced on every platform here, which QDir::fromNativeSeparators would do
    // on Windows only.
    const QString folder = QString(rawFolder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!needsPubGetOnOpen(folder))
        co_return true;
    try {
        QCoro::Task<ProcessResult> fetching = FlutterProcessHelper::pubGet(folder);
        const ProcessResult result = co_await std::move(fetching);
        // A non-zero exit code is only logged; the file check at the end decides the answer.
        if (result.exitCode != 0)
            log(QStringLiteral("FlutterPackageResolveHelper: pub get exit ") + QString::number(result.exitCode));
    } catch (...) {
        log(QStringLiteral("FlutterPackageResolveHelper: pub get failed — ") + errorText(std::current_exception()));
        co_return false;
    }
    co_return flutterPackagesResolved(folder);
}

} // namespace orvane
