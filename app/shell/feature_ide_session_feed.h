/*
 * Declares the assistant's way into the editor and the feed that keeps the editor lock current.
 * The port is a set of overrides of an abstract interface, so the assistant can be written against
 * AiIdePort without knowing the shell. Neither class has a data member: whatever a call reads or
 * changes is held elsewhere, and two port objects have no state of their own to disagree about.
 * Queries are const, and the ones that may have no answer return an optional. Changes are followed
 * by passing a callback and receiving a Subscription.
 */
#pragma once

#include "app/ai/controller/ai_ide_port.h"

namespace orvane {

// The assistant's view of the IDE: the IDE session, the open project's edit
// lock and the cloud auto-save setting.
class FeatureAiIdePort : public AiIdePort {
public:
    std::optional<QString> projectRoot() const override;
    QStringList openFilePaths() const override;
    std::optional<QString> activeFilePath() const override;
    bool localDiskIsSourceOfTruth() const override;
    qint64 diskRevision() const override;
    // The map comes back by value, so a caller can loop over it while baselines are being removed
    // through removeAiDiffBaselineAndReviewPair.
    QMap<QString, QString> aiDiffBaselinesSnapshot() const override;
    bool removeAiDiffBaselineAndReviewPair(const QString &path) override;
    void suppressDiskWatchForPath(const QString &path) override;
    void notifyLocalDiskWrite(const QString &relativePath) override;
    void noteExternalAgentFileWrite(const QStringList &paths) override;
    void flushPendingDiskRevisionNotify() override;
    Subscription watchSession(std::function<void()> onChange) override;
    QString resolveEditorRelativePath(const QString &path) const override;
    bool isVirtualEditorPath(const QString &path) const override;
    void openChatMermaidPreview(const QString &source) override;
    std::optional<QString> chatMermaidPreviewSourceForPath(const QString &path) const override;
    void closeFile(const QString &path) override;
    std::optional<QString> syncedCleanContentForPath(const QString &path) const override;
    // The path comes first here and the text second, the reverse of seedOpenFileContent. Both are
    // QString, so swapped arguments compile without a warning.
    void setSyncedCleanContent(const QString &path, const QString &text) override;
    std::optional<QString> aiDiffBaselineForPath(const QString &path) const override;
    bool hasPendingAiDiffReview(const QString &path) const override;
    std::optional<QString> openFileContentSeedForPath(const QString &path) const override;
    std::optional<QString> editedContentForPath(const QString &path) const override;
    bool isDiffReviewOpen(const QString &path) const override;
    void setAiDiffBaseline(const QString &path, const QString &baseline) override;
    // The text after the change is passed ahead of the text before it, and the path comes last.
    // Three neighbouring QString parameters mean the compiler can't catch a wrong order.
    void setAiDiffReviewDisplayPair(int changedLineCount, const QString &after, const QString &before,
                                    const QString &path) override;
    void clearAiDiffReviewDisplayPair(const QString &path) override;
    void clearDiffReview(const QString &path) override;
    void clearOpenFileContentSeed(const QString &path) override;
    void dismissAiDiff(const QString &path) override;
    // Text first, then path, unlike setSyncedCleanContent and setAiDiffBaseline.
    void seedOpenFileContent(const QString &text, const QString &path) override;
    void clearPendingDiskSave(const QString &path) override;
    void openDiffReview(const QString &path) override;
    void openFile(const QString &path) override;
    void openFileAtLine(const QString &path, int line, int column) override;
    void revealPathInExplorer(const QString &path) override;
    void revealDev() override;
    void showMissingFileNotice(QWidget *context, const QString &path) override;
    std::optional<QString> editorLockMemberId() const override;
    ProjectRole editorLockRole() const override;
    bool editorLockIsSupportSession() const override;
    bool isCloudAutoSaveEnabled() const override;
    bool isDesignSurface() const override;
    Subscription watchDesignSurface(std::function<void()> onChange) override;
    bool aiPanelOnLeft() const override;
    void invalidateProjectDiskReadCache() override;
    void reloadPathsFromDisk(const QStringList &paths) override;
    void notifyProjectTreeChanged(const QStringList &paths) override;
    bool isPreviewBuildStarting() const override;
    QString debugSessionEvidenceSection() const override;
    void toggleAiPanelCollapsed() override;
};

// Keeps the editor lock on the open project and the signed-in user: a
// project opened (or its membership changed) starts the lock's session with
// the user's role in it; no project open stops it.
class FeatureIdeSessionFeed {
public:
    // Both functions are static and the class has no fields, so the feed is used without creating
    // an object.
    static void install();
    static void syncEditorLock();
};

} // namespace orvane
