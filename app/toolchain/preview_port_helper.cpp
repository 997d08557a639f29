/*
 * Waits for a loopback port to become free and, when it stays taken, fails with the processes
 * found holding it. Each round probes the port by binding it, looks up the holders, waits longer
 * than the round before and probes again. Holders are found by matching socket inodes from the
 * kernel's TCP tables with the descriptor links under /proc, so naming them depends on a
 * Linux-style /proc.
 */
#include "app/toolchain/preview_port_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>

namespace orvane {

namespace {

bool previewPortInRange(int port) { return port >= 1 && port <= 65535; }

// Inodes of the sockets in LISTEN state (0A) on the port, from one of the
// kernel's /proc/net tables.
QSet<QString> previewListeningInodes(const QString &tablePath, int port)
{
    QSet<QString> inodes;
    QFile table(tablePath);
    if (!table.open(QIODevice::ReadOnly))
        return inodes;
    const QList<QByteArray> lines = table.readAll().split('\n');
    // Row 0 holds the column titles. The columns are padded with spaces, so a row is simplified
    // first to make the field indexes hold: 1 local address, 3 state, 9 inode.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10 || fields[3] != "0A")
            continue;
        // The local address is hexadecimal, as in 0100007F:1F90, where 1F90 is port 8080.
        const qsizetype colon = fields[1].lastIndexOf(':');
        bool ok = false;
        if (colon < 0 || fields[1].mid(colon + 1).toInt(&ok, 16) != port || !ok)
            continue;
        inodes.insert(QString::fromLatin1(fields[9]));
    }
    return inodes;
}

} // namespace

QString PreviewPortHelper::portInUseMessage(int port)
{
    return QStringLiteral("Preview port %1 is still in use. Stop other previews and try again.").arg(port);
}

QList<qint64> PreviewPortHelper::listeningPids(int port)
{
    QList<qint64> pids;
    if (!previewPortInRange(port))
        return pids;
    QSet<QString> inodes = previewListeningInodes(QStringLiteral("/proc/net/tcp"), port);
    inodes.unite(previewListeningInodes(QStringLiteral("/proc/net/tcp6"), port));
    inodes.remove(QStringLiteral("0"));
    if (inodes.isEmpty())
        return pids;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : processes) {
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        // Other users' descriptors cannot be read; those holders stay unnamed.
        const QString fdFolder = QStringLiteral("/proc/") + name + QStringLiteral("/fd");
        // QDir::System is needed because a socket link leads to neither a regular file nor a
        // folder and would otherwise be left out.
        const QStringList descriptors = QDir(fdFolder).entryList(QDir::System | QDir::NoDotAndDotDot);
        for (const QString &descriptor : descriptors) {
            // The target comes back as an absolute path, such as /proc/812/fd/socket:[34567], so
            // the marker is searched for rather than expected at the start. Skipping its 8
            // characters and the closing bracket leaves 34567.
            const QString target = QFileInfo(fdFolder + QLatin1Char('/') + descriptor).symLinkTarget();
            const qsizetype open = target.indexOf(QLatin1String("socket:["));
            if (open < 0)
                continue;
            const QString inode = target.mid(open + 8).chopped(1);
            if (inodes.contains(inode) && !pids.contains(pid)) {
                pids.append(pid);
                break;
            }
        }
    }
    return pids;
}

QCoro::Task<bool> PreviewPortHelper::isLoopbackPortAvailable(int port)
{
    if (!previewPortInRange(port))
        co_return false;
    {
        // The inner scope destroys the probe before the delay, so the port is not held during the
        // wait.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, quint16(port)))
            co_return false;
        probe.close();
    }
    co_await Clock::delay(kProbeSettleMs);
    co_return true;
}

QCoro::Task<void> PreviewPortHelper::releaseLoopbackPort(int port)
{
    if (!previewPortInRange(port))
        co_return;
    const QList<qint64> pids = listeningPids(port);
    if (pids.isEmpty())
        co_return;
    QStringList named;
    for (const qint64 pid : pids)
        named.append(QString::number(pid));
    throw OrvaneError(QStringLiteral("held by pid ") + named.join(QStringLiteral(", ")));
}

QCoro::Task<void> PreviewPortHelper::ensureLoopbackPortAvailable(int port)
{
    QString lastError;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QCoro::Task<bool> probing = isLoopbackPortAvailable(port);
        const bool freeBefore = co_await std::move(probing);
        if (freeBefore)
            co_return;
        try {
            QCoro::Task<void> releasing = releaseLoopbackPort(port);
            co_await std::move(releasing);
        } catch (...) {
            // Kept from the latest round that failed here; a later round that finds no holder does
            // not clear it.
            lastError = errorText(std::current_exception());
        }
        // Waits 100 ms in the first round, 200 ms in the second and 1000 ms in the tenth.
        co_await Clock::delay((attempt + 1) * kStepMs);
        QCoro::Task<bool> reprobing = isLoopbackPortAvailable(port);
        const bool freeAfter = co_await std::move(reprobing);
        if (freeAfter)
            co_return;
    }
    QString message = portInUseMessage(port);
    if (!lastError.isEmpty())
        message += QStringLiteral(" (") + lastError + QLatin1Char(')');
    throw OrvaneError(message);
}

} // namespace orvane
