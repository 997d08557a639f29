/*
 * Turns the kernel's notices about a file or folder tree into events for a callback. watch()
 * tidies the path and starts a state object that the returned subscription keeps alive; a socket
 * notifier on the event loop then drives the reading. Each round drains the queue, translates
 * watch descriptors into paths through one table, pairs moves and adds watches for new folders,
 * and only afterwards runs the event callbacks. The table must follow renames and removals, or
 * later events would carry stale paths. A queue overflow or an exhausted watch limit ends a
 * running watch with one error.
 */
#include "app/platform/inotify_watch_source.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace orvane {
namespace {

// IN_ONLYDIR and IN_DONT_FOLLOW make the call fail if a folder was swapped for a file or link
// after it was listed. IN_EXCL_UNLINK silences files already deleted but still open.
constexpr uint32_t kInotifyFolderMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DONT_FOLLOW | IN_ONLYDIR |
                                        IN_EXCL_UNLINK;
constexpr uint32_t kInotifyFileMask =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;

QString inotifyErrnoText(int error)
{
    // The system's own text for ENOSPC speaks of a full disk, which would mislead here.
    if (error == ENOSPC)
        return QStringLiteral("ENOSPC: the limit of file-system watches is reached");
    return QString::fromLocal8Bit(std::strerror(error));
}

// One watch: its own inotify instance, so that cancelling it frees every
// kernel watch at once and an overflow of one never silences another.
class InotifyWatchState : public std::enable_shared_from_this<InotifyWatchState> {
public:
    InotifyWatchState(bool recursive, FileSystemWatchSource::EventCallback onEvent,
                      FileSystemWatchSource::ErrorCallback onError)
        : m_recursive(recursive), m_onEvent(std::move(onEvent)), m_onError(std::move(onError))
    {
    }
    ~InotifyWatchState() { closeNow(); }

    // The object must already be held by a shared_ptr, or weak_from_this() gives an empty pointer.
    // When this throws, the destructor closes the descriptor.
    void start(const QString &path)
    {
        // Non-blocking, because readEvents() reads until nothing is left and would otherwise hang
        // the event loop.
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            throw std::runtime_error(("inotify_init1: " + inotifyErrnoText(errno)).toStdString());
        const QFileInfo info(path);
        if (info.isSymLink() || !info.exists())
            throw std::runtime_error(("Cannot watch " + path + ": not found").toStdString());
        m_watchingFile = !info.isDir();
        const int rootError = addOne(path, m_watchingFile ? kInotifyFileMask : kInotifyFolderMask);
        if (rootError != 0)
            throw std::runtime_error(("Cannot watch " + path + ": " + inotifyErrnoText(rootError)).toStdString());
        if (m_recursive && !m_watchingFile) {
            // Entries that already exist are not reported, hence the null list. A failure is put
            // off to the event loop, because watch() has not yet returned the subscription to the
            // caller.
            const int error = addSubfolders(path, nullptr);
            if (error == ENOSPC)
                failLater(inotifyErrnoText(error));
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
        // A weak pointer, so that the notifier does not keep the state alive once the subscription
        // has let go of it.
        std::weak_ptr<InotifyWatchState> weak = weak_from_this();
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [weak] {
            if (auto self = weak.lock())
                self->readEvents();
        });
    }

    void cancel()
    {
        // The flag makes emitEvent() drop events still waiting in the batch being delivered.
        m_cancelled = true;
        closeNow();
    }

private:
    // 0 when added, else the errno.
    int addOne(const QString &path, uint32_t mask)
    {
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
        if (wd < 0)
            return errno;
        m_paths.insert(wd, path);
        return 0;
    }

    // Adds every folder below `folder` (links not followed); files and
    // folders found are reported as created when `found` is given, because
    // they may have appeared before their folder was watched. Gives ENOSPC
    // when the kernel's limit stopped it, else 0.
    int addSubfolders(const QString &folder, std::vector<FileSystemWatchEvent> *found)
    {
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QFileInfo info = it.fileInfo();
            const bool isFolder = info.isDir() && !info.isSymLink();
            if (found)
                found->push_back({FileSystemWatchEvent::Kind::created, entry, std::nullopt, isFolder});
            if (!isFolder)
                continue;
            const int error = addOne(entry, kInotifyFolderMask);
            // Other errors are passed over: a folder may have vanished since it was listed or be
            // unreadable, and the rest can still be watched.
            if (error == ENOSPC)
                return error;
        }
        return 0;
    }

    void failLater(const QString &error)
    {
        std::weak_ptr<InotifyWatchState> weak = weak_from_this();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, error] {
                if (auto self = weak.lock())
                    self->fail(error);
            },
            Qt::QueuedConnection);
    }

    void fail(const QString &error)
    {
        if (m_cancelled || m_failed)
            return;
        // A lost event or an unwatched folder leaves the picture incomplete:
        // one error, then silence, so the owner can start over.
        m_failed = true;
        closeNow();
        if (m_onError)
            m_onError(error);
    }

    void emitEvent(const FileSystemWatchEvent &event)
    {
        if (!m_cancelled && !m_failed && m_onEvent)
            m_onEvent(event);
    }

    // The watches must go along with the paths, because a kernel watch follows the folder itself
    // to its new place. The added slash keeps siblings out: for /w/a, the path /w/a/x matches and
    // /w/ab does not.
    void forgetSubtree(const QString &folder)
    {
        const QString prefix = folder + QLatin1Char('/');
        for (auto it = m_paths.begin(); it != m_paths.end();) {
            if (it.value() == folder || it.value().startsWith(prefix)) {
                ::inotify_rm_watch(m_fd, it.key());
                it = m_paths.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Descriptors stay valid across a rename, so only the paths change: from /w/a to /w/b, the
    // entry /w/a/x keeps its tail /x and becomes /w/b/x.
    void renameSubtree(const QString &from, const QString &to)
    {
        const QString prefix = from + QLatin1Char('/');
        for (auto it = m_paths.begin(); it != m_paths.end(); ++it) {
            if (it.value() == from)
                it.value() = to;
            else if (it.value().startsWith(prefix))
                it.value() = to + it.value().mid(from.size());
        }
    }

    // The first half of a move, held until an event with the same cookie arrives or the batch
    // ends.
    struct PendingMove {
        uint32_t cookie = 0;
        QString path;
        bool isDirectory = false;
    };

    void readEvents()
    {
        alignas(inotify_event) char buffer[16384];
        const auto self = shared_from_this(); // a callback may cancel the watch
        std::vector<FileSystemWatchEvent> events;
        std::vector<PendingMove> moves;
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *raw = reinterpret_cast<const inotify_event *>(buffer + offset);
                // Records vary in length: the name adds len bytes, padding included, so a 16-byte
                // header with a len of 16 steps 32 bytes.
                offset += ssize_t(sizeof(inotify_event)) + raw->len;
                // Tested before takeEvent(), which would ignore it: the overflow record carries
                // descriptor -1, which has no path in the table.
                if (raw->mask & IN_Q_OVERFLOW) {
                    fail(QStringLiteral("inotify event queue overflowed"));
                    return;
                }
                if (!takeEvent(*raw, events, moves))
                    return;
            }
        }
        // A move whose other half never came left the watch, or came in.
        for (const PendingMove &move : moves) {
            // The folder is no longer at this path, but its watches would go on reporting changes
            // under it.
            if (move.isDirectory)
                forgetSubtree(move.path);
            events.push_back({FileSystemWatchEvent::Kind::removed, move.path, std::nullopt, move.isDirectory});
        }
        // Callbacks run last because one may cancel the watch, which clears the table and gives up
        // the descriptor that the loop above depends on.
        for (const FileSystemWatchEvent &event : events)
            emitEvent(event);
    }

    // False once the watch failed.
    bool takeEvent(const inotify_event &raw, std::vector<FileSystemWatchEvent> &events,
                   std::vector<PendingMove> &moves)
    {
        const auto found = m_paths.constFind(raw.wd);
        // The kernel sends this after a watch ends, whether its folder was deleted or
        // forgetSubtree() removed it; in the second case the entry is already gone and the removal
        // does nothing.
        if (raw.mask & IN_IGNORED) {
            m_paths.remove(raw.wd);
            return true;
        }
        if (found == m_paths.cend())
            return true;
        const QString base = found.value();
        const bool isFolder = raw.mask & IN_ISDIR;
        const QString name = raw.len > 0 ? QFile::decodeName(raw.name) : QString();
        const QString path = name.isEmpty() ? base : base + QLatin1Char('/') + name;
        using Kind = FileSystemWatchEvent::Kind;

        if (m_watchingFile) {
            if (raw.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                events.push_back({Kind::removed, path, std::nullopt, false});
            else
                events.push_back({Kind::modified, path, std::nullopt, false});
            return true;
        }
        if (name.isEmpty())
            return true; // the folder's own events; its parent reports them
        if (raw.mask & IN_MOVED_FROM) {
            moves.push_back({raw.cookie, path, isFolder});
            return true;
        }
        // With the first half at hand, both become one moved event, and the watched paths below a
        // folder are rewritten at once so that later events in this batch resolve to the new
        // place. Without it the entry counts as created.
        if (raw.mask & IN_MOVED_TO) {
            auto pair = std::find_if(moves.begin(), moves.end(),
                                     [&](const PendingMove &move) { return move.cookie == raw.cookie; });
            if (pair != moves.end()) {
                if (isFolder)
                    renameSubtree(pair->path, path);
                events.push_back({Kind::moved, pair->path, path, isFolder});
                moves.erase(pair);
                return true;
            }
            events.push_back({Kind::created, path, std::nullopt, isFolder});
            return adoptFolder(path, isFolder, events);
        }
        if (raw.mask & IN_CREATE) {
            events.push_back({Kind::created, path, std::nullopt, isFolder});
            return adoptFolder(path, isFolder, events);
        }
        if (raw.mask & IN_DELETE) {
            events.push_back({Kind::removed, path, std::nullopt, isFolder});
            return true;
        }
        if (!isFolder)
            events.push_back({Kind::modified, path, std::nullopt, false});
        return true;
    }

    bool adoptFolder(const QString &path, bool isFolder, std::vector<FileSystemWatchEvent> &events)
    {
        if (!m_recursive || !isFolder || QFileInfo(path).isSymLink())
            return true;
        // The order matters: with the watch added before the scan, an entry made in between is
        // seen by at least one of them; the other way round it could be missed.
        int error = addOne(path, kInotifyFolderMask);
        if (error == 0)
            error = addSubfolders(path, &events);
        // By the time false is returned, fail() has closed the watch and cleared the table, so the
        // callers must stop reading at once.
        if (error == ENOSPC) {
            fail(inotifyErrnoText(error));
            return false;
        }
        return true;
    }

    // May run more than once, from cancel(), fail() and the destructor, so it leaves a state in
    // which a repeat does nothing.
    void closeNow()
    {
        if (m_notifier) {
            // The notifier may be the one delivering right now: it goes at
            // the next turn of the loop and closes the descriptor behind it.
            m_notifier->setEnabled(false);
            // Copied, because the state may be gone by the time the notifier is destroyed.
            const int fd = m_fd;
            QObject::connect(m_notifier, &QObject::destroyed, [fd] { ::close(fd); });
            m_notifier->deleteLater();
            m_notifier = nullptr;
            m_fd = -1;
        } else if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_paths.clear();
    }

    bool m_recursive = false;
    bool m_watchingFile = false;
    bool m_cancelled = false;
    bool m_failed = false;
    int m_fd = -1;
    QPointer<QSocketNotifier> m_notifier;
    QHash<int, QString> m_paths;
    FileSystemWatchSource::EventCallback m_onEvent;
    FileSystemWatchSource::ErrorCallback m_onError;
};

} // namespace

Subscription InotifyWatchSource::watch(const QString &path, bool recursive, EventCallback onEvent,
                                       ErrorCallback onError)
{
    QString start = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // /w/a// becomes /w/a, so that joining a name gives /w/a/x; a lone / is kept.
    while (start.size() > 1 && start.endsWith(QLatin1Char('/')))
        start.chop(1);
    auto state = std::make_shared<InotifyWatchState>(recursive, std::move(onEvent), std::move(onError));
    state->start(start);
    return Subscription([state] { state->cancel(); });
}

} // namespace orvane
