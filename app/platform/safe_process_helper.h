#pragma once

#include "app/platform/orvane_process.h"
#include "app/platform/process_result.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvane {

struct ProcessRunOptions {
    // Empty: the application's current folder.
    QString workingDirectory;
    // Added to the inherited environment, replacing variables of the same name.
    QMap<QString, QString> environment;
    // Names taken out of the inherited environment (secrets a child must not
    // see); `environment` is added afterwards.
    QStringList withheldEnvironment;
    // Start through /bin/sh -c with the executable and every argument quoted
    // for the shell (so the shell finds the tool, nothing in the arguments is
    // ever read as shell syntax).
    bool runInShell = false;
};

// Every command-line tool of the system starts here. The executable and its
// arguments always travel as a list; no command text is ever assembled from
// input without quoting.
class SafeProcessHelper {
public:
    static constexpr int kMissingExecutableExitCode = 127;
    static constexpr int kUnkillableExitCode = -1;
    static constexpr qint64 kTerminateGraceMs = 5000;
    static constexpr qint64 kKillGraceMs = 5000;
    static constexpr qint64 kOutputGraceMs = 3000;

    // Runs to completion. A tool that cannot be started gives exit code 127
    // instead of an error; output that is not valid UTF-8 fails the run.
    static QCoro::Task<ProcessResult> run(QString executable, QStringList arguments,
                                          ProcessRunOptions options = {});

    // Like run, bounded: after `timeoutMs` the child gets the terminate
    // signal, 5 s later the kill signal, and the run fails with a
    // ProcessTimeoutException. Malformed output bytes become U+FFFD.
    static QCoro::Task<ProcessResult> runWithTimeout(QString executable, QStringList arguments, qint64 timeoutMs,
                                                     ProcessRunOptions options = {});

    // Starts the child with all three standard streams piped, in a process
    // group of its own. Fails with a ProcessException when it cannot start.
    static QCoro::Task<std::shared_ptr<OrvaneProcess>> start(QString executable, QStringList arguments,
                                                             ProcessRunOptions options = {});

    // Starts a program that outlives the application: its own session, no
    // streams, neither working folder nor environment passed. Returns once
    // the start has been requested; fails with a ProcessException when the
    // program cannot be started.
    static QCoro::Task<void> startDetached(QString executable, QStringList arguments);

    // Children other than detached starts lead their own process group and
    // are killed by the system when the program dies (checked before exec,
    // so a parent already gone ends the child at once). At a normal exit the
    // program calls this to kill the groups of the children still running.
    static void killChildGroups();
    // Process groups of the children still running, in start order.
    static QList<qint64> liveChildGroups();

    static ProcessResult missingExecutableResult(const QString &executable, const ProcessException &error);
    static bool resolveRunInShell(const QString &executable, bool runInShell);

    // The command text that /bin/sh -c runs for a shell start.
    static QString posixShellCommandLine(const QString &executable, const QStringList &arguments);
    // One word for the POSIX shell: plain words stay as they are, anything
    // else is single-quoted ('' for an empty text).
    static QString posixShellQuote(const QString &text);

private:
    static QCoro::Task<std::shared_ptr<OrvaneProcess>> startChild(const QString &executable,
                                                                  const QStringList &arguments,
                                                                  const ProcessRunOptions &options);
};

} // namespace orvane
