/*
 * Finds the user's Flutter SDK and builds the environment its commands run in. createProject and
 * pubGet both go through _runFlutter, which takes the executable, arguments and environment from
 * resolveToolLaunch and hands them to SafeProcessHelper. The environment is put together anew for
 * each launch, and unless a seam supplies it, doing so also prepares the Gradle user home on disk.
 * One static Seams object, shared by the whole process, can replace the dart lookup and the
 * environment.
 */
#include "app/toolchain/flutter_process_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/orvane_runtime_paths.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvane {
namespace {

// Built on first use with both functions empty. An empty std::function tests false, which is how
// the callers know to take the default path.
FlutterProcessHelper::Seams &flutterSeams()
{
    static FlutterProcessHelper::Seams seams;
    return seams;
}

// <sdk>/bin/flutter, possibly reached through a link on the search path.
QString flutterBinFolder(const QString &flutter)
{
    // canonicalFilePath follows links and is empty for a path that does not exist, in which case
    // the path is used as given. With /usr/local/bin/flutter linked to /opt/flutter/bin/flutter
    // the result is /opt/flutter/bin, where the SDK's cache folder lies, and not /usr/local/bin.
    const QString real = QFileInfo(flutter).canonicalFilePath();
    return QFileInfo(real.isEmpty() ? flutter : real).absolutePath();
}

const QStringList &gradlePropertiesLines()
{
    // ensureGradleProperties picks these by index: 0 is the heading, 1 the idle timeout, 2 the
    // compiler strategy. Keep that order when editing.
    static const QStringList lines{QStringLiteral("# Written by Orvane Vivodur. Isolates Gradle daemons from other IDEs."),
                                   QStringLiteral("org.gradle.daemon.idletimeout=120000"),
                                   QStringLiteral("kotlin.compiler.execution.strategy=in-process")};
    return lines;
}

// The user's own lines stay: only the settings the file lacks are appended.
void ensureGradleProperties(const QString &path)
{
    QFile file(path);
    QString text;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString());
        text = QString::fromUtf8(file.readAll());
        file.close();
    }
    // A setting is recognised by its key, whatever its value, so a user's own timeout of 60000
    // stays and gets no second line.
    const bool hasIdle = text.contains(QLatin1String("org.gradle.daemon.idletimeout"));
    const bool hasStrategy = text.contains(QLatin1String("kotlin.compiler.execution.strategy"));
    if (hasIdle && hasStrategy)
        return;
    // A file that ends in "a=b" without a line break gets one first, or the next setting would run
    // on into that value. The heading goes only into a missing or empty file. A file that has the
    // timeout but not the strategy receives the strategy line alone.
    QString added;
    if (text.isEmpty())
        added += gradlePropertiesLines().at(0) + QLatin1Char('\n');
    else if (!text.endsWith(QLatin1Char('\n')))
        added += QLatin1Char('\n');
    if (!hasIdle)
        added += gradlePropertiesLines().at(1) + QLatin1Char('\n');
    if (!hasStrategy)
        added += gradlePropertiesLines().at(2) + QLatin1Char('\n');
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(added.toUtf8()) < 0)
        throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString());
}

} // namespace

QString FlutterProcessHelper::resolveFlutterPath()
{
    const std::optional<QString> found =
        OrvaneShellEnvironmentHelper::findOnPath(QStringLiteral("flutter"),
                                                 {{QStringLiteral("PATH"),
                                                   OrvaneShellEnvironmentHelper::augmentedSearchPath().join(u':')}});
    if (!found)
        throw OrvaneError(sdkNotFoundMessage);
    return *found;
}

QString FlutterProcessHelper::resolveDartPath()
{
    if (flutterSeams().resolveDartPath)
        return flutterSeams().resolveDartPath();
    // A freshly cloned SDK has no cached Dart until flutter has run once, hence the fallback to
    // the plain name, which is left to a PATH lookup.
    const QString dart = flutterBinFolder(resolveFlutterPath()) + QStringLiteral("/cache/dart-sdk/bin/dart");
    return QFileInfo(dart).isFile() ? dart : QStringLiteral("dart");
}

QMap<QString, QString> FlutterProcessHelper::processEnvironment()
{
    if (flutterSeams().processEnvironment)
        return flutterSeams().processEnvironment();
    // Looked up before anything is created: without an SDK this throws and no Gradle folder is
    // made.
    const QString flutter = resolveFlutterPath();
    QMap<QString, QString> environment = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    const QString path = environment.value(QStringLiteral("PATH"));
    // The SDK goes in front so that its tools win over others of the same name. An empty PATH gets
    // no colon, because Unix reads an empty entry as the current folder.
    environment.insert(QStringLiteral("PATH"),
                       path.isEmpty() ? flutterBinFolder(flutter) : flutterBinFolder(flutter) + u':' + path);
    environment.insert(QStringLiteral("GRADLE_USER_HOME"), ensureGradleUserHome());
    const auto inherited = environment.constFind(QStringLiteral("GRADLE_OPTS"));
    environment.insert(QStringLiteral("GRADLE_OPTS"),
                       mergeGradleOpts(inherited == environment.cend() ? std::nullopt
                                                                       : std::optional<QString>(*inherited)));
    return environment;
}

QString FlutterProcessHelper::ensureGradleUserHome()
{
    const QString folder = OrvaneRuntimePaths::gradleUserHomePath(OrvaneRuntimePaths::appDataRoot());
    if (!QDir().mkpath(folder))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot create ") + folder);
    // Commands can run without the properties file, so a failure here is logged and the folder is
    // still returned.
    try {
        ensureGradleProperties(folder + QStringLiteral("/gradle.properties"));
    } catch (...) {
        log(QStringLiteral("FlutterProcessHelper.ensureGradleUserHome: ") + errorText(std::current_exception()));
    }
    return folder;
}

QString FlutterProcessHelper::mergeGradleOpts(const std::optional<QString> &inherited)
{
    const QString value = inherited.value_or(QString()).trimmed();
    // A timeout already set by the user wins. Otherwise "-Xmx2g" becomes "-Xmx2g
    // -Dorg.gradle.daemon.idletimeout=120000", and a missing or blank value gives the option
    // alone.
    if (value.contains(QLatin1String("org.gradle.daemon.idletimeout")))
        return value;
    return value.isEmpty() ? gradleIdleTimeoutOption : value + u' ' + gradleIdleTimeoutOption;
}

FlutterToolLaunch FlutterProcessHelper::resolveToolLaunch(const QStringList &arguments)
{
    // Comes first, so a missing SDK throws here even when a seam supplies the environment.
    const QString flutter = resolveFlutterPath();
    FlutterToolLaunch launch;
    launch.environment = processEnvironment();
    launch.executable = flutter;
    launch.arguments = arguments;
    launch.runInShell = OrvaneShellEnvironmentHelper::requiresWindowsShell(flutter);
    return launch;
}

QCoro::Task<ProcessResult> FlutterProcessHelper::_runFlutter(QStringList arguments, QString folder)
{
    const FlutterToolLaunch launch = resolveToolLaunch(arguments);
    ProcessRunOptions options;
    options.workingDirectory = folder;
    options.environment = launch.environment;
    options.runInShell = launch.runInShell;
    QCoro::Task<ProcessResult> running = SafeProcessHelper::run(launch.executable, launch.arguments, options);
    const ProcessResult result = co_await std::move(running);
    co_return result;
}

// The "." argument means the given folder, because _runFlutter makes it the working directory; the
// folder has to exist before the call.
QCoro::Task<ProcessResult> FlutterProcessHelper::createProject(QString packageName, QString folder)
{
    const QStringList platforms{QStringLiteral("web"), QStringLiteral("macos"), QStringLiteral("ios"),
                                QStringLiteral("android"), QStringLiteral("linux"), QStringLiteral("windows")};
    const QStringList arguments{QStringLiteral("create"), QStringLiteral("."), QStringLiteral("--project-name"),
                                packageName, QStringLiteral("--org"), QStringLiteral("com.orvane"),
                                QStringLiteral("--platforms=") + platforms.join(QLatin1Char(','))};
    QCoro::Task<ProcessResult> running = _runFlutter(arguments, folder);
    const ProcessResult result = co_await std::move(running);
    co_return result;
}

QCoro::Task<ProcessResult> FlutterProcessHelper::pubGet(QString folder)
{
    QCoro::Task<ProcessResult> running = _runFlutter({QStringLiteral("pub"), QStringLiteral("get")}, folder);
    const ProcessResult result = co_await std::move(running);
    // Only this exit code turns into an exception; other failures of the tool come back as a
    // result for the caller to read.
    if (result.exitCode == SafeProcessHelper::kMissingExecutableExitCode)
        throw OrvaneError(result.stderrText.trimmed()); // already "ProcessException: ..." with the command
    co_return result;
}

void FlutterProcessHelper::setSeams(Seams seams)
{
    // Replaces both functions at once; passing a default-made Seams restores the normal lookups.
    flutterSeams() = std::move(seams);
}

} // namespace orvane
