/*
 * Runs npm and flutter pub commands as child processes and turns each outcome into log lines and a
 * bool. A public call checks the package name where it takes one, builds the arguments and hands
 * them to runNpm or runFlutterPub; runPubGet uses the Flutter process helper directly. Each run
 * logs its command first, and logResult then logs the output and judges the exit code. An
 * exception from running the tool is logged and becomes false.
 */
#include "app/toolchain/dependency_assist_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/flutter_process_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"
#include "app/toolchain/toolchain_ide_port.h"

#include <QStandardPaths>

#include <algorithm>

namespace orvane {
namespace {

// These keep audit reports, funding notices and messages below error level out of the log, which
// receives npm's output line by line.
const QStringList kDependencyNpmQuietFlags{QStringLiteral("--no-audit"), QStringLiteral("--no-fund"),
                                           QStringLiteral("--loglevel=error")};

bool &dependencyHookWired()
{
    static bool wired = false;
    return wired;
}

QString npmInstallHint()
{
    return QStringLiteral("Install Node.js (it brings npm) and make sure npm is on the PATH.");
}

} // namespace

// The test looks at the trimmed name, so callers must also hand the trimmed name to the tool.
// "provider:^6.0.0" passes; "-g" and "a b" do not.
bool DependencyAssistHelper::isAcceptablePackageName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')))
        return false;
    return std::none_of(trimmed.cbegin(), trimmed.cend(),
                        [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

void DependencyAssistHelper::ensureWired()
{
    if (dependencyHookWired())
        return;
    // Set before the port is used, so a nested call would return at once.
    dependencyHookWired() = true;
    appContainer().port<ToolchainIdePort>().setWrittenFileHook([](const QString &) {});
}

// True means refused: the caller has to stop without starting a tool.
bool DependencyAssistHelper::refuseInvalidName(const QString &label, const QString &package)
{
    if (isAcceptablePackageName(package))
        return false;
    log(label + QStringLiteral(" failed: invalid package name"));
    return true;
}

bool DependencyAssistHelper::logResult(const QString &label, const ProcessResult &result)
{
    // Standard output is logged first and standard error after it, whatever order the tool wrote
    // them in.
    const QString output = (result.stdoutText + result.stderrText).trimmed();
    if (!output.isEmpty()) {
        for (QString line : output.split(QLatin1Char('\n'))) {
            // This also removes the carriage return that Windows line ends leave after a split at
            // line feeds.
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            if (!line.isEmpty())
                log(line);
        }
    }
    // The exit code alone decides: text on standard error with code 0 still counts as success.
    if (result.exitCode != 0) {
        log(label + QStringLiteral(" failed (exit ") + QString::number(result.exitCode) + QStringLiteral(")."));
        return false;
    }
    log(label + QStringLiteral(" complete."));
    return true;
}

// Folder and arguments are taken by value because a coroutine keeps its parameters in its frame; a
// reference could dangle once it suspends.
QCoro::Task<bool> DependencyAssistHelper::runNpm(QString projectFolder, QStringList arguments)
{
    const QString label = QStringLiteral("npm ") + arguments.join(QLatin1Char(' '));
    log(QStringLiteral("$ ") + label);
    const QString executable =
        QStandardPaths::findExecutable(QStringLiteral("npm"), OrvaneShellEnvironmentHelper::augmentedSearchPath());
    if (executable.isEmpty()) {
        log(label + QStringLiteral(" failed: npm was not found"));
        log(npmInstallHint());
        co_return false;
    }
    ProcessRunOptions options;
    options.workingDirectory = projectFolder;
    options.environment = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    std::optional<ProcessResult> result;
    try {
        // npmTimeLimitMs is 600,000, which gives npm ten minutes.
        QCoro::Task<ProcessResult> run = SafeProcessHelper::runWithTimeout(executable, arguments, npmTimeLimitMs, options);
        result = co_await std::move(run);
    } catch (...) {
        log(label + QStringLiteral(" failed: ") + errorText(std::current_exception()));
        co_return false;
    }
    co_return logResult(label, *result);
}

QCoro::Task<bool> DependencyAssistHelper::runFlutterPub(QString projectFolder, QStringList arguments)
{
    arguments.prepend(QStringLiteral("pub"));
    const QString label = QStringLiteral("flutter ") + arguments.join(QLatin1Char(' '));
    log(QStringLiteral("$ ") + label);
    std::optional<ProcessResult> result;
    // Finding Flutter and building its environment happen inside the try as well, so a throw there
    // is logged and gives false, like a failed run.
    try {
        ProcessRunOptions options;
        const QString flutter = FlutterProcessHelper::resolveFlutterPath();
        options.workingDirectory = projectFolder;
        options.environment = FlutterProcessHelper::processEnvironment();
        options.runInShell = OrvaneShellEnvironmentHelper::requiresWindowsShell(flutter);
        QCoro::Task<ProcessResult> run = SafeProcessHelper::run(flutter, arguments, options);
        result = co_await std::move(run);
    } catch (...) {
        log(label + QStringLiteral(" failed: ") + errorText(std::current_exception()));
        co_return false;
    }
    co_return logResult(label, *result);
}

QCoro::Task<bool> DependencyAssistHelper::runNpmInstall(QString projectFolder, std::optional<QString> package)
{
    QStringList arguments{QStringLiteral("install")};
    // No name, or a blank one, means a plain install of what package.json lists. The uninstall,
    // add and remove calls refuse a blank name instead.
    if (package && !package->trimmed().isEmpty()) {
        if (refuseInvalidName(QStringLiteral("npm install ") + package->trimmed(), *package))
            co_return false;
        arguments.append(package->trimmed());
    }
    arguments.append(kDependencyNpmQuietFlags);
    QCoro::Task<bool> run = runNpm(projectFolder, arguments);
    const bool ok = co_await std::move(run);
    co_return ok;
}

QCoro::Task<bool> DependencyAssistHelper::runNpmUninstall(QString projectFolder, QString package)
{
    if (refuseInvalidName(QStringLiteral("npm uninstall ") + package.trimmed(), package))
        co_return false;
    QStringList arguments{QStringLiteral("uninstall"), package.trimmed()};
    arguments.append(kDependencyNpmQuietFlags);
    QCoro::Task<bool> run = runNpm(projectFolder, arguments);
    const bool ok = co_await std::move(run);
    co_return ok;
}

QCoro::Task<bool> DependencyAssistHelper::runPubGet(QString projectFolder)
{
    const QString label = QStringLiteral("flutter pub get");
    log(QStringLiteral("$ ") + label);
    std::optional<ProcessResult> result;
    try {
        QCoro::Task<ProcessResult> run = FlutterProcessHelper::pubGet(projectFolder);
        result = co_await std::move(run);
    } catch (...) {
        log(label + QStringLiteral(" failed: ") + errorText(std::current_exception()));
        co_return false;
    }
    co_return logResult(label, *result);
}

QCoro::Task<bool> DependencyAssistHelper::runPubUpgrade(QString projectFolder)
{
    // Not a coroutine itself: it passes on the task of runFlutterPub, whose frame holds the moved
    // folder.
    return runFlutterPub(std::move(projectFolder), QStringList{QStringLiteral("upgrade")});
}

QCoro::Task<bool> DependencyAssistHelper::runPubAdd(QString projectFolder, QString package)
{
    if (refuseInvalidName(QStringLiteral("flutter pub add ") + package.trimmed(), package))
        co_return false;
    // With " http " the name check passes and the command becomes "flutter pub add http".
    QCoro::Task<bool> run = runFlutterPub(projectFolder, QStringList{QStringLiteral("add"), package.trimmed()});
    const bool ok = co_await std::move(run);
    co_return ok;
}

QCoro::Task<bool> DependencyAssistHelper::runPubRemove(QString projectFolder, QString package)
{
    if (refuseInvalidName(QStringLiteral("flutter pub remove ") + package.trimmed(), package))
        co_return false;
    QCoro::Task<bool> run = runFlutterPub(projectFolder, QStringList{QStringLiteral("remove"), package.trimmed()});
    const bool ok = co_await std::move(run);
    co_return ok;
}

} // namespace orvane
