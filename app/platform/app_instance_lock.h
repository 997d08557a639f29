#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <future>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace orvane {

// One running program per data folder: two would write the same store and
// key-value files, each missing what the other wrote. The first start holds
// a lock file in the folder and answers later starts on a local socket that
// only the same user can reach; a later start asks it to bring its window
// forward and ends.
class AppInstanceLock : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        // This start goes on: it holds the folder, or the folder cannot be
        // locked at all (which the start's own writes then report).
        first,
        // The program already running on the folder was asked to show its
        // window.
        handedOff,
        // Another process holds the folder and did not answer in time.
        unanswered,
    };

    static inline const QString kLockFileName = QStringLiteral("orvane_rezerer.lock");

    explicit AppInstanceLock(QString dataFolder, QObject *parent = nullptr);
    ~AppInstanceLock() override;

    // Begins the claim's first try (creating the folder and taking its
    // lock) on a thread of its own and returns at once; claim() goes on from
    // it. Writing the lock file waits for the disk, which can then run beside
    // the rest of the start-up. Only the folder's creation and the lock file
    // are touched there, so it may run before the application object exists.
    void beginClaim();
    // Creates the folder and takes its lock, or asks its holder to raise
    // its window. A
    // holder that is still starting (not yet answering) or ending (not yet
    // unlocked) is given up to `patienceMs`. Blocks.
    Claim claim(int patienceMs = 10000);
    // After claim() gave first: answers later starts, running `raise` for
    // each. False when the socket cannot be opened (logged).
    bool listen(std::function<void()> raise);

    const QString &dataFolder() const { return m_dataFolder; }

    // The socket of the program on `dataFolder`: in the user's private
    // runtime folder, one per data folder.
    static QString socketNameFor(const QString &dataFolder);

private:
    // What the first try found: a folder that could not be made, or the lock
    // file with its first attempt's outcome.
    struct FirstTry {
        bool folderMade = false;
        std::unique_ptr<QLockFile> lock;
        bool locked = false;
        QLockFile::LockError error = QLockFile::NoError;
    };

    static FirstTry tryFolder(const QString &dataFolder);
    bool askHolderToRaise(int timeoutMs) const;
    void answer(QLocalSocket *peer);

    QString m_dataFolder;
    QString m_socketName;
    std::future<FirstTry> m_firstTry;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_raise;
};

} // namespace orvane
