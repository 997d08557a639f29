#pragma once

#include "app/project/project_model.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// What the assistant reads of the IDE above it: the IDE session, the open
// project's edit lock and the cloud auto-save setting. The shell fills it at
// start-up. The IDE's progress dialog is the TaskProgress port.
class AiIdePort {
public:
    static constexpr const char *portName = "AiIdePort";

    virtual ~AiIdePort() = default;

    // ---- IDE session --------------------------------------------------------
    // The open project's root folder (also the composer's project root), or none.
    virtual std::optional<QString> projectRoot() const = 0;
    virtual QStringList openFilePaths() const = 0;
    virtual std::optional<QString> activeFilePath() const = 0;
    // Set while a local project folder is open; cleared once the project
    // lives in a cloud workspace root.
    virtual bool localDiskIsSourceOfTruth() const = 0;
    // Grows with every disk write the IDE knows of; the disk read cache's key.
    virtual qint64 diskRevision() const = 0;
    // A copy of path -> text before the AI edited it.
    virtual QMap<QString, QString> aiDiffBaselinesSnapshot() const = 0;
    // Forgets the path's AI diff baseline and its AI diff review pair; true
    // when either was there (the session then notifies its listeners).
    virtual bool removeAiDiffBaselineAndReviewPair(const QString &path) = 0;
    // Disk-watch events of the path are ignored for 5 s.
    virtual void suppressDiskWatchForPath(const QString &path) = 0;
    // The system itself wrote the project-relative path: the watcher treats
    // its changes as its own for 900 ms and makes sure it covers the path.
    virtual void notifyLocalDiskWrite(const QString &relativePath) = 0;

    // ---- Edit lock of the open project ------------------------------------
    // The member the lock is held for, or none without a lock.
    virtual std::optional<QString> editorLockMemberId() const = 0;
    virtual ProjectRole editorLockRole() const = 0;
    virtual bool editorLockIsSupportSession() const = 0;

    // ---- Settings -----------------------------------------------------------
    // The IDE's cloud auto-save setting; true when the settings cannot be read.
    virtual bool isCloudAutoSaveEnabled() const = 0;
    // The workbench shows the design surface (not the development layout).
    virtual bool isDesignSurface() const = 0;
};

} // namespace orvane
