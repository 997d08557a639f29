#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// What the disk watch reads and changes of the IDE session: the watch keeps
// its own bookkeeping, the session keeps the files and their edits.
class IdeDiskChangeTarget {
public:
    virtual ~IdeDiskChangeTarget() = default;

    virtual std::optional<QString> projectRoot() const = 0;
    virtual bool diskSourceOfTruth() const = 0;
    virtual QStringList openFilePaths() const = 0;
    virtual bool isPathDirty(const QString &path) const = 0;
    // The session's own writes and suppressed paths.
    virtual bool isDiskWatchMuted(const QString &path) const = 0;
    // Forgets the cached editor text of a clean path, so the disk's is shown.
    virtual void dropEditedText(const QString &path) = 0;
    // An outside program changed a file with unsaved edits: the edits stay,
    // and the mark holds automatic saves until the user decides.
    virtual void markDiskConflict(const QString &path) = 0;
    // Treats the change like a local write: content stamp, revision, cloud
    // sync, and the assistant's busy turn.
    virtual void applyLocalDiskChange(const QString &path) = 0;
    // The fingerprint moved: a new disk revision, announced once writes
    // settle.
    virtual void raiseDiskRevisionFromRefresh() = 0;
};

} // namespace orvane
