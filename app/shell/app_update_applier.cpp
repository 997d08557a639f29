/*
 * Installs a staged update over the install folder and starts the program again. runApplyRun()
 * does this in a process of its own and can first wait for the old one to end;
 * applyStagedAtStart() does it inside a program that is starting. Both go through apply(), where
 * install() verifies the archive, unpacks it beside the install folder and swaps the two folders.
 * The installed version stays in place until that swap, so an earlier failure leaves it as it was.
 * The staged files are cleared after success and failure alike.
 */
#include "app/shell/app_update_applier.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/core/release_signature.h"
#include "app/platform/app_constant.h"
#include "app/platform/release_archive.h"
#include "app/platform/safe_process_helper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

OrvaneError applyFailure(const QString &why) { return OrvaneError(why); }

// A process that has ended but was not yet reaped by its parent counts as
// ended.
bool applyProcessRunning(qint64 pid)
{
    // Signal 0 sends nothing and only tests the id. EPERM means the process exists but may not be
    // signalled, so its state is still looked at.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The program name in brackets may itself hold brackets, so the last one is taken: in "42 (a)
    // b) Z 1" it is at 8, and the state letter at 10 is Z.
    const qsizetype close = line.lastIndexOf(')');
    // A line too short to hold a state counts as running, so the caller keeps waiting.
    if (close < 0 || close + 2 >= line.size())
        return true;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

// The process still runs the install's program: an id that was reused by
// another program is never signalled.
bool applyProcessRunsExecutable(qint64 pid, const QString &executablePath)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // Linux adds this suffix to the link once the program file is unlinked; the process still
    // counts as the install's program. A link that cannot be read gives false.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return !target.isEmpty() && target == executablePath;
}

// Makes an empty, uniquely named hidden sibling: /opt/app with kind ".update" gives
// /opt/.app.update- and six characters chosen by mkdtemp. It shares the parent folder because
// rename cannot move a tree across file systems.
QString makeFolderBeside(const QString &folder, const QString &kind)
{
    const QFileInfo info(folder);
    QByteArray pattern = QFile::encodeName(info.dir().filePath(QLatin1Char('.') + info.fileName() + kind +
                                                               QStringLiteral("-XXXXXX")));
    if (!::mkdtemp(pattern.data()))
        throw applyFailure(QStringLiteral("cannot create a folder beside %1 (%2)")
                               .arg(folder, QString::fromLocal8Bit(strerror(errno))));
    return QFile::decodeName(pattern);
}

// Exchanges the two folders in one step where the file system can; else
// moves the old one aside and the new one in, moving the old one back if
// the second step fails. Afterwards `incoming` holds the old tree.
void swapInstallFolders(const QString &installFolder, const QString &incoming)
{
    const QByteArray install = QFile::encodeName(installFolder);
    const QByteArray fresh = QFile::encodeName(incoming);
    if (::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, install.constData(), RENAME_EXCHANGE) == 0)
        return;
    // These three codes mean the exchange is not supported here, and the two-step way follows.
    // Another error would hit plain renames as well, so it ends the update with both folders
    // untouched.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw applyFailure(QStringLiteral("cannot swap the install folder (%1)").arg(QString::fromLocal8Bit(strerror(errno))));
    const QString aside = makeFolderBeside(installFolder, QStringLiteral(".old"));
    const QByteArray asideName = QFile::encodeName(aside);
    // A rename onto an empty folder replaces it.
    if (::rename(install.constData(), asideName.constData()) != 0) {
        // Saved first, since the clean-up call may overwrite errno before the message is built.
        const int error = errno;
        ::rmdir(asideName.constData());
        throw applyFailure(QStringLiteral("cannot move the install folder aside (%1)")
                               .arg(QString::fromLocal8Bit(strerror(error))));
    }
    if (::rename(fresh.constData(), install.constData()) != 0) {
        const int error = errno;
        ::rename(asideName.constData(), install.constData());
        throw applyFailure(QStringLiteral("cannot move the new version in (%1)")
                               .arg(QString::fromLocal8Bit(strerror(error))));
    }
    // The caller removes `incoming`, which must now name the old tree.
    ::rename(asideName.constData(), fresh.constData());
}

// Reads at most 1024 bytes and drops the white space around them, such as a final newline. A file
// that cannot be opened gives an empty string, not an exception.
QString readStagedSignature(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.read(1024)).trimmed();
}

} // namespace

AppUpdateApplier::AppUpdateApplier(AppUpdateInstall install, Limits limits)
    : m_install(std::move(install)), m_limits(limits)
{
}

// Looks for the archive only; its signature is not examined before install().
bool AppUpdateApplier::hasStagedUpdate() const { return QFileInfo::exists(m_install.stagedArchivePath()); }

// A log that cannot be opened drops the line silently, so logging does not stop an update.
void AppUpdateApplier::logStep(const QString &line) const
{
    QDir().mkpath(m_install.pendingFolder);
    QFile file(m_install.logPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    file.write((Clock::instance().now().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line + QLatin1Char('\n'))
                   .toUtf8());
}

// True once the process has ended or its id belongs to another program. The check comes before the
// clock, so even a limit of 0 looks once. The wait can overrun by a poll: with a limit of 1000 and
// a poll of 300, the looks fall at about 0, 300, 600, 900 and 1200, and the last gives false.
QCoro::Task<bool> AppUpdateApplier::waitForEnd(qint64 processId, qint64 limitMs)
{
    const qint64 until = Clock::instance().nowMs() + limitMs;
    for (;;) {
        if (!applyProcessRunning(processId) || !applyProcessRunsExecutable(processId, m_install.executablePath))
            co_return true;
        if (Clock::instance().nowMs() >= until)
            co_return false;
        co_await Clock::delay(m_limits.pollMs);
    }
}

// Every wait's result is named first: g++ 12 mishandles a co_await in the
// condition of an if.
QCoro::Task<void> AppUpdateApplier::endOldProcess(qint64 processId)
{
    logStep(QStringLiteral("waiting for pid %1").arg(processId));
    // Needed although waitForEnd() would also return at once: it keeps the log from saying that a
    // foreign process has ended. A process already gone passes on to the wait below.
    if (applyProcessRunning(processId) && !applyProcessRunsExecutable(processId, m_install.executablePath)) {
        logStep(QStringLiteral("pid %1 is not this program; leaving it alone").arg(processId));
        co_return;
    }
    bool ended = co_await waitForEnd(processId, m_limits.waitForExitMs);
    if (!ended) {
        logStep(QStringLiteral("pid %1 still running, sending SIGTERM").arg(processId));
        ::kill(pid_t(processId), SIGTERM);
        // Each signal gets its own grace period, and SIGKILL follows only when SIGTERM had no
        // effect within it.
        ended = co_await waitForEnd(processId, m_limits.killGraceMs);
    }
    if (!ended) {
        logStep(QStringLiteral("pid %1 still running, sending SIGKILL").arg(processId));
        ::kill(pid_t(processId), SIGKILL);
        ended = co_await waitForEnd(processId, m_limits.killGraceMs);
    }
    logStep(ended ? QStringLiteral("pid %1 has ended").arg(processId)
                  : QStringLiteral("pid %1 did not end; installing anyway").arg(processId));
}

QCoro::Task<void> AppUpdateApplier::install()
{
    const QString archive = m_install.stagedArchivePath();
    if (!QFileInfo(archive).isFile())
        throw applyFailure(QStringLiteral("no update is staged"));
    logStep(QStringLiteral("verifying update"));
    // Verified before a folder is made, so a refused archive is never unpacked and leaves no
    // folder to remove.
    if (!ReleaseSignature::verifyFile(archive, m_install.publicKey, readStagedSignature(m_install.stagedSignaturePath())))
        throw applyFailure(QStringLiteral("the staged update failed verification"));

    const QString incoming = makeFolderBeside(m_install.installFolder, QStringLiteral(".update"));
    // Kept for later because a catch block cannot contain a co_await, and the folder must be
    // removed on both paths before the error goes on to apply().
    std::exception_ptr failure;
    try {
        unpackAndSwap(archive, incoming);
    } catch (...) {
        failure = std::current_exception();
    }
    // `incoming` now holds the previous version, or what a failed unpack
    // left: a whole program tree either way, removed on a worker.
    QCoro::Task<bool> removing = FileJobs::removeTree(incoming);
    const bool removed = co_await std::move(removing);
    // A leftover folder is only logged; it does not turn an installed update into a failed one.
    if (!removed)
        log(QStringLiteral("AppUpdateApplier: could not remove ") + incoming);
    if (failure)
        std::rethrow_exception(failure);
}

void AppUpdateApplier::unpackAndSwap(const QString &archive, const QString &incoming)
{
    logStep(QStringLiteral("unpacking update into ") + incoming);
    ReleaseArchive::extract(archive, incoming);
    // The program's place inside the install: /opt/app/bin/x under /opt/app gives bin/x, which
    // must exist in the new tree too.
    const QString program = QDir(m_install.installFolder).relativeFilePath(m_install.executablePath);
    const QFileInfo newProgram(QDir(incoming).filePath(program));
    // Checked before the swap, while a wrong or incomplete archive can still be thrown away
    // without touching the installed version.
    if (!QFileInfo(QDir(incoming).filePath(AppConstant::installMarkerFileName)).isFile() || !newProgram.isFile() ||
        !newProgram.isExecutable())
        throw applyFailure(QStringLiteral("the update holds no program at ") + program);
    // mkdtemp makes folders with mode 0700, which would lock other users out after the swap, so
    // the install folder's mode is carried over. The mask drops the file type bits: 040755 becomes
    // 0755.
    struct stat installStat;
    if (::stat(QFile::encodeName(m_install.installFolder).constData(), &installStat) == 0)
        ::chmod(QFile::encodeName(incoming).constData(), installStat.st_mode & 07777);

    logStep(QStringLiteral("swapping install folder"));
    swapInstallFolders(m_install.installFolder, incoming);
}

// Also clears partial downloads. Names that do not exist are passed over, and a failed delete is
// logged without stopping the rest.
void AppUpdateApplier::removeStagedFiles() const
{
    const QDir folder(m_install.pendingFolder);
    QStringList names{AppConstant::stagedUpdateFileName, AppConstant::stagedUpdateFileName + QStringLiteral(".sig")};
    names << folder.entryList({QStringLiteral("download-*.partial")}, QDir::Files);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            logStep(QStringLiteral("could not delete ") + path);
    }
}

// Errors from install() end here as a log line and a false result, so callers can go on with the
// installed version. Without a process id nothing is waited for or signalled.
QCoro::Task<bool> AppUpdateApplier::apply(std::optional<qint64> processId)
{
    if (processId)
        co_await endOldProcess(*processId);
    bool installed = false;
    try {
        QCoro::Task<void> installing = install();
        co_await std::move(installing);
        installed = true;
        logStep(QStringLiteral("update installed"));
    } catch (...) {
        logStep(QStringLiteral("update failed: ") + errorText(std::current_exception()) +
                QStringLiteral("; keeping the installed version"));
    }
    removeStagedFiles();
    co_return installed;
}

QCoro::Task<void> AppUpdateApplier::launchInstalled()
{
    logStep(QStringLiteral("launching app"));
    try {
        // No arguments are passed, so the new process is not taken for an apply run.
        co_await SafeProcessHelper::startDetached(m_install.executablePath, {});
    } catch (...) {
        logStep(QStringLiteral("launch failed: ") + errorText(std::current_exception()));
    }
}

bool AppUpdateApplier::isApplyRun(int argc, char **argv)
{
    return argc >= 2 && QString::fromLocal8Bit(argv[1]) == AppConstant::applyUpdateArgument;
}

int AppUpdateApplier::runApplyRun(int argc, char **argv)
{
    // Needed before the waits below, which rely on an event loop, and for applicationFilePath().
    QCoreApplication app(argc, argv);
    bool ok = false;
    const qint64 processId = argc >= 3 ? QString::fromLocal8Bit(argv[2]).toLongLong(&ok) : 0;
    std::optional<AppUpdateInstall> install = AppUpdateInstall::current();
    if (!install) {
        // Nothing can be verified here; the program comes back as it is.
        log(QStringLiteral("AppUpdateApplier: self-update is off; starting the program as it is"));
        try {
            QCoro::waitFor(SafeProcessHelper::startDetached(QCoreApplication::applicationFilePath(), {}));
        } catch (...) {
        }
        return 0;
    }
    AppUpdateApplier applier(std::move(*install));
    // Ids below 2 are dropped, because kill() treats 0 and negative numbers as groups of processes
    // and 1 is the init process. "4321" is waited for; "abc", "-1" or no argument installs without
    // waiting.
    const std::optional<qint64> waitFor = ok && processId > 1 ? std::optional<qint64>(processId) : std::nullopt;
    QCoro::waitFor(applier.apply(waitFor));
    // Runs after a failed update too: the old process was asked to end, and the user gets the
    // program back in the version that is installed.
    QCoro::waitFor(applier.launchInstalled());
    return 0;
}

// False lets this start go on with the installed version, whether updates are off, none is staged
// or the install failed.
bool AppUpdateApplier::applyStagedAtStart()
{
    std::optional<AppUpdateInstall> install = AppUpdateInstall::current();
    if (!install)
        return false;
    AppUpdateApplier applier(std::move(*install));
    if (!applier.hasStagedUpdate())
        return false;
    // No process id is given: the only process at hand is this one, which keeps running from its
    // already opened program file while the folders are swapped.
    if (!QCoro::waitFor(applier.apply(std::nullopt)))
        return false;
    QCoro::waitFor(applier.launchInstalled());
    return true;
}

} // namespace orvane
