#pragma once

#include "app/core/subscription.h"
#include "app/project/project_model.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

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
    // The agent wrote these paths in its workspace: one that is open in a tab
    // or selected becomes an agent edit conflict (the user's unsaved text is
    // kept, never written over); every path then counts as a local disk write.
    virtual void noteExternalAgentFileWrite(const QStringList &paths) = 0;
    // A disk revision raise still waiting on the session's debounce is made
    // and announced now; nothing when none waits. Called as an agent turn
    // ends, so the editors and the explorer show its writes at once.
    virtual void flushPendingDiskRevisionNotify() = 0;

    // Calls `onChange` after every change of the IDE session (its root, tabs,
    // reviews) until the subscription goes.
    virtual Subscription watchSession(std::function<void()> onChange) = 0;

    // ---- Files the reply's cards open ------------------------------------------
    // The editor's form of a path: project-relative, "@external:" kept.
    virtual QString resolveEditorRelativePath(const QString &path) const = 0;
    // A chat diagram tab, which has no file behind it.
    virtual bool isVirtualEditorPath(const QString &path) const = 0;
    virtual std::optional<QString> syncedCleanContentForPath(const QString &path) const = 0;
    // The file's text as last read from the cloud workspace.
    virtual void setSyncedCleanContent(const QString &path, const QString &text) = 0;
    virtual std::optional<QString> aiDiffBaselineForPath(const QString &path) const = 0;
    virtual bool hasPendingAiDiffReview(const QString &path) const = 0;
    virtual std::optional<QString> openFileContentSeedForPath(const QString &path) const = 0;
    virtual std::optional<QString> editedContentForPath(const QString &path) const = 0;
    virtual bool isDiffReviewOpen(const QString &path) const = 0;
    virtual void setAiDiffBaseline(const QString &path, const QString &baseline) = 0;
    // Ignored when `after` is empty.
    virtual void setAiDiffReviewDisplayPair(int changedLineCount, const QString &after, const QString &before,
                                            const QString &path) = 0;
    virtual void clearAiDiffReviewDisplayPair(const QString &path) = 0;
    virtual void clearDiffReview(const QString &path) = 0;
    virtual void clearOpenFileContentSeed(const QString &path) = 0;
    // Forgets the path's baseline and review pair.
    virtual void dismissAiDiff(const QString &path) = 0;
    // Shown for the path until its content is loaded; empty text seeds nothing.
    virtual void seedOpenFileContent(const QString &text, const QString &path) = 0;
    // Opens the chat diagram tab of the source, or selects the one that already
    // holds the same trimmed source.
    virtual void openChatMermaidPreview(const QString &source) = 0;
    // The source behind a chat diagram tab, or none once it is gone.
    virtual std::optional<QString> chatMermaidPreviewSourceForPath(const QString &path) const = 0;
    virtual void closeFile(const QString &path) = 0;
    // Cancels the path's pending save and forgets its unsaved edit.
    virtual void clearPendingDiskSave(const QString &path) = 0;
    // Marks the path's diff review open and opens the file.
    virtual void openDiffReview(const QString &path) = 0;
    // Opens the file (after pulling a pending cloud copy), at a line when given.
    virtual void openFile(const QString &path) = 0;
    virtual void openFileAtLine(const QString &path, int line, int column) = 0;
    virtual void revealPathInExplorer(const QString &path) = 0;
    // The workbench shows its development surface.
    virtual void revealDev() = 0;
    // "<name> doesn't exist." on the snack-bar host above `context`, once
    // per path within 2 s.
    virtual void showMissingFileNotice(QWidget *context, const QString &path) = 0;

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
    // Calls `onChange` after every switch between the design surface and the
    // development layout until the subscription goes.
    virtual Subscription watchDesignSurface(std::function<void()> onChange) = 0;
    // The assistant's zone comes before the editor's in the workbench.
    virtual bool aiPanelOnLeft() const = 0;

    // ---- Agent branches --------------------------------------------------------
    // Drops what the project's disk read cache holds for the IDE's root.
    virtual void invalidateProjectDiskReadCache() = 0;
    // Open editors of the paths read them again from disk.
    virtual void reloadPathsFromDisk(const QStringList &paths) = 0;
    // The explorer and the editors look again at the project-relative
    // paths; at the whole tree when none are given.
    virtual void notifyProjectTreeChanged(const QStringList &paths) = 0;
    // A preview build of the debugger is starting.
    virtual bool isPreviewBuildStarting() const = 0;
    // The debugger's session (its state, preview address and error) as an
    // evidence section for the agent; empty while it is idle.
    virtual QString debugSessionEvidenceSection() const = 0;

    // ---- Workbench layout ------------------------------------------------------
    // Flips whether the assistant panel is collapsed.
    virtual void toggleAiPanelCollapsed() = 0;
};

} // namespace orvane
