#include "app/platform/app_instance_lock.h"

#include "app/core/log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace orvane {

namespace {

const QByteArray kInstanceRaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray kInstanceRaiseReply = QByteArrayLiteral("ok\n");
// Longer than any request this side sends: a peer past it is cut off.
constexpr qint64 kInstanceLongestRequest = 64;
constexpr int kInstanceAskTimeoutMs = 2000;
constexpr int kInstanceLockRetryMs = 100;

} // namespace

AppInstanceLock::AppInstanceLock(QString dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(std::move(dataFolder))
{
}

AppInstanceLock::~AppInstanceLock() = default;

QString AppInstanceLock::socketNameFor(const QString &dataFolder)
{
    const QFileInfo folder(dataFolder);
    const QString path = folder.exists() ? folder.canonicalFilePath() : folder.absoluteFilePath();
    const QString name = QStringLiteral("orvane-rezerer-") +
                         QString::fromLatin1(
                             QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    // The runtime folder belongs to the user alone; without one, the name
    // lands in the temporary folder and the socket's own rights guard it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

AppInstanceLock::FirstTry AppInstanceLock::tryFolder(const QString &dataFolder)
{
    FirstTry first;
    if (!QDir().mkpath(dataFolder))
        return first;
    first.folderMade = true;
    first.lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(kLockFileName));
    // Only a holder that no longer runs makes the lock stale. Where the
    // file system keeps no native locks, age alone would hand the folder of
    // a program open for a while to a second one.
    first.lock->setStaleLockTime(0);
    first.locked = first.lock->tryLock(kInstanceLockRetryMs);
    first.error = first.lock->error();
    return first;
}

void AppInstanceLock::beginClaim()
{
    if (m_firstTry.valid() || m_lock)
        return;
    // Qt takes the first thread that asks for its thread data as the main
    // thread, and a lock file left by an ended holder is read through a
    // file object. Called before the application object, the first try
    // could win that race and the application would then be made outside
    // what Qt calls the main thread, so this thread claims it first.
    (void)QThread::currentThread();
    m_firstTry = std::async(std::launch::async, &AppInstanceLock::tryFolder, m_dataFolder);
}

AppInstanceLock::Claim AppInstanceLock::claim(int patienceMs)
{
    FirstTry first = m_firstTry.valid() ? m_firstTry.get() : tryFolder(m_dataFolder);
    if (!first.folderMade) {
        log(QStringLiteral("AppInstanceLock: cannot create ") + m_dataFolder);
        return Claim::first;
    }
    m_socketName = socketNameFor(m_dataFolder);
    m_lock = std::move(first.lock);
    const QDeadlineTimer deadline(patienceMs);
    bool locked = first.locked;
    QLockFile::LockError error = first.error;
    for (;;) {
        if (locked)
            return Claim::first;
        if (error != QLockFile::LockFailedError) {
            log(QStringLiteral("AppInstanceLock: cannot lock %1 (error %2); starting without the lock")
                    .arg(m_lock->fileName())
                    .arg(int(error)));
            return Claim::first;
        }
        if (askHolderToRaise(kInstanceAskTimeoutMs))
            return Claim::handedOff;
        if (deadline.hasExpired())
            return Claim::unanswered;
        locked = m_lock->tryLock(kInstanceLockRetryMs);
        error = m_lock->error();
    }
}

bool AppInstanceLock::askHolderToRaise(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_socketName);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(kInstanceRaiseRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine() == kInstanceRaiseReply;
}

bool AppInstanceLock::listen(std::function<void()> raise)
{
    m_raise = std::move(raise);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket left at the name is a crashed holder's.
    QLocalServer::removeServer(m_socketName);
    if (!m_server->listen(m_socketName)) {
        log(QStringLiteral("AppInstanceLock: cannot answer later starts on ") + m_socketName + QStringLiteral(": ") +
            m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] { answer(peer); });
        }
    });
    return true;
}

void AppInstanceLock::answer(QLocalSocket *peer)
{
    if (!peer->canReadLine()) {
        if (peer->bytesAvailable() > kInstanceLongestRequest)
            peer->abort();
        return;
    }
    if (peer->readLine(kInstanceLongestRequest + 1) == kInstanceRaiseRequest) {
        if (m_raise)
            m_raise();
        peer->write(kInstanceRaiseReply);
        peer->flush();
    }
    peer->disconnectFromServer();
}

} // namespace orvane
