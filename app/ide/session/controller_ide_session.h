#pragma once

#include "app/core/change_notifier.h"
#include "app/core/clock.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class ControllerAiAssistant;
class IdeOpenEditorFilesPersistence;
class IdeSessionDiskWatch;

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

    struct AiDiffReviewDisplay {
        int changedLineCount = 0;
        QString after;
        QString before;

        friend bool operator==(const AiDiffReviewDisplay &, const AiDiffReviewDisplay &) = default;
    };

    ControllerIdeSession() = default;

    const std::optional<QString> &projectRoot() const { return m_projectRoot; }
    const QStringList &openFilePaths() const { return m_openFilePaths; }
    const std::optional<QString> &activeFilePath() const { return m_activeFilePath; }
    // A local project folder is open; false while the project lives in the
    // cloud workspace.
    bool localDiskIsSourceOfTruth() const { return m_localDiskIsSourceOfTruth; }
    qint64 diskRevision() const { return m_diskRevision; }
    qint64 localWriteCount() const { return m_localWriteCount; }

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
    // The remembered tabs; not owned. The reset writes them first.
    void setTabPersistence(IdeOpenEditorFilesPersistence *persistence) { m_tabPersistence = persistence; }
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
    void setSyncedCleanContent(const QString &path, const QString &text);

    // Unsaved editor text of a dirty path, none when clean.
    std::optional<QString> editedContentForPath(const QString &path) const;
    bool isPathDirty(const QString &path) const { return editedContentForPath(path).has_value(); }
    void setEditedContent(const QString &path, const QString &text);
    // Cancels the path's pending save and forgets its edit and dirty mark.
    void clearPendingDiskSave(const QString &path);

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

private:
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
    QHash<QString, QString> m_openFileSeeds;
    int m_seedRevision = 0;
    QHash<QString, QString> m_syncedCleanContent;
    QHash<QString, QString> m_editedContent;
    QSet<QString> m_expandedExplorerFolders;
    IdeSessionDiskWatch *m_diskWatch = nullptr;
    IdeOpenEditorFilesPersistence *m_tabPersistence = nullptr;
};

} // namespace orvane
