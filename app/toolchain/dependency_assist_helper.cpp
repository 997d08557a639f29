#include "app/toolchain/dependency_assist_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QStandardPaths>

namespace orvane {
namespace {

const QStringList kDependencyNpmQuietFlags{QStringLiteral("--no-audit"), QStringLiteral("--no-fund"),
                                           QStringLiteral("--loglevel=error")};

QString dependencyInstallHint(const QString &tool)
{
    if (tool == QLatin1String("npm"))
        return QStringLiteral("Install Node.js (it brings npm) and make sure npm is on the PATH.");
    return QStringLiteral("Install the Flutter SDK and make sure flutter is on the PATH.");
}

void dependencyLogOutput(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!line.isEmpty())
            log(line);
    }
}

} // namespace

bool DependencyAssistHelper::isAcceptablePackageName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('-'));
}

QCoro::Task<bool> DependencyAssistHelper::runTool(QString tool, QStringList arguments, QString projectFolder,
                                                  qint64 timeLimitMs)
{
    const QString command = tool + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    log(QStringLiteral("$ ") + command);
    const QString executable =
        QStandardPaths::findExecutable(tool, OrvaneShellEnvironmentHelper::augmentedSearchPath());
    if (executable.isEmpty()) {
        log(command + QStringLiteral(" failed: ") + tool + QStringLiteral(" was not found"));
        log(dependencyInstallHint(tool));
        co_return false;
    }
    ProcessRunOptions options;
    options.workingDirectory = projectFolder;
    options.environment = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    std::optional<ProcessResult> result;
    try {
        QCoro::Task<ProcessResult> run =
            SafeProcessHelper::runWithTimeout(executable, arguments, timeLimitMs, options);
        result = co_await std::move(run);
    } catch (...) {
        log(command + QStringLiteral(" failed: ") + errorText(std::current_exception()));
        co_return false;
    }
    if (result->exitCode == SafeProcessHelper::kMissingExecutableExitCode && result->stdoutText.isEmpty() &&
        result->stderrText.isEmpty())
        log(dependencyInstallHint(tool));
    dependencyLogOutput(result->stdoutText);
    dependencyLogOutput(result->stderrText);
    if (result->exitCode == 0) {
        log(command + QStringLiteral(" complete."));
        co_return true;
    }
    log(command + QStringLiteral(" failed (exit ") + QString::number(result->exitCode) + QStringLiteral(")."));
    co_return false;
}

QCoro::Task<bool> DependencyAssistHelper::runNpmInstall(QString projectFolder, std::optional<QString> package)
{
    QStringList arguments{QStringLiteral("install")};
    if (package) {
        // An option-like name would change what npm does, not what it adds.
        if (!isAcceptablePackageName(*package))
            co_return false;
        arguments.append(package->trimmed());
    }
    arguments.append(kDependencyNpmQuietFlags);
    QCoro::Task<bool> run = runTool(QStringLiteral("npm"), arguments, projectFolder, npmTimeLimitMs);
    const bool ok = co_await std::move(run);
    co_return ok;
}

QCoro::Task<bool> DependencyAssistHelper::runNpmUninstall(QString projectFolder, QString package)
{
    if (!isAcceptablePackageName(package))
        co_return false;
    QStringList arguments{QStringLiteral("uninstall"), package.trimmed()};
    arguments.append(kDependencyNpmQuietFlags);
    QCoro::Task<bool> run = runTool(QStringLiteral("npm"), arguments, projectFolder, npmTimeLimitMs);
    const bool ok = co_await std::move(run);
    co_return ok;
}

QCoro::Task<bool> DependencyAssistHelper::runPub(QString projectFolder, QStringList arguments)
{
    arguments.prepend(QStringLiteral("pub"));
    QCoro::Task<bool> run = runTool(QStringLiteral("flutter"), arguments, projectFolder, flutterTimeLimitMs);
    const bool ok = co_await std::move(run);
    co_return ok;
}

QCoro::Task<bool> DependencyAssistHelper::runPubGet(QString projectFolder)
{
    return runPub(std::move(projectFolder), QStringList{QStringLiteral("get")});
}

QCoro::Task<bool> DependencyAssistHelper::runPubUpgrade(QString projectFolder)
{
    return runPub(std::move(projectFolder), QStringList{QStringLiteral("upgrade")});
}

QCoro::Task<bool> DependencyAssistHelper::runPubAdd(QString projectFolder, QString package)
{
    if (!isAcceptablePackageName(package))
        co_return false;
    QCoro::Task<bool> run = runPub(projectFolder, QStringList{QStringLiteral("add"), package.trimmed()});
    const bool ok = co_await std::move(run);
    co_return ok;
}

QCoro::Task<bool> DependencyAssistHelper::runPubRemove(QString projectFolder, QString package)
{
    if (!isAcceptablePackageName(package))
        co_return false;
    QCoro::Task<bool> run = runPub(projectFolder, QStringList{QStringLiteral("remove"), package.trimmed()});
    const bool ok = co_await std::move(run);
    co_return ok;
}

} // namespace orvane
