#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/core/async.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/ide/session/ide_edited_text.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class ControllerAiAssistant;
class IdeOpenEditorFilesPersistence;
class IdeSessionDiskWatch;
class IdeVersionHistoryLink;

// The IDE session of the open project: its root, its open files, the
// before-AI baselines of files the agent changed, and the disk-watch
// bookkeeping that tells the system's own writes from the user's. The
// editor, explorer and assistant read it; its listeners redraw on change.
class ControllerIdeSession : public ChangeNotifier {
    Q_OBJECT
public:
    // How long the watcher takes a change of a path the system just wrote
    // as the system's own.
    static constexpr qint64 localWriteEchoMs = 900;
    static constexpr qint64 diskWatchSuppressMs = 5000;
    // Many writes in a row (an agent turn) announce one disk revision.
    static constexpr qint64 diskRevisionNotifyDelayMs = 1200;
    // Typing pauses this long before the editor's text is written.
    static constexpr qint64 diskSaveDebounceMs = 400;

    // Writes the text of the path it was made for; answers whether it was
    // written. It may also fail with an error.
    using DiskWriter = std::function<QCoro::Task<bool>(QString text)>;

    struct AiDiffReviewDisplay {
        int changedLineCount = 0;
        QString after;
        QString before;

        friend bool operator==(const AiDiffReviewDisplay &, const AiDiffReviewDisplay &) = default;
    };

    ControllerIdeSession() = default;
    ~ControllerIdeSession() override;

    const std::optional<QString> &projectRoot() const { return m_projectRoot; }
    const QStringList &openFilePaths() const { return m_openFilePaths; }
    const std::optional<QString> &activeFilePath() const { return m_activeFilePath; }
    // A local project folder is open; false while the project lives in the
    // cloud workspace.
    bool localDiskIsSourceOfTruth() const { return m_localDiskIsSourceOfTruth; }
    qint64 diskRevision() const { return m_diskRevision; }
    qint64 localWriteCount() const { return m_localWriteCount; }
    qint64 localContentWriteRevision() const { return m_localContentWriteRevision; }

    // Opening a local project folder: the disk holds the truth.
    void openLocalProjectRoot(const QString &root);
    // The project moved to its cloud workspace root.
    void enableCloudWorkspaceSource(const QString &root);
    // No project open: root, tabs, baselines and watch bookkeeping go.
    void resetEditorState();
    void setOpenFiles(const QStringList &paths, const std::optional<QString> &activePath);

    std::optional<QString> aiDiffBaselineForPath(const QString &path) const;
    bool hasPendingAiDiffReview(const QString &path) const;
    QMap<QString, QString> aiDiffBaselinesSnapshot() const { return m_aiDiffBaselines; }
    void setAiDiffBaseline(const QString &path, const QString &baseline);
    std::optional<AiDiffReviewDisplay> aiDiffReviewDisplayForPath(const QString &path) const;
    // An empty after-text is no review and is ignored.
    void setAiDiffReviewDisplayPair(int changedLineCount, const QString &after, const QString &before,
                                    const QString &path);
    // Each notifies only when it removed something; dismissing forgets the
    // baseline and the pair and tells whether either was there.
    void clearAiDiffReviewDisplayPair(const QString &path);
    bool dismissAiDiff(const QString &path);

    // Watch events of the path are ignored for 5 s.
    void suppressDiskWatchForPath(const QString &path);
    // The system wrote the path: its watch events are its own for 900 ms,
    // the watch covers it, and the disk revision rises (announced once the
    // writes settle). None counts a write of the project as a whole.
    void notifyLocalDiskWrite(const std::optional<QString> &relativePath);
    // What the disk watcher asks before it reports a change of a path.
    bool isDiskWatchMuted(const QString &path) const;
    bool isOwnRecentWrite(const QString &path) const;
    const QSet<QString> &watchedPaths() const { return m_watchedPaths; }
    // The watch of a local root; not owned. Started with a local root,
    // stopped by the reset, told of the session's writes.
    void setDiskWatch(IdeSessionDiskWatch *watch) { m_diskWatch = watch; }
    // Version history told of the session's writes; not owned. None: nobody
    // is told (a session without a project history).
    void setVersionHistory(IdeVersionHistoryLink *history) { m_versionHistory = history; }
    // The remembered tabs; not owned. The reset writes them first.
    void setTabPersistence(IdeOpenEditorFilesPersistence *persistence) { m_tabPersistence = persistence; }
    IdeSessionDiskWatch *diskWatch() const { return m_diskWatch; }
    IdeOpenEditorFilesPersistence *tabPersistence() const { return m_tabPersistence; }
    // Keeps what the watch and the persistence are made of for as long as
    // the session lives; released first when the session goes, while they
    // can still reach it.
    void adoptServices(std::shared_ptr<void> services) { m_services = std::move(services); }
    // Another program changed the project (seen by the fingerprint): a new
    // disk revision, announced with the session's own writes.
    void noteExternalDiskRevision();

    // Project-relative, "/" separators, without a leading "./" or "/".
    static QString normalizePath(const QString &path);

    // ---- Files the editor shows -------------------------------------------------
    // What the editor is asked to show: until the editor view exists the
    // requests are kept here, the last one being what a tab would show.
    struct OpenRequest {
        QString path;
        // Both 1..1,048,576 when a place in the file is to be revealed.
        std::optional<int> line;
        std::optional<int> column;
        friend bool operator==(const OpenRequest &, const OpenRequest &) = default;
    };
    static constexpr int kMaxRevealPosition = 1'048'576;

    // "@external:" paths stay; a path under the project root becomes
    // project-relative; others are normalised.
    QString resolveEditorRelativePath(const QString &path) const;
    // Pulls a pending cloud copy of the path first (not awaited), then
    // opens it as the selected tab.
    void openFile(const QString &path);
    void openFileAtLine(const QString &path, int line, int column);
    // The one place in a file still to be revealed; the code editor takes
    // it off once it has shown the line.
    struct PendingReveal {
        QString path;
        int line = 1;
        int column = 1;
    };
    const std::optional<PendingReveal> &pendingReveal() const { return m_pendingReveal; }
    void consumePendingReveal();
    const QList<OpenRequest> &openRequests() const { return m_openRequests; }
    // Marks the path's diff review open and opens the file.
    void openDiffReview(const QString &path);
    bool isDiffReviewOpen(const QString &path) const;
    void clearDiffReview(const QString &path);

    // Content shown for a path until its file content is loaded; empty
    // text seeds nothing.
    void seedOpenFileContent(const QString &text, const QString &path);
    std::optional<QString> openFileContentSeedForPath(const QString &path) const;
    void clearOpenFileContentSeed(const QString &path);
    int seedRevision() const { return m_seedRevision; }

    // The last synchronised clean copy of a cloud file.
    std::optional<QString> syncedCleanContentForPath(const QString &path) const;
    // A cloud file's text fetched as it opened: it is shown, and becomes the
    // clean copy unless the user or a review already holds the path.
    void applyPrefetchedCloudContent(const QString &path, const QString &text);
    void setSyncedCleanContent(const QString &path, const QString &text);

    // Unsaved editor text of a dirty path, none when clean.
    std::optional<QString> editedContentForPath(const QString &path) const;
    // Whether a dirty path holds unsaved text, without making that text.
    bool hasEditedContent(const QString &path) const;
    bool isPathDirty(const QString &path) const { return m_dirtyPaths.contains(pathKey(path)); }
    const QSet<QString> &dirtyPaths() const { return m_dirtyPaths; }
    void setEditedContent(const QString &path, const QString &text);
    // Cancels the path's pending save and forgets its edit and dirty mark.
    // Given the text the editor went back to, version history also hears
    // what that text is: the synced copy again, the disk's text, or neither.
    void clearPendingDiskSave(const QString &path, const std::optional<QString> &text = std::nullopt);
    // A clean path without a clean copy takes this text as its clean copy.
    void ensureSyncedCleanContent(const QString &path, const QString &text);
    // The editor's text is what the file on disk holds: its edit, timer,
    // writer and dirty mark go and history hears the file is clean again.
    void absorbBufferMatchingDisk(const QString &path, const QString &text);
    // The session ends: the open tabs are written now, the disk watch stops,
    // pending saves go unwritten and nobody is told of anything after.
    void dispose();

    // ---- Saves (controller_ide_session_saves.cpp) --------------------------------
    // The editor's text of the path is unsaved: it is kept with its writer,
    // and with debounce the writer runs after a pause in typing; without, it
    // waits for a flush. "@external:" files are read-only and never written.
    // The text may be deferred: it is made when the save or a reader needs it.
    void scheduleDiskSave(const QString &path, const IdeEditedText &text, bool debounce, DiskWriter writer);
    bool hasPendingDiskSaves() const { return !m_diskSaveTimers.isEmpty() || !m_pendingDiskWriters.isEmpty(); }
    bool hasPendingDiskWriter(const QString &path) const { return m_pendingDiskWriters.contains(pathKey(path)); }
    bool hasDiskSaveTimer(const QString &path) const { return m_diskSaveTimers.contains(pathKey(path)); }
    // Runs the path's pending save now. An automatic save leaves a file that
    // changed on disk since the session last read or wrote it alone and
    // marks the conflict; overwrite is the user's explicit save over it.
    QCoro::Task<void> flushPendingDiskSaveForPath(QString path, bool overwrite = false);
    // Runs every pending save in turn, waits for writes in flight, then
    // announces the disk revision. A writer that fails keeps its save; the
    // others are still written, and the first failure is passed on last.
    QCoro::Task<void> flushPendingDiskSaves();
    // The path's text reached the file: it is clean again.
    void markPathWrittenToDisk(const QString &path, const std::optional<QString> &writtenContent = std::nullopt);
    // An editor buffer's content reached the file.
    void notifyLocalContentWrite(const QString &path);
    // The project tree changed: the disk revision rises and is announced now.
    void notifyProjectTreeChanged(const QStringList &paths = {});
    void flushPendingDiskRevisionNotify();
    // Before a version is saved: every edit whose text equals the file on
    // disk is no edit at all, and its pending save goes.
    void absorbEditsThatMatchDisk();
    // Drops unsaved text, pending saves, review state and conflict marks of
    // the paths and takes what the disk holds.
    void reloadPathsFromDisk(const QStringList &paths);
    // The agent wrote these files during a turn: an open one keeps its
    // unsaved text and is marked as conflicting.
    void noteExternalAgentFileWrite(const QStringList &paths);
    // The path when its file changed under its unsaved text (an agent or
    // another program wrote it); the editor offers "Reload from disk".
    std::optional<QString> agentConflictPathFor(const QString &path) const;
    // Another program changed the path under its unsaved text: the text
    // stays and automatic saves wait for a reload or an explicit save.
    void markDiskConflict(const QString &path);
    void reloadAgentConflictFromDisk(const QString &path);
    int pathContentStamp(const QString &path) const { return m_pathContentStamps.value(pathKey(path)); }
    void setOnPathWrittenToDisk(std::function<void(const QString &)> hook) { m_onPathWrittenToDisk = std::move(hook); }

    // ---- Tabs (controller_ide_session_tabs.cpp) ----------------------------------
    // Closes the tab. A save waiting on its timer is written now, without
    // waiting; a write that is refused or fails puts the edit back, dirty and
    // with its writer, unless a newer edit of the path came meanwhile. An edit
    // without a timer stays for a later flush.
    void closeFile(const QString &path);
    // The file is gone: its tab, edit, dirty mark and clean copy go; a timer
    // that still fires finds no text and writes nothing.
    void closeDeletedPath(const QString &path);
    // The new index counts positions after the removal; out-of-range or
    // equal indices are ignored.
    void reorderOpenFileTabs(int oldIndex, int newIndex);
    // Automatic saving switched off: every timer goes; edits, writers and
    // dirty marks stay for a flush.
    void cancelDebouncedDiskSaves();
    // Switched on again: every waiting writer without a timer gets one.
    void resumeDebouncedDiskSaves();

    // ---- Opening from a gesture (controller_ide_session_open_editor.cpp) ---------
    // The chat's change card of a path, when the chat changed it.
    using FileDiffActivityLookup = std::function<std::optional<AiFileDiffActivity>(const QString &path)>;
    void setFileDiffActivityLookup(FileDiffActivityLookup lookup) { m_fileDiffActivityLookup = std::move(lookup); }
    // Every gesture that opens a file: the best known text is seeded, and a
    // file the chat changed opens as a review against its earlier text.
    void openEditorFile(const QString &path);
    // One tab per diagram source, however it is padded.
    void openChatMermaidPreview(const QString &source);
    std::optional<QString> chatMermaidPreviewSourceForPath(const QString &path) const;

    // ---- Explorer folders, side panels, discards (controller_ide_session_folders.cpp)
    // Stands for the project root in the expanded folders.
    static const QString projectRootFolderId;
    // Collapsing takes the folders below along; the root empties the set.
    // Does not notify: the tree updates its own rows.
    void toggleFolder(const QString &folder);
    void setFolderExpanded(const QString &folder);
    void collapseAllFolders();
    void expandAllFolders(const QStringList &folders);
    bool explorerCollapsed() const { return m_explorerCollapsed; }
    bool aiPanelCollapsed() const { return m_aiPanelCollapsed; }
    void toggleExplorerPanelCollapsed();
    void toggleAiPanelCollapsed();
    // A width of 0 or less is ignored, so a panel never restores to nothing.
    void storePreCollapseExplorerWidth(double width);
    void storePreCollapseAiPanelWidth(double width);
    const std::optional<double> &explorerRestoreWidth() const { return m_explorerRestoreWidth; }
    const std::optional<double> &aiPanelRestoreWidth() const { return m_aiPanelRestoreWidth; }
    void clearAllDiffReviews();
    // Before history discards or undoes changes: timers stop (all, or of
    // the paths given) and running writes are waited for; edits stay for
    // the discard that follows.
    QCoro::Task<void> cancelPendingDiskSavesForDiscard(std::optional<QStringList> paths);
    // Forgets every unsaved edit, writer and timer; no notification.
    void dropPendingEditorWrites();
    // Every open file takes what the disk holds; undo stacks and reviews go.
    void discardUnsavedEditsAndRefreshFromDisk();

    // ---- Renames (controller_ide_session_remap.cpp) ------------------------------
    // Before a rename or move on disk: every pending save of the path and
    // of the paths below it is written first, since each writer names the
    // file it was made for. Failures are logged; their edits stay.
    QCoro::Task<void> flushPendingDiskSavesUnder(QString oldPath);
    // After the rename or move: tabs, selection, edits, dirty marks,
    // expanded folders, baselines, clean copies, reviews, seeds, undo
    // stacks and viewports follow the path and everything below it.
    // Duplicates merge, the first occurrence kept.
    void remapTrackedPathsWithPrefix(const QString &oldPath, const QString &newPath);

    // Expands the explorer folders above the path.
    void revealPathInExplorer(const QString &path);
    const QSet<QString> &expandedExplorerFolders() const { return m_expandedExplorerFolders; }

    // The assistant the session tells of files it opens and saves; read
    // when first needed, so that wiring does not build it early.
    void setAssistant(std::function<ControllerAiAssistant &()> assistant);
    // Before the editor opens the file: a cloud edit the assistant held back
    // while its turn streamed is pulled first. Its failures are not the
    // editor's: they are logged and the file opens as it is.
    QCoro::Task<void> prepareFileForEditor(QString path);
    // The editor saved the file to disk: a running turn of the selected
    // chat counts it as edited. Failures are logged, never raised.
    void noteFileSavedToDisk(const QString &path);
    // Any dirty file that cloud sync would carry (build output and the like
    // are edits nobody syncs).
    bool hasVisibleUnsavedEdits() const;
    // The path's synced clean copy exists and is this text.
    bool matchesSyncedCleanContent(const QString &path, const QString &text) const;

private:
    // The one key every path-keyed table of the session uses: slashes
    // forward, the project root's own prefix dropped, "./" and "/" trimmed;
    // "@external:" paths keep their form.
    QString pathKey(const QString &path) const;
    // The path (as given, and as keyed) names a file of the project.
    bool admitsProjectPath(const QString &raw, const QString &key) const;
    void addOpenTab(const QString &key);
    // The assistant's copy of a project file takes the text the disk now
    // holds, or forgets a file the disk no longer has; quietly, since
    // neither is news to a running turn.
    void syncAssistantCopy(const QString &key, const QString &text);
    void forgetAssistantCopy(const QString &key);
    // The path as the project's current listing names it ("A.dart" for
    // "a.dart" after a rename on a case-blind disk, the root prefix gone);
    // never matches a bare name against the open tabs.
    QString canonicalEditorPath(const QString &path) const;
    // Re-keys the tabs and every path-keyed table to their canonical paths,
    // appending preferPath as a tab when it is new. Does not notify.
    void canonicalizeOpenFilePaths(const std::optional<QString> &preferPath = std::nullopt);
    void flushSaveOfTabLeft(const QString &key);
    void startDiskSaveTimer(const QString &key);
    void removeOpenTab(const QString &key);
    void forgetChatMermaidSource(const QString &key);
    QCoro::Task<void> writeClosedTab(QString key, QString text, DiskWriter writer);
    void prefetchCloudFileIfNeeded(const QString &key);
    QCoro::Task<void> prefetchCloudFile(QString key);
    QCoro::Task<void> runPendingDiskSave(QString key, bool overwrite);
    // One write, counted among the writes in flight while it runs; its
    // error is caught and handed back with the answer.
    struct TrackedDiskWrite {
        bool written = false;
        std::exception_ptr failure;
    };
    QCoro::Task<TrackedDiskWrite> writeWithWriter(QString text, DiskWriter writer);
    void unmarkPathDirty(const QString &key);
    // False without a project root or when the file holds anything else.
    bool contentMatchesOnDisk(const QString &text, const QString &key) const;
    // Forgets the path's timer, writer, dirty mark and edit and keeps the
    // text as its clean copy; whether anything had been pending.
    bool clearEditMatchingDisk(const QString &text, const QString &key);
    // A dropped save's text against the clean copy and the disk.
    void noteCloudSyncAfterDroppedSave(const QString &key, const QString &text);
    // Cloud sync hears of a local change; every failure is swallowed.
    void notifyCloudSyncLocalPathChanged();
    void clearCloudPendingIfMatchesClean(const QString &key, const QString &text);
    void noteCloudSyncAfterWrite(const QString &key, const std::optional<QString> &writtenContent);
    void muteWatch(const QString &key);
    void applyPendingDiskRevisionBump();
    // Size and modification time of a local file as the session last saw
    // it; none under a cloud root or for a file that is not there.
    struct DiskStamp {
        qint64 size = -1;
        qint64 modifiedMs = -1;
        friend bool operator==(const DiskStamp &, const DiskStamp &) = default;
    };
    std::optional<DiskStamp> currentDiskStamp(const QString &key) const;
    void rememberDiskStamp(const QString &key);
    // Resolves the path; true when it may open. A path that leaves the
    // project or names no file gets the missing-file notice instead (an open
    // tab of it is still selected).
    bool admitEditorPath(const QString &path, QString &resolved);
    static bool isUntil(const QHash<QString, qint64> &until, const QString &path);
    void scheduleDiskRevisionNotification();

    std::optional<QString> m_projectRoot;
    QStringList m_openFilePaths;
    std::optional<QString> m_activeFilePath;
    bool m_localDiskIsSourceOfTruth = false;
    qint64 m_diskRevision = 0;
    qint64 m_localWriteCount = 0;
    QMap<QString, QString> m_aiDiffBaselines;
    QMap<QString, AiDiffReviewDisplay> m_aiDiffReviewDisplays;
    // Path -> clock time until which its watch events are muted.
    QHash<QString, qint64> m_ownWriteUntil;
    QHash<QString, qint64> m_suppressedUntil;
    QSet<QString> m_watchedPaths;
    TimerHandle m_diskRevisionNotify;
    std::function<ControllerAiAssistant &()> m_assistant;
    QList<OpenRequest> m_openRequests;
    QSet<QString> m_openDiffReviews;
    std::optional<PendingReveal> m_pendingReveal;
    QHash<QString, QString> m_openFileSeeds;
    int m_seedRevision = 0;
    QHash<QString, QString> m_syncedCleanContent;
    QHash<QString, IdeEditedText> m_editedContent;
    QSet<QString> m_expandedExplorerFolders{projectRootFolderId, QStringLiteral("lib")};
    QSet<QString> m_dirtyPaths;
    QHash<QString, TimerHandle> m_diskSaveTimers;
    QHash<QString, DiskWriter> m_pendingDiskWriters;
    // Writes running now; a flush waits for all of them.
    QList<std::shared_ptr<detail::SharedOutcome<void>>> m_inFlightDiskWrites;
    QHash<QString, int> m_pathContentStamps;
    QSet<QString> m_agentConflictPaths;
    QHash<QString, DiskStamp> m_diskStamps;
    bool m_diskRevisionNotifyPending = false;
    bool m_diskRevisionBumpPending = false;
    qint64 m_localContentWriteRevision = 0;
    int m_reloadGeneration = 0;
    std::function<void(const QString &)> m_onPathWrittenToDisk;
    IdeSessionDiskWatch *m_diskWatch = nullptr;
    IdeOpenEditorFilesPersistence *m_tabPersistence = nullptr;
    IdeVersionHistoryLink *m_versionHistory = nullptr;
    FileDiffActivityLookup m_fileDiffActivityLookup;
    bool m_explorerCollapsed = false;
    bool m_aiPanelCollapsed = false;
    std::optional<double> m_explorerRestoreWidth;
    std::optional<double> m_aiPanelRestoreWidth;
    // Insertion order decides which of two equal sources a tab reuses.
    QList<std::pair<QString, QString>> m_chatMermaidSources;
    int m_chatMermaidCounter = 0;
    std::shared_ptr<void> m_services;
};

} // namespace orvane
