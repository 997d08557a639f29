#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// What the project area needs of the IDE's editor session (open files,
// unsaved edits, disk saves, the file tree), which sits above it.
// Registered at start-up.
class ProjectEditorSession {
public:
    static constexpr const char *portName = "ProjectEditorSession";

    virtual ~ProjectEditorSession() = default;

    // Closes the editors and forgets the previous project's editor state.
    virtual void resetEditorState() = 0;
    // The editor reads the project's files from the cloud workspace root.
    virtual void enableCloudWorkspaceSource(const QString &root) = 0;
    virtual void restoreOpenEditorFilesForProject(const QString &projectId) = 0;
    // The open project's root, or none.
    virtual std::optional<QString> projectRoot() = 0;
    // Grows with every write the editor makes to disk.
    virtual qint64 diskRevision() = 0;
    virtual bool hasVisibleUnsavedEdits() = 0;
    virtual bool hasPendingDiskSaves() = 0;
    virtual QCoro::Task<void> flushPendingDiskSaves() = 0;
    // Edits whose text equals the file on disk stop counting as unsaved.
    virtual void absorbEditsThatMatchDisk() = 0;
    // None means every path.
    virtual QCoro::Task<void> cancelPendingDiskSavesForDiscard(std::optional<QStringList> paths) = 0;
    virtual void discardUnsavedEditsAndRefreshFromDisk() = 0;
    virtual void reloadPathsFromDisk(const QStringList &paths) = 0;
    // None means the whole tree.
    virtual void notifyProjectTreeChanged(const std::optional<QStringList> &paths) = 0;
    virtual void forgetOpenEditorFiles(const QString &projectId) = 0;
};

} // namespace orvane
