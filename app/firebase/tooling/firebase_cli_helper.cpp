#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_settings.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/flutter_process_helper.h"
#include "app/toolchain/orvane_runtime_paths.h"
#include "app/toolchain/orvane_shell_environment_helper.h"
#include "app/ui/task_progress.h"

#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>

#include <qcoro/qcorofuture.h>

#include <csignal>

namespace orvane {

namespace {

// The first of the exit and the time limit decides the run.
struct FirebaseRunOutcome {
    QPromise<std::optional<int>> promise;
    bool settled = false;

    FirebaseRunOutcome() { promise.start(); }
    void settle(std::optional<int> code)
    {
        if (std::exchange(settled, true))
            return;
        promise.addResult(code);
        promise.finish();
    }
};

QCoro::Task<void> firebaseForwardExit(std::shared_ptr<OrvaneProcess> process, std::shared_ptr<FirebaseRunOutcome> outcome)
{
    const int code = co_await process->exitCode();
    outcome->settle(code);
}

QString firebaseStrictUtf8(const QByteArray &bytes, const char *stream)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("Invalid UTF-8 in %1").arg(QLatin1String(stream)));
    return text;
}

FirebaseCliResult firebaseFailure(const QString &description)
{
    return FirebaseCliResult{1, QString(), description};
}

FirebaseCliHelper::Version firebaseMinimumPin()
{
    return {15, 6, 0};
}

} // namespace

QString FirebaseCliHelper::missingToolHint(const QString &program)
{
    const QString name = QFileInfo(program.trimmed()).fileName().toLower();
    if (name == QLatin1String("firebase") || name == QLatin1String("npx") || name == QLatin1String("npm") ||
        name == QLatin1String("node"))
        return QStringLiteral("Install the Debian packages nodejs and npm.");
    if (name == QLatin1String("java") || name == QLatin1String("keytool"))
        return QStringLiteral("Install the Debian package openjdk-17-jdk-headless.");
    if (name == QLatin1String("flutter") || name == QLatin1String("dart") || name == QLatin1String("flutterfire"))
        return QStringLiteral("Install the Flutter SDK.");
    if (name == QLatin1String("gcloud"))
        return QStringLiteral("Install the Google Cloud CLI.");
    return QString();
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::_runCommand(QStringList arguments, QString executable,
                                                              qint64 timeoutMs, CommandOptions options)
{
    std::shared_ptr<OrvaneProcess> process;
    try {
        const Environment environment = options.environment ? *options.environment : _environment();
        QString program = executable.trimmed();
        if (!program.contains(QLatin1Char('/'))) {
            // Found on the child's own search path, not the program's.
            const std::optional<QString> found = OrvaneShellEnvironmentHelper::findOnPath(program, environment);
            if (!found) {
                const QString description = (program + QStringLiteral(" was not found. ") + missingToolHint(program)).trimmed();
                log(QStringLiteral("FirebaseCliHelper: ") + description);
                co_return firebaseFailure(description);
            }
            program = *found;
        }
        ProcessRunOptions start;
        start.workingDirectory = options.workingDirectory;
        start.environment = environment;
        start.runInShell = OrvaneShellEnvironmentHelper::requiresWindowsShell(program);
        try {
            QCoro::Task<std::shared_ptr<OrvaneProcess>> starting = SafeProcessHelper::start(program, arguments, start);
            process = co_await std::move(starting);
        } catch (const ProcessException &error) {
            co_return firebaseFailure((error.text() + u' ' + missingToolHint(program)).trimmed());
        }
        co_await process->closeStdin();
        auto out = std::make_shared<QByteArray>();
        auto err = std::make_shared<QByteArray>();
        auto progressDecoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
        const bool reportProgress = options.reportProgress;
        Subscription outSub = process->listenStdout([out, progressDecoder, reportProgress](const QByteArray &chunk) {
            *out += chunk;
            if (!reportProgress)
                return;
            const QString text = progressDecoder->decode(chunk);
            if (!text.trimmed().isEmpty() && appContainer().hasPort<TaskProgress>())
                appContainer().port<TaskProgress>().updateFromLog(text);
        });
        Subscription errSub = process->listenStderr([err](const QByteArray &chunk) { *err += chunk; });

        auto outcome = std::make_shared<FirebaseRunOutcome>();
        TimerHandle limit = Clock::instance().singleShot(timeoutMs, [outcome] { outcome->settle(std::nullopt); });
        spawn(firebaseForwardExit(process, outcome), QStringLiteral("FirebaseCliHelper._runCommand"));
        QFuture<std::optional<int>> finished = outcome->promise.future();
        const std::optional<int> exitCode = co_await finished;
        limit.cancel();
        outSub.cancel();
        errSub.cancel();
        if (!exitCode) {
            process->kill(SIGKILL);
            co_return FirebaseCliResult{124, QString(),
                                        QStringLiteral("TimeoutException after %1 ms: Process timed out").arg(timeoutMs)};
        }
        const QString stdoutText = firebaseStrictUtf8(*out, "standard output");
        const QString stderrText = firebaseStrictUtf8(*err, "standard error");
        co_return FirebaseCliResult{*exitCode, stdoutText, stderrText};
    } catch (...) {
        if (process && !process->hasExited())
            process->kill(SIGKILL);
        co_return firebaseFailure(errorText(std::current_exception()));
    }
}

FirebaseCliHelper::Environment FirebaseCliHelper::_environment()
{
    Environment environment = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    if (const std::optional<QString> home = OrvaneShellEnvironmentHelper::realUserHome(); home && !home->isEmpty()) {
        // The CLI then keeps its credential file where this program writes it.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), *home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("HOME"), *home);
    }
    QStringList folders;
    const auto addParentOf = [&folders](const std::function<QString()> &resolve) {
        try {
            const QString path = resolve();
            if (!path.contains(QLatin1Char('/')))
                return;
            const QString parent = QFileInfo(path).absolutePath();
            if (!parent.isEmpty() && !folders.contains(parent))
                folders.append(parent);
        } catch (...) {
            // No SDK: the tools run without it.
        }
    };
    addParentOf(&FlutterProcessHelper::resolveDartPath);
    addParentOf(&FlutterProcessHelper::resolveFlutterPath);
    if (!folders.isEmpty()) {
        const QString path = environment.value(QStringLiteral("PATH"));
        if (!path.isEmpty())
            folders.append(path);
        environment.insert(QStringLiteral("PATH"), folders.join(QLatin1Char(':')));
    }
    return environment;
}

QStringList FirebaseCliHelper::_firebaseCliArgs(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return arguments;
    QString command = arguments.first();
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            command = argument;
            break;
        }
    }
    if (command == QLatin1String("login") || command.startsWith(QLatin1String("login:")))
        return arguments;
    if (arguments.contains(QStringLiteral("--non-interactive")))
        return arguments;
    return QStringList{QStringLiteral("--non-interactive")} + arguments;
}

QString FirebaseCliHelper::pinnedFirebaseToolsVersion()
{
    static const QRegularExpression exact(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\z"));
    const QString configured =
        AppSettings::value(QStringLiteral("firebaseToolsVersion"), defaultFirebaseToolsVersion).trimmed();
    const std::optional<Version> version = parseFirebaseToolsVersion(configured);
    // Only an exact release reaches npm, and never one older than the
    // deploys need.
    if (!exact.match(configured).hasMatch() || !version || !firebaseToolsVersionAtLeast(*version, firebaseMinimumPin()))
        return defaultFirebaseToolsVersion;
    return configured;
}

QString FirebaseCliHelper::pinnedFlutterfireCliVersion()
{
    static const QRegularExpression exact(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\z"));
    const QString configured =
        AppSettings::value(QStringLiteral("flutterfireCliVersion"), defaultFlutterfireCliVersion).trimmed();
    return exact.match(configured).hasMatch() ? configured : defaultFlutterfireCliVersion;
}

std::optional<QString> FirebaseCliHelper::_pinnedFirebaseExecutable()
{
    const QString path = OrvaneRuntimePaths::firebaseToolsBinPath(OrvaneRuntimePaths::appDataRoot()) +
                         QStringLiteral("/firebase");
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return std::nullopt;
    return path;
}

std::optional<QString> FirebaseCliHelper::_resolveFirebaseExecutable()
{
    // The child's PATH ends with the program's own copy, so a user's
    // installation is found first.
    return OrvaneShellEnvironmentHelper::findOnPath(QStringLiteral("firebase"), _environment());
}

std::optional<QString> FirebaseCliHelper::_resolveNpmExecutable()
{
    return OrvaneShellEnvironmentHelper::findOnPath(QStringLiteral("npm"), _environment());
}

std::optional<QString> FirebaseCliHelper::_resolveNodeExecutable()
{
    return OrvaneShellEnvironmentHelper::findOnPath(QStringLiteral("node"),
                                                    OrvaneShellEnvironmentHelper::augmentedShellEnvironment());
}

QString FirebaseCliHelper::_resolveFlutterfireExecutable()
{
    if (const std::optional<QString> found =
            OrvaneShellEnvironmentHelper::findOnPath(QStringLiteral("flutterfire"), _environment()))
        return *found;
    if (const std::optional<QString> home = OrvaneShellEnvironmentHelper::realUserHome(); home && !home->isEmpty()) {
        const QString activated = *home + QStringLiteral("/.pub-cache/bin/flutterfire");
        if (QFileInfo(activated).isFile())
            return activated;
    }
    return QStringLiteral("flutterfire");
}

QString FirebaseCliHelper::_resolveDartExecutable()
{
    try {
        const QString dart = FlutterProcessHelper::resolveDartPath();
        if (!dart.trimmed().isEmpty() && QFileInfo(dart).isFile())
            return dart;
    } catch (...) {
        // No SDK: a Dart of its own may still be installed.
    }
    if (const std::optional<QString> found = OrvaneShellEnvironmentHelper::findOnPath(QStringLiteral("dart"), _environment()))
        return *found;
    return QStringLiteral("dart");
}

bool FirebaseCliHelper::_canRunDart()
{
    const QString dart = _resolveDartExecutable();
    if (dart != QLatin1String("dart") && QFileInfo(dart).isFile())
        return true;
    return OrvaneShellEnvironmentHelper::findOnPath(QStringLiteral("dart"), _environment()).has_value();
}

QCoro::Task<bool> FirebaseCliHelper::_ensureFlutterfireActivated()
{
    if (!_canRunDart())
        co_return false;
    const QStringList arguments{QStringLiteral("pub"), QStringLiteral("global"), QStringLiteral("activate"),
                                QStringLiteral("flutterfire_cli"), pinnedFlutterfireCliVersion()};
    QCoro::Task<FirebaseCliResult> activating =
        _runCommand(arguments, _resolveDartExecutable(), kFlutterfireActivateTimeoutMs);
    const FirebaseCliResult result = co_await std::move(activating);
    if (result.exitCode == 0)
        co_return true;
    log(QStringLiteral("FirebaseCliHelper: flutterfire_cli activate warning — ") + result.combinedOutput());
    co_return false;
}

std::optional<QString> FirebaseCliHelper::_resolveGcloudExecutable()
{
    return OrvaneShellEnvironmentHelper::findOnPath(QStringLiteral("gcloud"), _environment());
}

std::optional<FirebaseCliHelper::Version> FirebaseCliHelper::parseFirebaseToolsVersion(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return Version{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

bool FirebaseCliHelper::firebaseToolsVersionAtLeast(const Version &installed, const Version &minimum)
{
    for (int i = 0; i < 3; ++i) {
        if (installed[i] != minimum[i])
            return installed[i] > minimum[i];
    }
    return true;
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::_runFirebaseInvocation(QStringList arguments, RunOptions options)
{
    const std::optional<QString> found = _resolveFirebaseExecutable();
    if (!found)
        co_return firebaseFailure(toolsNotInstalledMessage);
    QString executable = *found;
    const std::optional<QString> pinned = _pinnedFirebaseExecutable();
    if (options.minimumToolsVersion && pinned && executable != *pinned) {
        QCoro::Task<FirebaseCliResult> probing =
            _runCommand({QStringLiteral("--version")}, executable, kVersionProbeTimeoutMs);
        const FirebaseCliResult probe = co_await std::move(probing);
        const std::optional<Version> version =
            probe.exitCode == 0 ? parseFirebaseToolsVersion(probe.stdoutText) : std::nullopt;
        if (!version || !firebaseToolsVersionAtLeast(*version, *options.minimumToolsVersion))
            executable = *pinned;
    }
    CommandOptions command;
    command.workingDirectory = options.workingDirectory;
    command.reportProgress = options.reportProgress;
    QCoro::Task<FirebaseCliResult> running = _runCommand(arguments, executable, options.timeoutMs, command);
    const FirebaseCliResult result = co_await std::move(running);
    co_return result;
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::runFirebase(QStringList arguments, RunOptions options)
{
    if (options.hydrateVault) {
        QCoro::Task<void> copying = _materializeVaultCredentialsIfNeeded();
        co_await std::move(copying);
    }
    QCoro::Task<FirebaseCliResult> running = _runFirebaseInvocation(_firebaseCliArgs(arguments), options);
    const FirebaseCliResult result = co_await std::move(running);
    co_return result;
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::runFlutterfire(QStringList arguments, QString workingDirectory)
{
    QCoro::Task<void> copying = _materializeVaultCredentialsIfNeeded();
    co_await std::move(copying);
    QCoro::Task<bool> activating = _ensureFlutterfireActivated();
    (void)co_await std::move(activating);
    CommandOptions command;
    command.workingDirectory = workingDirectory;
    QCoro::Task<FirebaseCliResult> running =
        _runCommand(arguments, _resolveFlutterfireExecutable(), kFlutterfireTimeoutMs, command);
    const FirebaseCliResult result = co_await std::move(running);
    co_return result;
}

} // namespace orvane
