#pragma once

#include "app/core/clock.h"
#include "app/core/subscription.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace orvane {

class FileSystemWatchSource;
class IdeDiskChangeTarget;
struct FileSystemWatchEvent;

// The IDE session's watch on a local project folder: other programs'
// changes are coalesced, the session's own writes are told apart, and what
// remains reaches the session. Coming back to the foreground compares a
// fingerprint of the files instead. Cloud roots are never watched.
class IdeSessionDiskWatch : public QObject {
public:
    static constexpr qint64 coalesceMs = 500;
    static const QStringList &watchedSourceFolders();
    static const QStringList &watchedRootMarkerFiles();

    IdeSessionDiskWatch(IdeDiskChangeTarget &target, FileSystemWatchSource &source);
    ~IdeSessionDiskWatch() override;

    // The disk became the source of truth: watch it, and take the
    // fingerprint once the current work is done.
    void onDiskSourceOfTruthEnabled(const QString &root);
    void startDiskWatch(const QString &root);
    void stopDiskWatch();
    // The session's reset: watch off, fingerprint gone, late refreshes void.
    void resetForEditorState();
    // The session wrote the path: a source folder made after the watch
    // started is watched from now on.
    void ensureWatchCoversRelativePath(const QString &path);
    // The session muted the path for 5 s; an event already noted goes too.
    void dropPendingPath(const QString &path);

    void rememberDiskFingerprint();
    // Started without waiting when the application returns to the front.
    QCoro::Task<void> refreshFromDisk();
    QCoro::Task<QString> fingerprintDiskContentAsync(QString root);

    const std::optional<QString> &diskWatchRoot() const { return _diskWatchRoot; }
    const QSet<QString> &watchedDiskPaths() const { return _watchedDiskPaths; }
    const QStringList &pendingWatchEventPaths() const { return _pendingWatchEventPaths; }
    const std::optional<QString> &diskFingerprint() const { return _diskFingerprint; }

private:
    void watchDirectory(const QString &absolutePath);
    void watchRootFile(const QString &name);
    void subscribe(const QString &absolutePath, bool recursive, const QString &logName, const QString &logTag);
    void retireFailedWatchPath(const QString &absolutePath, const QString &logTag, const QString &logName,
                               const QString &error);
    void onDiskWatchEvent(const FileSystemWatchEvent &event);
    void noteWatchEventPath(const QString &absolutePath);
    void flushPendingWatchEvents();
    void applyExternalDiskChange(const QString &path);
    QCoro::Task<void> rememberDiskFingerprintAsync(QString root);

    IdeDiskChangeTarget &m_target;
    FileSystemWatchSource &m_source;
    std::optional<QString> _diskWatchRoot;
    std::vector<std::unique_ptr<Subscription>> _diskWatchSubscriptions;
    QSet<QString> _watchedDiskPaths;
    // Insertion order is the order changes are applied in.
    QStringList _pendingWatchEventPaths;
    TimerHandle _diskWatchDebounceTimer;
    std::optional<QString> _diskFingerprint;
    int _refreshGeneration = 0;
    // Subscriptions owned by a watch that has since been stopped deliver
    // nothing: each carries the generation it was made in.
    int m_watchGeneration = 0;
};

} // namespace orvane
