#include "app/toolchain/flutter_process_helper.h"

#include "app/core/errors.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {
namespace {

FlutterProcessHelper::Seams &flutterSeams()
{
    static FlutterProcessHelper::Seams seams;
    return seams;
}

QString flutterSdkRoot(const QMap<QString, QString> &environment)
{
    const QString declared = environment.value(QStringLiteral("FLUTTER_ROOT")).trimmed();
    if (!declared.isEmpty() && QFileInfo(declared).isDir())
        return declared;
    const QString flutter = QStandardPaths::findExecutable(QStringLiteral("flutter"),
                                                           OrvaneShellEnvironmentHelper::augmentedSearchPath());
    if (flutter.isEmpty())
        return QString();
    // <sdk>/bin/flutter, possibly reached through a link on the search path.
    const QString real = QFileInfo(flutter).canonicalFilePath();
    return QFileInfo(real.isEmpty() ? flutter : real).dir().absoluteFilePath(QStringLiteral(".."));
}

} // namespace

QString FlutterProcessHelper::resolveDartPath()
{
    if (flutterSeams().resolveDartPath)
        return flutterSeams().resolveDartPath();
    const QString sdk = flutterSdkRoot(OrvaneShellEnvironmentHelper::augmentedShellEnvironment());
    if (!sdk.isEmpty()) {
        const QString dart = QDir::cleanPath(sdk + QStringLiteral("/bin/cache/dart-sdk/bin/dart"));
        if (QFileInfo(dart).isExecutable())
            return dart;
    }
    return QStringLiteral("dart");
}

QMap<QString, QString> FlutterProcessHelper::processEnvironment()
{
    if (flutterSeams().processEnvironment)
        return flutterSeams().processEnvironment();
    return OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
}

QString FlutterProcessHelper::resolveFlutterPath()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("flutter"),
                                                         OrvaneShellEnvironmentHelper::augmentedSearchPath());
    return found.isEmpty() ? QStringLiteral("flutter") : found;
}

QCoro::Task<ProcessResult> FlutterProcessHelper::createProject(QString packageName, QString folder)
{
    const QStringList platforms{QStringLiteral("web"), QStringLiteral("macos"), QStringLiteral("ios"),
                                QStringLiteral("android"), QStringLiteral("linux"), QStringLiteral("windows")};
    const QStringList arguments{QStringLiteral("create"), QStringLiteral("."), QStringLiteral("--project-name"),
                                packageName, QStringLiteral("--org"), QStringLiteral("com.orvane"),
                                QStringLiteral("--platforms=") + platforms.join(QLatin1Char(','))};
    ProcessRunOptions options;
    options.workingDirectory = folder;
    options.environment = processEnvironment();
    const QString flutter = resolveFlutterPath();
    co_return co_await SafeProcessHelper::run(flutter, arguments, options);
}

QCoro::Task<ProcessResult> FlutterProcessHelper::pubGet(QString folder)
{
    ProcessRunOptions options;
    options.workingDirectory = folder;
    options.environment = processEnvironment();
    const QString flutter = resolveFlutterPath();
    const QStringList arguments{QStringLiteral("pub"), QStringLiteral("get")};
    const ProcessResult result = co_await SafeProcessHelper::run(flutter, arguments, options);
    if (result.exitCode == SafeProcessHelper::kMissingExecutableExitCode)
        throw OrvaneError(result.stderrText.trimmed()); // already "ProcessException: ..." with the command
    co_return result;
}

void FlutterProcessHelper::setSeams(Seams seams)
{
    flutterSeams() = std::move(seams);
}

} // namespace orvane
