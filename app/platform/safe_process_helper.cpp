/*
 * Starts command-line tools as child processes, collects their output and exit code, and can bound
 * their run time. run() and start() call startChild() directly, runWithTimeout() reaches it
 * through start(); it chooses a direct or shell start, builds the environment, puts the child in
 * its own process group and waits until it runs or fails. The group ids are kept in a
 * mutex-guarded list, from which killChildGroups() works. A failed start is thrown by start() but
 * becomes exit code 127 in the two run functions. startDetached() uses none of this.
 */
#include "app/platform/safe_process_helper.h"

#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/spawn.h"

#include <QFuture>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPromise>
#include <QRegularExpression>
#include <QStringDecoder>

#include <qcoro/qcorofuture.h>

#include <mutex>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace orvane {

namespace detail {
// A result that the first of several sources decides; later ones are dropped.
template<typename T>
struct SafeProcessFirstResult {
    QPromise<T> promise;
    // A plain flag, not an atomic one: all sources have to settle on the same thread.
    bool settled = false;

    SafeProcessFirstResult() { promise.start(); }
    void settle(T value)
    {
        if (std::exchange(settled, true))
            return;
        promise.addResult(std::move(value));
        promise.finish();
    }
    QFuture<T> future() { return promise.future(); }
};
} // namespace detail

namespace {

const QString kPosixShell = QStringLiteral("/bin/sh");

// Resolves once the child has been exec'd, or has failed to start. (Waiting
// on started() alone would sit out a whole time-out for a missing tool.)
QCoro::Task<bool> childStarted(QProcess *process)
{
    // The state is checked before connecting, because a process that has already started or failed
    // will not send its signal again and the wait would never end.
    if (process->state() == QProcess::Running)
        co_return true;
    if (process->state() == QProcess::NotRunning)
        co_return false;
    auto outcome = std::make_shared<detail::SafeProcessFirstResult<bool>>();
    auto onStarted = QObject::connect(process, &QProcess::started, process, [outcome] { outcome->settle(true); });
    auto onError = QObject::connect(process, &QProcess::errorOccurred, process, [outcome](QProcess::ProcessError e) {
        // Other errors, such as a crash or a failed read, can occur after the start and say
        // nothing about it.
        if (e == QProcess::FailedToStart)
            outcome->settle(false);
    });
    QFuture<bool> future = outcome->future();
    const bool started = co_await future;
    QObject::disconnect(onStarted);
    QObject::disconnect(onError);
    co_return started;
}

QString decodeStrictUtf8(const QByteArray &bytes, const char *streamName)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of keeping it
    // for a next call, so the complete output has to be passed at once.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw OrvaneError(OrvaneError::Kind::Format,
                          QStringLiteral("Invalid UTF-8 in %1").arg(QLatin1String(streamName)));
    return text;
}

using BoundedExit = detail::SafeProcessFirstResult<std::optional<int>>;

// Both pointers are held by value in the coroutine frame, because this wait can outlast
// runWithTimeout() when that gives up on the child; a late settle() is then dropped.
QCoro::Task<void> forwardExitCode(std::shared_ptr<OrvaneProcess> process, std::shared_ptr<BoundedExit> bounded)
{
    const int code = co_await process->exitCode();
    bounded->settle(code);
}

// Guards g_childGroups. A child's pid serves as its group id, since each child makes itself group
// leader with setpgid(0, 0).
std::mutex g_childGroupsMutex;
std::vector<qint64> g_childGroups;

void rememberChildGroup(qint64 pid)
{
    std::lock_guard lock(g_childGroupsMutex);
    g_childGroups.push_back(pid);
}

void forgetChildGroup(qint64 pid)
{
    std::lock_guard lock(g_childGroupsMutex);
    std::erase(g_childGroups, pid);
}

} // namespace

void SafeProcessHelper::killChildGroups()
{
    // Swapping the list out keeps the lock short and empties it, so a second call does not signal
    // the same groups again.
    std::vector<qint64> groups;
    {
        std::lock_guard lock(g_childGroupsMutex);
        groups.swap(g_childGroups);
    }
    // A negative id addresses the whole process group, so the processes a tool has started are
    // killed with it.
    for (const qint64 group : groups)
        ::kill(-pid_t(group), SIGKILL);
}

QList<qint64> SafeProcessHelper::liveChildGroups()
{
    std::lock_guard lock(g_childGroupsMutex);
    return QList<qint64>(g_childGroups.begin(), g_childGroups.end());
}

bool SafeProcessHelper::resolveRunInShell(const QString &executable, bool runInShell)
{
    if (runInShell)
        return true;
    // A .bat or .cmd name forces a shell start even if the caller did not ask for one, in any
    // letter case and despite outer spaces: "Build.CMD" gives true.
    const QString name = executable.trimmed().toLower();
    return name.endsWith(QLatin1String(".bat")) || name.endsWith(QLatin1String(".cmd"));
}

QString SafeProcessHelper::posixShellQuote(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("''");
    // \z matches only at the very end of the text; $ would also match before a final line break
    // and let that through unquoted.
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+\\z"));
    if (plainWord.match(text).hasMatch())
        return text;
    QString quoted = text;
    // Nothing can be escaped inside single quotes, so each quote in the text closes the quoting,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The executable ls with the arguments "my dir" and "" gives ls 'my dir' '', so the shell splits
// the line back into the same words.
QString SafeProcessHelper::posixShellCommandLine(const QString &executable, const QStringList &arguments)
{
    QStringList words{posixShellQuote(executable)};
    for (const QString &argument : arguments)
        words.append(posixShellQuote(argument));
    return words.join(QLatin1Char(' '));
}

// Callers find the start error in the standard error text, as if the tool had printed it, and have
// no exception to handle.
ProcessResult SafeProcessHelper::missingExecutableResult(const QString &executable, const ProcessException &error)
{
    log(QStringLiteral("SafeProcessHelper: %1 missing — %2").arg(executable, error.text()));
    return ProcessResult{kMissingExecutableExitCode, QString(), error.text()};
}

QCoro::Task<std::shared_ptr<OrvaneProcess>> SafeProcessHelper::startChild(const QString &executable,
                                                                          const QStringList &arguments,
                                                                          const ProcessRunOptions &options)
{
    auto *process = new QProcess();
    // In a shell start the program launched is /bin/sh, so a missing tool does not fail the start:
    // the shell itself reports it and exits with 127.
    if (resolveRunInShell(executable, options.runInShell)) {
        process->setProgram(kPosixShell);
        process->setArguments({QStringLiteral("-c"), posixShellCommandLine(executable, arguments)});
    } else {
        process->setProgram(executable);
        process->setArguments(arguments);
    }
    if (!options.workingDirectory.isEmpty())
        process->setWorkingDirectory(options.workingDirectory);
    // With neither option set, the child inherits the environment unchanged. Removal comes before
    // insertion, so a name given in both ends up with the value from options.environment.
    if (!options.environment.isEmpty() || !options.withheldEnvironment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : options.withheldEnvironment)
            environment.remove(name);
        for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
            environment.insert(it.key(), it.value());
        process->setProcessEnvironment(environment);
    }
    // A group of its own, so that a time-out or kill reaches whatever the
    // tool started too (a shell's children, a build's compilers). The death
    // signal belongs to the forking thread, which is the main thread here.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed;
    // hence bare system calls and _exit() instead of exit().
    process->setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl(). If it died earlier, the
        // child has been adopted and its parent id differs.
        if (::getppid() != parent)
            ::_exit(1);
    });
    process->start(QIODevice::ReadWrite);
    const bool started = co_await childStarted(process);
    if (!started) {
        // Nothing else holds the QProcess yet, so the failure path has to release it, after taking
        // the error text from it.
        ProcessException error(process->errorString(), executable);
        process->deleteLater();
        throw error;
    }
    const qint64 pid = process->processId();
    rememberChildGroup(pid);
    // The handler carries its own copy of the pid, because processId() returns 0 once the process
    // is no longer running.
    QObject::connect(process, &QProcess::finished, process, [pid] { forgetChildGroup(pid); });
    co_return std::shared_ptr<OrvaneProcess>(new OrvaneProcess(process));
}

// The parameters are taken by value so that they live in this coroutine's frame; startChild()
// takes references and uses them across its own suspension.
QCoro::Task<std::shared_ptr<OrvaneProcess>> SafeProcessHelper::start(QString executable, QStringList arguments,
                                                                     ProcessRunOptions options)
{
    try {
        co_return co_await startChild(executable, arguments, options);
    } catch (const ProcessException &error) {
        log(QStringLiteral("SafeProcessHelper.start: %1 missing — %2").arg(executable, error.text()));
        throw;
    }
}

QCoro::Task<ProcessResult> SafeProcessHelper::run(QString executable, QStringList arguments,
                                                  ProcessRunOptions options)
{
    std::shared_ptr<OrvaneProcess> process;
    try {
        process = co_await startChild(executable, arguments, options);
    } catch (const ProcessException &error) {
        co_return missingExecutableResult(executable, error);
    }
    QByteArray out;
    QByteArray err;
    // The listeners write to locals of this frame, which stays alive until the output is done. The
    // subscriptions are declared after the buffers and are therefore destroyed before them.
    Subscription outSub = process->listenStdout([&out](const QByteArray &chunk) { out += chunk; });
    Subscription errSub = process->listenStderr([&err](const QByteArray &chunk) { err += chunk; });
    // Nothing is ever written to the child: a tool that waits for input
    // sees end-of-file instead of hanging the run.
    co_await process->closeStdin();
    const int exitCode = co_await process->exitCode();
    // Exit and end of output are awaited separately, so that decoding sees the complete bytes and
    // not a character cut in half.
    co_await process->outputDone();
    co_return ProcessResult{exitCode, decodeStrictUtf8(out, "standard output"),
                            decodeStrictUtf8(err, "standard error")};
}

QCoro::Task<ProcessResult> SafeProcessHelper::runWithTimeout(QString executable, QStringList arguments,
                                                             qint64 timeoutMs, ProcessRunOptions options)
{
    std::shared_ptr<OrvaneProcess> process;
    try {
        process = co_await start(executable, arguments, options);
    } catch (const ProcessException &error) {
        co_return missingExecutableResult(executable, error);
    }
    co_await process->closeStdin();
    // Shared buffers, unlike the locals in run(): this function can return while the child is
    // still alive, and the listeners then still own what they write to.
    auto out = std::make_shared<QByteArray>();
    auto err = std::make_shared<QByteArray>();
    Subscription outSub = process->listenStdout([out](const QByteArray &chunk) { *out += chunk; });
    Subscription errSub = process->listenStderr([err](const QByteArray &chunk) { *err += chunk; });

    // The escalation is laid out on the clock up front: terminate at the
    // limit, kill 5 s later, give up 5 s after that. Output ends with the
    // exit; a child given up on gets 3 s more for it, then what came is used.
    auto timedOut = std::make_shared<bool>(false);
    auto bounded = std::make_shared<BoundedExit>();
    auto &clock = Clock::instance();
    // With a timeoutMs of 10,000, SIGTERM goes out at 10 s, SIGKILL at 15 s, and the wait is given
    // up at 23 s.
    TimerHandle terminate = clock.singleShot(timeoutMs, [process, timedOut] {
        *timedOut = true;
        process->kill(SIGTERM);
    });
    TimerHandle kill = clock.singleShot(timeoutMs + kTerminateGraceMs, [process] { process->kill(SIGKILL); });
    TimerHandle giveUp = clock.singleShot(timeoutMs + kTerminateGraceMs + kKillGraceMs + kOutputGraceMs,
                                          [bounded] { bounded->settle(std::nullopt); });
    spawn(forwardExitCode(process, bounded), QStringLiteral("SafeProcessHelper.runWithTimeout.forwardExitCode"));
    QFuture<std::optional<int>> outcome = bounded->future();
    const std::optional<int> exitCode = co_await outcome;
    // Reached by the exit or by giving up, whichever came first; the timers are cancelled so that
    // no signal is sent after the outcome is known.
    terminate.cancel();
    kill.cancel();
    giveUp.cancel();
    outSub.cancel();
    errSub.cancel();
    // The flag decides, not the exit code: a child that reacts to SIGTERM by exiting with 0 still
    // counts as timed out, and its output is dropped.
    if (*timedOut)
        throw ProcessTimeoutException(executable, timeoutMs);
    co_return ProcessResult{exitCode.value_or(kUnkillableExitCode), QString::fromUtf8(*out), QString::fromUtf8(*err)};
}

QCoro::Task<void> SafeProcessHelper::startDetached(QString executable, QStringList arguments)
{
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    // The program may outlive the application, so its streams go to the null device and depend on
    // nothing the application holds open.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // QProcess starts detached programs in a session of their own and lets
    // init adopt them, so they run on after this process has gone.
    if (!process.startDetached())
        throw ProcessException(process.errorString(), executable);
    co_return;
}

} // namespace orvane
