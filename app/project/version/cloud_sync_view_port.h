#pragma once

#include "app/project/git_workflow_helper.h"
#include "app/project/project_model.h"
#include "app/project/scm_status_snapshot_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class ControllerProject;
class ControllerProjectGit;

// Everything the version views read and call: the project's version history
// and the state around it (the signed-in user, the editor session, the
// assistant, storage). The views hold no version data of their own and go
// through this port only, so they can be driven by a fake in tests. The
// application's port is `CloudSyncViewPort::app()`.
class CloudSyncViewPort : public QObject {
    Q_OBJECT
public:
    ~CloudSyncViewPort() override = default;

    // The process-wide port over the application's controllers.
    static CloudSyncViewPort *app();

    struct Controllers {
        ControllerProjectGit *git = nullptr;
        ControllerProject *project = nullptr;
        // None: the signed-in account's user id.
        std::function<std::optional<QString>()> userId;
    };
    // A port over the given controllers (the process-wide ones where null),
    // the editor session and hooks as the application has them.
    static std::unique_ptr<CloudSyncViewPort> over(Controllers controllers);

    // ---- Version history ----------------------------------------------------
    virtual ScmStatusSnapshotModel status() const = 0;
    virtual QList<GitLogEntry> log() const = 0;
    virtual bool isRefreshing() const = 0;
    virtual bool isBusy() const = 0;
    virtual std::optional<QString> busyLabel() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    virtual QList<CloudPushFileChangeView> changeViews() const = 0;
    virtual QStringList visibleChangedPaths() const = 0;
    virtual bool hasLocalEdits() const = 0;
    virtual bool isApplyingGitWrite() const = 0;
    virtual std::optional<QString> currentVersion() const = 0;
    virtual QStringList branchNames() const = 0;
    virtual QList<CloudPushHistorySummary> historySummaries(const std::optional<QString> &userId) const = 0;
    virtual void noteLocalEdits() = 0;
    virtual void scheduleRefresh() = 0;

    // Writes answer none on success, else the sentence the user reads.
    virtual QCoro::Task<void> attachProject(QString projectId, std::optional<QString> root) = 0;
    virtual QCoro::Task<void> refresh(bool allowCleanChrome) = 0;
    virtual QCoro::Task<std::optional<QString>> saveVersion() = 0;
    virtual QCoro::Task<std::optional<QString>> discardAll() = 0;
    virtual QCoro::Task<std::optional<QString>> discardFile(QString path) = 0;
    virtual QCoro::Task<std::optional<QString>> undoLatestSave(QString sha) = 0;
    virtual QCoro::Task<std::optional<QString>> fetchLatest() = 0;
    virtual QCoro::Task<QString> switchVersion() = 0;
    virtual QCoro::Task<QString> combineWith() = 0;
    virtual QCoro::Task<QString> createVersion() = 0;
    // The sentence that refuses a new branch at once, so the user is not
    // asked a name first; none when a branch can be made.
    virtual std::optional<QString> newBranchRefusal() const = 0;
    virtual QCoro::Task<CloudPushFileDiffResult> diffForPath(QString path, std::optional<QString> editorText) = 0;
    virtual QCoro::Task<CloudPushFileDiffResult> diffForCommitPath(QString path, QString sha) = 0;
    virtual QCoro::Task<QList<CloudPushFileChangeView>> changesForCommit(QString sha) = 0;

    // ---- Around it -------------------------------------------------------------
    virtual std::optional<QString> userId() const = 0;
    virtual bool openedAsSupport() const = 0;
    virtual std::optional<ProjectModel> selectedProject() const = 0;
    // The editor session: its root, its unsaved paths, its write counter.
    virtual std::optional<QString> projectRoot() const = 0;
    virtual bool hasVisibleUnsavedEdits() const = 0;
    virtual QStringList unsavedPaths() const = 0;
    virtual qint64 localWriteCounter() const = 0;
    virtual std::optional<QString> editedContentForPath(const QString &path) const = 0;
    virtual QString resolveEditorRelativePath(const QString &path) const = 0;
    virtual bool fileExists(const QString &root, const QString &path) const = 0;
    virtual bool aiTurnWorkPending(const QString &projectId) const = 0;
    virtual bool firebaseSetupActive(const QString &projectId) const = 0;
    virtual qint64 usedGitBytes() const = 0;
    // Opens the purchase of version storage; does not wait for it.
    virtual void openBuyStorage(QWidget *context, const ProjectModel &project, qint64 usedBytes) = 0;
    // The editor surface's read-only diff and media views.
    virtual QWidget *createDiffView(const QString &path, const CloudPushFileDiffResult &result) = 0;
    virtual QWidget *createMediaPreview(const QString &path, const std::optional<QString> &projectRoot) = 0;

Q_SIGNALS:
    // Any source changed: views rebuild.
    void changed();
    void localWriteCounterChanged();
};

} // namespace orvane
