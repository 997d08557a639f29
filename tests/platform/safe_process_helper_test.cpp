/*
 * Runs real shell scripts through SafeProcessHelper and checks what the child receives, what comes
 * back and how it is ended. The fixture writes the scripts into a temporary folder. Scripts report
 * progress by creating files and wait at named pipes, so the tests follow events instead of
 * guessing delays. Time limits are mostly driven by a fake clock, which moves only when a test
 * advances it, while the processes themselves run in real time. For the detached start, this
 * program runs a second copy of itself, chosen by an environment variable.
 */
#include "app/platform/safe_process_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/platform/child_process_mode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Run as a child of the detached-start test: starts the given script
// detached and ends at once, so the test sees whether the script outlives it.
int startDetachedAndEnd(const QByteArray &script)
{
    // An exception must not leave this function, so a failed start becomes exit code 3, which the
    // parent test tells apart from the 0 it expects.
    try {
        QCoro::waitFor(SafeProcessHelper::startDetached(QString::fromLocal8Bit(script), {}));
    } catch (...) {
        return 3;
    }
    return 0;
}
// Nothing reads the value. The initialiser matters, because it ties the function above to the
// environment variable in which the detached test passes the script path.
const bool g_detachChildMode = runAsChildWhenAsked("ORVANE_TEST_DETACH_CHILD", startDetachedAndEnd);

// Alive and not a zombie waiting to be reaped.
bool processRunning(qint64 pid)
{
    // A process that is gone has no such file and counts as not running. The same holds for pid 0,
    // which readPid returns when it has nothing to read.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The program name stands in brackets and may itself contain spaces or brackets, so the search
    // starts from the end. In "123 (sh) S 1" the bracket is at index 7 and the state letter at 9.
    const int close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

// Gives 0 for a file that is missing, still empty or not a number. A shell creates the file before
// it writes to it, so callers wait for a value above 0 and not just for the file.
qint64 readPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

class SafeProcessHelperTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A small executable shell script in the test's own folder.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        // Must be closed before the script is started: this writes out the buffered text, and
        // Linux refuses to execute a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // A named pipe a script waits on with `read go < gate`: the script goes on
    // only once the test releases it, whatever the machine's load.
    QString gate(const QString &name)
    {
        const QString path = dir.filePath(name);
        // Only the pipe is created here. Opening it is left to the script and to release, since an
        // ordinary open would block until the other side arrives.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    // Opening for writing succeeds once the script has opened the gate to
    // read, so this also waits for the script to get there.
    bool release(const QString &gatePath)
    {
        int fd = -1;
        if (!pumpUntil([&] {
                // Without a reader a non-blocking open fails at once instead of waiting, so the
                // event loop keeps turning between attempts. The close-on-exec flag keeps this end
                // of the pipe out of child processes.
                fd = ::open(QFile::encodeName(gatePath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0;
            }, 10000))
            return false;
        // The line break is needed, because the script's read waits for a complete line.
        const bool written = ::write(fd, "go\n", 3) == 3;
        ::close(fd);
        return written;
    }

    // Each test gets a fresh fixture and so a fresh folder, which is removed with its scripts,
    // pipes and marker files when the test ends.
    QTemporaryDir dir;
};

TEST_F(SafeProcessHelperTest, ArgumentsReachTheChildUnmangledWithAndWithoutShell)
{
    // Prints each argument in brackets on a line of its own, so an empty one shows as [] and a
    // split one as two lines.
    const QString echoArgs = script(QStringLiteral("echo-args"), "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    // Would be created if a shell carried out one of the two touch commands hidden in the
    // arguments.
    const QString marker = path(QStringLiteral("injected"));
    const QStringList arguments{QStringLiteral("two words"),
                                QStringLiteral("it's \"quoted\""),
                                QStringLiteral("$(touch %1)").arg(marker),
                                QStringLiteral("`touch %1`").arg(marker),
                                QStringLiteral("a;b|c&d>e<f"),
                                QString(),
                                QStringLiteral("*"),
                                QStringLiteral("~"),
                                QStringLiteral("$HOME"),
                                QStringLiteral("back\\slash")};
    QString expected;
    for (const QString &a : arguments)
        expected += QLatin1Char('[') + a + QStringLiteral("]\n");

    // Both ways must give the same text, so quoting for the shell may neither add nor lose
    // anything.
    for (const bool runInShell : {false, true}) {
        SCOPED_TRACE(runInShell ? "through the shell" : "direct");
        const ProcessResult result =
            runTask(SafeProcessHelper::run(echoArgs, arguments, {.runInShell = runInShell}));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.stdoutText, expected);
        EXPECT_EQ(result.stderrText, QString());
    }
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(SafeProcessHelperQuoting, PosixShellQuoteTable)
{
    // Text made up only of harmless characters stays bare, and the rest goes into single quotes.
    // Empty text becomes '' so that the argument does not vanish. A single quote cannot stand
    // inside single quotes, so "it's" closes them, adds an escaped quote and opens them again.
    const struct {
        QString text;
        QString quoted;
    } cases[] = {
        {QString(), QStringLiteral("''")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("/usr/bin/tool-1.2_x"), QStringLiteral("/usr/bin/tool-1.2_x")},
        {QStringLiteral("--flag=a,b:c@d%e+f"), QStringLiteral("--flag=a,b:c@d%e+f")},
        {QStringLiteral("/path with space/x"), QStringLiteral("'/path with space/x'")},
        {QStringLiteral("a&b"), QStringLiteral("'a&b'")},
        {QStringLiteral("say \"hi\""), QStringLiteral("'say \"hi\"'")},
        {QStringLiteral("it's"), QStringLiteral("'it'\\''s'")},
        {QStringLiteral("$(id)"), QStringLiteral("'$(id)'")},
        {QStringLiteral("`id`"), QStringLiteral("'`id`'")},
        {QStringLiteral("*.txt"), QStringLiteral("'*.txt'")},
        {QStringLiteral("~"), QStringLiteral("'~'")},
        {QStringLiteral("a\nb"), QStringLiteral("'a\nb'")},
        {QStringLiteral("caf\u00e9"), QStringLiteral("'caf\u00e9'")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SafeProcessHelper::posixShellQuote(c.text), c.quoted) << c.text.toStdString();

    // The program path is quoted by the same rule as its arguments, and the empty argument keeps
    // its place in the line.
    EXPECT_EQ(SafeProcessHelper::posixShellCommandLine(QStringLiteral("/opt/my tool"),
                                                       {QStringLiteral("run"), QString(), QStringLiteral("a;b")}),
              QStringLiteral("'/opt/my tool' run '' 'a;b'"));
}

TEST(SafeProcessHelperShellRule, BatchAndCommandFilesGoThroughTheShell)
{
    // Case and surrounding blanks are ignored, but only the last extension counts, so
    // "cmd.bat.txt" runs directly. A shell that was asked for is used whatever the name.
    const struct {
        const char *executable;
        bool requested;
        bool shell;
    } cases[] = {
        {"build.bat", false, true},   {"BUILD.CMD  ", false, true}, {" gradlew.Cmd\t", false, true},
        {"tool.exe", false, false},   {"tool.exe", true, true},     {"flutter", false, false},
        {"cmd.bat.txt", false, false}, {"npm", true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SafeProcessHelper::resolveRunInShell(QString::fromLatin1(c.executable), c.requested), c.shell)
            << c.executable;
}

TEST_F(SafeProcessHelperTest, OutputExitCodeWorkingFolderAndEnvironment)
{
    // One script reports everything at once: three variables, its folder, a line on the error
    // stream, and an exit code taken from its first argument, or 0 without one.
    const QString tool = script(QStringLiteral("tool"),
                                "printf 'out:%s:%s:%s\\n' \"$ORVANE_T_ADDED\" \"$ORVANE_T_REPLACED\" "
                                "\"$ORVANE_T_INHERITED\"\n"
                                "pwd\n"
                                "printf 'err line\\n' >&2\n"
                                "exit ${1:-0}");
    // Set in the test process itself, so both reach the child by inheritance unless the options
    // override them.
    qputenv("ORVANE_T_REPLACED", "old");
    qputenv("ORVANE_T_INHERITED", "kept");
    QDir(dir.path()).mkdir(QStringLiteral("work"));
    // The folder must exist first, since canonicalPath gives empty text for a missing one.
    // Resolving links keeps the comparison with the output of pwd independent of where temporary
    // folders live.
    const QString work = QDir(path(QStringLiteral("work"))).canonicalPath();
    // The given variables are laid over the inherited ones. ORVANE_T_INHERITED is not listed here
    // and must still arrive as "kept".
    const ProcessRunOptions options{.workingDirectory = work,
                                    .environment = {{QStringLiteral("ORVANE_T_ADDED"), QStringLiteral("new")},
                                                    {QStringLiteral("ORVANE_T_REPLACED"), QStringLiteral("over")}}};

    const ProcessResult plain = runTask(SafeProcessHelper::run(tool, {QStringLiteral("3")}, options));
    EXPECT_EQ(plain.exitCode, 3);
    EXPECT_EQ(plain.stdoutText, QStringLiteral("out:new:over:kept\n") + work + QLatin1Char('\n'));
    EXPECT_EQ(plain.stderrText, QStringLiteral("err line\n"));

    const ProcessResult bounded =
        runTask(SafeProcessHelper::runWithTimeout(tool, {QStringLiteral("0")}, 10000, options));
    EXPECT_EQ(bounded.exitCode, 0);
    EXPECT_EQ(bounded.stdoutText, plain.stdoutText);
    EXPECT_EQ(bounded.stderrText, plain.stderrText);

    // Without options the child inherits the environment and folder as they are.
    const ProcessResult inherited = runTask(SafeProcessHelper::run(tool, {}));
    // The added variable is now empty and the replaced one is back to "old", so the earlier
    // options left no trace in this process.
    EXPECT_EQ(inherited.stdoutText.section(QLatin1Char('\n'), 0, 0), QStringLiteral("out::old:kept"));
    EXPECT_EQ(inherited.stdoutText.section(QLatin1Char('\n'), 1, 1), QDir::currentPath());
    // The variables belong to the whole process, so they are removed before other tests run.
    qunsetenv("ORVANE_T_REPLACED");
    qunsetenv("ORVANE_T_INHERITED");
}

TEST_F(SafeProcessHelperTest, ChildReadingInputSeesEndOfFileInsteadOfHanging)
{
    // cat returns only at the end of its input, so "done" is printed only if the child's input is
    // closed or empty.
    const QString reader = script(QStringLiteral("reader"), "cat; echo done");
    EXPECT_EQ(runTask(SafeProcessHelper::run(reader, {})).stdoutText, QStringLiteral("done\n"));
}

TEST_F(SafeProcessHelperTest, MalformedUtf8FailsRunButIsReplacedWhenBounded)
{
    // Octal 377 is the byte 0xFF, which never occurs in valid UTF-8.
    const QString bad = script(QStringLiteral("bad-bytes"), "printf 'ok\\377\\n'");
    EXPECT_THROW(
        {
            try {
                runTask(SafeProcessHelper::run(bad, {}));
            } catch (const OrvaneError &e) {
                EXPECT_EQ(e.kind(), OrvaneError::Kind::Format);
                // Passed on after its kind has been checked, because the outer expectation needs
                // to see the exception too.
                throw;
            }
        },
        OrvaneError);
    const ProcessResult bounded = runTask(SafeProcessHelper::runWithTimeout(bad, {}, 10000));
    // The bad byte alone becomes one replacement character, and the text around it survives.
    EXPECT_EQ(bounded.stdoutText, QStringLiteral("ok\uFFFD\n"));
}

TEST_F(SafeProcessHelperTest, MissingExecutableIsAnOrdinaryResultForRunsAndAnErrorForStart)
{
    const QString missing = path(QStringLiteral("no-such-tool"));
    {
        LogCapture logs;
        const ProcessResult result =
            runTask(SafeProcessHelper::run(missing, {QStringLiteral("--token"), QStringLiteral("s3cr3t")}));
        // 127 is the code a shell uses for a command it cannot find, so callers can treat both
        // ways of running alike.
        EXPECT_EQ(result.exitCode, 127);
        EXPECT_EQ(result.stdoutText, QString());
        EXPECT_TRUE(result.stderrText.startsWith(QStringLiteral("ProcessException: ")))
            << result.stderrText.toStdString();
        // The message ends with the program path. Arguments are left out because they can hold
        // secrets, and the log is checked for that next.
        EXPECT_TRUE(result.stderrText.endsWith(QStringLiteral("\n  Command: ") + missing));
        EXPECT_FALSE(logs.contains(QStringLiteral("s3cr3t")));
        const QStringList expected{QStringLiteral("SafeProcessHelper: ") + missing + QStringLiteral(" missing — ") +
                                   result.stderrText};
        EXPECT_EQ(logs.lines(), expected);
    }
    {
        LogCapture logs;
        const ProcessResult result = runTask(SafeProcessHelper::runWithTimeout(missing, {}, 5000));
        EXPECT_EQ(result.exitCode, 127);
        // Two lines, because the bounded run goes through start, which logs the failure first, and
        // then reports its own result.
        ASSERT_EQ(logs.lines().size(), 2);
        EXPECT_TRUE(logs.lines().at(0).startsWith(QStringLiteral("SafeProcessHelper.start: ") + missing +
                                                  QStringLiteral(" missing — ProcessException: ")));
        EXPECT_TRUE(logs.lines().at(1).startsWith(QStringLiteral("SafeProcessHelper: ") + missing));
    }
    {
        LogCapture logs;
        // There is no process to hand back, so here the failure has to be an exception.
        EXPECT_THROW(runTask(SafeProcessHelper::start(missing, {})), ProcessException);
        EXPECT_EQ(logs.count(QStringLiteral("SafeProcessHelper.start: %1 missing — ").arg(missing)), 1);
    }
    // Through the shell the shell itself reports the missing tool, with the same code.
    {
        LogCapture logs;
        // The .CMD ending sends the call through the shell although none was asked for. The shell
        // itself starts properly, so the helper has nothing to log.
        const ProcessResult viaShell = runTask(SafeProcessHelper::run(path(QStringLiteral("no-such-tool.CMD")), {}));
        EXPECT_EQ(viaShell.exitCode, 127);
        EXPECT_TRUE(viaShell.stderrText.contains(QStringLiteral("not found"))) << viaShell.stderrText.toStdString();
        EXPECT_TRUE(logs.lines().isEmpty());
    }
}

TEST_F(SafeProcessHelperTest, StartedProcessTakesInputStreamsOutputAndCanBeKilled)
{
    // tr goes on reading until its input ends, so the script can finish only after closeStdin.
    const QString upper = script(QStringLiteral("upper"), "tr a-z A-Z; echo bye >&2");
    auto process = runTask(SafeProcessHelper::start(upper, {}));
    QByteArray out;
    QByteArray err;
    bool outDone = false;
    Subscription outSub = process->listenStdout([&](const QByteArray &c) { out += c; }, [&] { outDone = true; });
    Subscription errSub = process->listenStderr([&](const QByteArray &c) { err += c; });
    process->writeBytes("hello ");
    process->writeBytes("world\n");
    runTask(process->closeStdin());
    // Once the exit code is known, all output and the end of the output stream must have been
    // delivered, since the checks below do not wait any further.
    EXPECT_EQ(runTask(process->exitCode()), 0);
    EXPECT_EQ(out, QByteArray("HELLO WORLD\n"));
    EXPECT_EQ(err, QByteArray("bye\n"));
    EXPECT_TRUE(outDone);
    // After the exit, input and signals are dropped quietly.
    process->writeBytes("late");
    runTask(process->closeStdin());
    EXPECT_FALSE(process->kill());

    // A child that shut its input: writes and the close go nowhere, quietly.
    // It stays until released, so the writes meet a live child that reads nothing.
    const QString deafGate = gate(QStringLiteral("deaf.gate"));
    // Closes its input before creating the marker file, so once the file exists a write is sure to
    // find no reader.
    const QString deaf = script(QStringLiteral("deaf"), "exec 0<&-; touch " + path(QStringLiteral("deaf")).toUtf8() +
                                                            "; read go < " + deafGate.toUtf8());
    auto notReading = runTask(SafeProcessHelper::start(deaf, {}));
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(path(QStringLiteral("deaf"))); }));
    // 1 << 20 is 1,048,576 bytes, more than a pipe holds by default, so the data could not simply
    // disappear into the buffer.
    notReading->writeBytes(QByteArray(1 << 20, 'x'));
    processEvents(); // the write meets the closed pipe
    // Observed and not awaited, so that the close is requested while the child is still held at
    // the gate.
    auto closing = observe(notReading->closeStdin());
    ASSERT_TRUE(release(deafGate));
    EXPECT_EQ(runTask(notReading->exitCode()), 0);
    ASSERT_TRUE(pumpUntil([&] { return closing->done; }));
    EXPECT_FALSE(closing->error);

    // The marker comes after the echo, so the output is already written when the kill arrives.
    // exec puts sleep in place of the shell, so the signal reaches it directly.
    const QString sleeper =
        script(QStringLiteral("sleeper"), "echo up; touch " + path(QStringLiteral("up")).toUtf8() + "; exec sleep 30");
    auto running = runTask(SafeProcessHelper::start(sleeper, {}));
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(path(QStringLiteral("up"))); }));
    ASSERT_TRUE(running->kill());
    // Death by a signal is reported as the negative signal number, here -15, which keeps it apart
    // from ordinary exit codes.
    EXPECT_EQ(runTask(running->exitCode()), -SIGTERM);
    // A listener that comes after the output still gets all of it.
    QByteArray late;
    bool lateDone = false;
    Subscription lateSub = running->listenStdout([&](const QByteArray &c) { late += c; }, [&] { lateDone = true; });
    // Checked without turning the event loop, so the kept output must be handed over during the
    // listenStdout call itself.
    EXPECT_EQ(late, QByteArray("up\n"));
    EXPECT_TRUE(lateDone);
}

TEST_F(SafeProcessHelperTest, TimeOutTerminatesThenKillsTheWholeGroup)
{
    FakeClock clock;
    // Ignores the terminate signal, and so does the child it starts.
    const QString stubborn = script(QStringLiteral("stubborn"),
                                    "trap '' TERM\n"
                                    "sleep 60 &\n"
                                    "echo $! > " + path(QStringLiteral("child.pid")).toUtf8() + "\n"
                                    "echo $$ > " + path(QStringLiteral("ready")).toUtf8() + "\n"
                                    "wait");
    auto run = observe(SafeProcessHelper::runWithTimeout(stubborn, {}, 1000));
    // Both conditions are needed. Before "ready" the signal might not be ignored yet, and without
    // a pending timer the clock would be advanced before the limit had started.
    ASSERT_TRUE(pumpUntil([&] { return readPid(path(QStringLiteral("ready"))) > 0 && clock.pendingTimers() > 0; }));
    const qint64 shellPid = readPid(path(QStringLiteral("ready")));
    const qint64 childPid = readPid(path(QStringLiteral("child.pid")));
    ASSERT_GT(childPid, 0);

    clock.advance(1000); // terminate signal, ignored
    processEvents();
    EXPECT_FALSE(run->done);
    // One millisecond short of the five seconds allowed after the terminate signal: 4999 must
    // change nothing, and the single step below completes 5000.
    clock.advance(4999);
    processEvents();
    EXPECT_FALSE(run->done);
    EXPECT_TRUE(processRunning(shellPid));
    clock.advance(1); // kill signal to the group
    ASSERT_TRUE(pumpUntil([&] { return run->done; }));
    // Has to stop the test when there is no error, because rethrowing an empty exception pointer
    // is undefined.
    ASSERT_TRUE(run->error);
    try {
        std::rethrow_exception(run->error);
    } catch (const ProcessTimeoutException &e) {
        EXPECT_EQ(e.message(), stubborn + QStringLiteral(" timed out after 1s"));
        EXPECT_EQ(e.kind(), OrvaneError::Kind::Timeout);
        EXPECT_EQ(e.durationMs(), 1000);
    }
    // The inner sleep would last 60 seconds, so its early end shows that the signal reached the
    // group and not just the shell.
    EXPECT_TRUE(pumpUntil([&] { return !processRunning(shellPid) && !processRunning(childPid); }));
}

TEST_F(SafeProcessHelperTest, TimeOutMessageNamesWholeSeconds)
{
    const QString sleeper = script(QStringLiteral("sleeper"), "exec sleep 60");
    // Seconds are cut off, not rounded: 1500 ms reads as 1 and 999 ms as 0.
    const struct {
        qint64 timeoutMs;
        const char *seconds;
    } cases[] = {{90000, "90"}, {1500, "1"}, {999, "0"}};
    for (const auto &c : cases) {
        // A new clock for each case, so no timer left from the case before can satisfy the wait
        // below.
        FakeClock clock;
        auto run = observe(SafeProcessHelper::runWithTimeout(sleeper, {}, c.timeoutMs));
        // The limit runs from the moment the child has started.
        ASSERT_TRUE(pumpUntil([&] { return clock.pendingTimers() > 0; }));
        clock.advance(c.timeoutMs); // the terminate signal ends it
        ASSERT_TRUE(pumpUntil([&] { return run->done; }));
        EXPECT_EQ(errorText(run->error),
                  QStringLiteral("TimeoutException: %1 timed out after %2s").arg(sleeper, QLatin1String(c.seconds)));
    }
}

TEST_F(SafeProcessHelperTest, TimeOutInRealTimeEndsTheChild)
{
    // exec keeps the process id, so the number written by the shell is also that of sleep.
    const QString sleeper = script(QStringLiteral("sleeper"), "echo $$ > " + path(QStringLiteral("pid")).toUtf8() +
                                                                  "\nexec sleep 60");
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(runTask(SafeProcessHelper::runWithTimeout(sleeper, {}, 300)), ProcessTimeoutException);
    // Well below the five seconds before a kill signal, so the terminate signal alone must have
    // ended the child.
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_TRUE(pumpUntil([&] { return !processRunning(readPid(path(QStringLiteral("pid")))); }));

    // A child that ends in time gives its result.
    const QString quick = script(QStringLiteral("quick"), "echo fine; exit 4");
    const ProcessResult result = runTask(SafeProcessHelper::runWithTimeout(quick, {}, 5000));
    // A non-zero exit code within the limit is an ordinary result, not an error.
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.stdoutText, QStringLiteral("fine\n"));
}

TEST_F(SafeProcessHelperTest, DetachedProgramOutlivesTheProcessThatStartedIt)
{
    // The program notes its streams and itself, then waits at a gate: the
    // test opens it only after the process that started it has ended.
    const QString detachedGate = gate(QStringLiteral("detached.gate"));
    const QString streams = path(QStringLiteral("detached.streams"));
    const QString report = path(QStringLiteral("detached.report"));
    const QString done = path(QStringLiteral("detached.done"));
    // Asks for the shell's own descriptors through $$, since readlink has a pipe as its output
    // here. Field 6 of the stat line is the session id. The report is written under another name
    // and then renamed, so it never appears half written.
    const QString detached = script(
        QStringLiteral("detached"),
        // Read first, written after: the shell redirects its own output to write.
        "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
        "echo \"$streams\" > " + streams.toUtf8() + "\n"
        "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > " + report.toUtf8() + ".tmp\n"
        "mv " + report.toUtf8() + ".tmp " + report.toUtf8() + "\n"
        "read go < " + detachedGate.toUtf8() + "\n"
        "touch " + done.toUtf8());
    // A child copy of this program starts the script detached and ends at once.
    const ProcessResult starter = runTask(SafeProcessHelper::run(
        QCoreApplication::applicationFilePath(), {},
        {.environment = {{QStringLiteral("ORVANE_TEST_DETACH_CHILD"), detached}}}));
    // Stops here if the starter failed, because no report would ever appear. The starter's error
    // text is shown to explain the failure.
    ASSERT_EQ(starter.exitCode, 0) << starter.stderrText.toStdString();

    // The starter has ended and been reaped; the program runs on, in a
    // session of its own, with no streams.
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(report); }, 10000));
    QFile reportFile(report);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = reportFile.readAll().trimmed().split(' ');
    ASSERT_EQ(fields.size(), 2);
    const qint64 pid = fields[0].toLongLong();
    const qint64 sid = fields[1].toLongLong();
    // A failed check must not leave the program waiting at its gate forever.
    const auto stopLeftover = qScopeGuard([pid] {
        if (processRunning(pid))
            ::kill(pid_t(pid), SIGKILL);
    });
    EXPECT_TRUE(processRunning(pid));
    EXPECT_GT(sid, 0);
    // A session different from the test's own means that the program does not end along with the
    // terminal or session of its starter.
    EXPECT_NE(sid, qint64(getsid(0)));
    QFile streamsFile(streams);
    ASSERT_TRUE(streamsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(streamsFile.readAll(), QByteArray("/dev/null\n/dev/null\n/dev/null\n"));
    // The program is still held at its gate, so the file found later can only have been made after
    // the release.
    EXPECT_FALSE(QFile::exists(done));

    ASSERT_TRUE(release(detachedGate));
    EXPECT_TRUE(pumpUntil([&] { return QFile::exists(done); }, 10000));

    // Detached does not mean unnoticed: a program that cannot be started still raises the error in
    // the caller.
    EXPECT_THROW(runTask(SafeProcessHelper::startDetached(path(QStringLiteral("no-such-helper")), {})),
                 ProcessException);
}

} // namespace
