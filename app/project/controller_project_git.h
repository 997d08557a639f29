/*
 * Declares the state and the coroutine operations behind a project's saves, discards, undos,
 * branches and diffs. Views read the const accessors and listen through ChangeNotifier, while the
 * public operations return tasks. Private wrappers such as _runExclusiveBusy and _withGitWrite
 * take the work as a callable, and the step methods return the gateway's JSON reply. Collaborators
 * come in through Deps, so each can be replaced on its own.
 */
#pragma once

#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/core/ordered_json.h"
#include "app/core/subscription.h"
#include "app/project/git_workflow_helper.h"
#include "app/project/scm_status_snapshot_model.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Forward declarations are enough because this header only names these classes through pointers
// and references. A source file that calls into them needs their full headers.
class ControllerDashboard;
class ControllerProject;
class ControllerProjectMachine;
class WorkspaceGatewayClient;

// The version history of the project open in the editor: a git repository in
// its cloud workspace, reached only through the gateway's git routes. Saves,
// discards and undos run one at a time; refreshes are debounced, coalesced
// and dropped when a write overlapped them.
class ControllerProjectGit : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 refreshDebounceMs = 450;
    // 1200000 ms is 20 minutes.
    static constexpr qint64 writeTimeoutMs = 1200000;
    static constexpr qint64 writeSettleMs = 1500;
    static constexpr qint64 dirtyCatchUpMs = 2000;
    // 240000 ms is four minutes, or 120 intervals of coverPollMs.
    static constexpr qint64 coverHoldMs = 240000;
    static constexpr qint64 coverPollMs = 2000;
    // An inline static is one object for the whole program, built during dynamic initialization.
    // Another static initializer must not count on it being ready.
    static inline const QString busyRefusal = QStringLiteral("Wait for the current save to finish");
    static inline const QString noProjectLinked = QStringLiteral("No project folder linked");

    // The pointers are plain and express no ownership, so a supplied object has to stay alive as
    // long as the controller uses it.
    struct Deps {
        // nullptr: the process-wide ones.
        WorkspaceGatewayClient *gateway = nullptr;
        ControllerProjectMachine *machine = nullptr;
        ControllerProject *project = nullptr;
        ControllerDashboard *dashboard = nullptr;
        // Reloads the cloud file cache after a discard or undo: every file
        // (none) or the given paths.
        std::function<QCoro::Task<void>(QString projectId, std::optional<QStringList> paths)> pullFiles;
    };

    ControllerProjectGit();
    explicit ControllerProjectGit(Deps deps);
    ~ControllerProjectGit() override;

    // ---- State -------------------------------------------------------------
    const ScmStatusSnapshotModel &status() const { return m_status; }
    // Like the other reference accessors, this exposes the live member. Code that needs the value
    // across a co_await should copy it, since the list can change meanwhile.
    const QList<GitLogEntry> &log() const { return m_log; }
    const QStringList &branches() const { return m_branches; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString> &busyLabel() const { return m_busyLabel; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<QString> &workspaceRoot() const { return m_workspaceRoot; }
    const std::optional<QString> &projectId() const { return m_projectId; }
    bool isOpenCoverVisible() const { return m_isOpenCoverVisible; }
    const QString &openCoverText() const { return m_openCoverText; }
    double openCoverProgress() const { return m_openCoverProgress; }
    int gitWriteDepth() const { return _gitWriteDepth; }

    QList<CloudPushFileChangeView> changeViews() const;
    // changeViews() returns a new list by value, so each call here pays for that list just to
    // count it.
    int visibleChangedCount() const { return int(changeViews().size()); }
    QSet<QString> visibleChangedPaths() const;
    bool hasLocalEdits() const;
    bool isApplyingGitWrite() const;
    std::optional<QString> currentVersion() const;
    QStringList branchNames() const;

    // ---- Operations ----------------------------------------------------------
    QCoro::Task<void> attachProject(std::optional<QString> projectId, std::optional<QString> rootPath,
                                    bool showOpenCover = false);
    QCoro::Task<void> refresh(bool allowCleanChrome = false, bool coverOnlyWhenBooting = false,
                              bool showOpenCover = false);
    void scheduleRefresh();
    QCoro::Task<std::optional<QString>> saveVersion();
    QCoro::Task<std::optional<QString>> shareAfterAiTurn();
    QCoro::Task<std::optional<QString>> discardAll();
    // Coroutine arguments are taken by value because the caller's string may be gone once the task
    // has suspended.
    QCoro::Task<std::optional<QString>> discardFile(QString path);
    QCoro::Task<std::optional<QString>> undoLatestSave(QString sha);
    QCoro::Task<void> fetchLatest();
    QCoro::Task<QString> createVersion();
    // The sentence that refuses a new branch before its name is asked, or
    // none when a branch can be made.
    std::optional<QString> newBranchRefusal() const;
    QCoro::Task<QString> combineWith();
    QCoro::Task<QString> switchVersion();
    QCoro::Task<void> reopenCloudMachine();
    // An optional text keeps "no text supplied" distinct from a file whose current text is empty.
    QCoro::Task<CloudPushFileDiffResult> diffForPath(QString path, std::optional<QString> currentText);
    QCoro::Task<CloudPushFileDiffResult> diffForCommitPath(QString path, QString sha);
    QCoro::Task<QList<CloudPushFileChangeView>> changesForCommit(QString sha);
    // Not a coroutine, so it finishes before returning and can take its argument by reference.
    QList<CloudPushHistorySummary> historySummaries(const std::optional<QString> &userId) const;
    QString autoVersionNote() const;
    void noteLocalEdits();
    void expectGitDirtyCatchUp();
    void noteRestoredClean();
    void dispose();

    static CloudPushFileChangeKind _kindFor(const ScmStatusEntryModel &entry);

private:
    using Action = std::function<QCoro::Task<std::optional<QString>>()>;
    // A shared_ptr may hold a type that is only declared here, but the full definition must be
    // visible where the object is created.
    struct AttachState;
    struct CoverState;

    WorkspaceGatewayClient &gateway() const;
    ControllerProjectMachine &machine() const;
    ControllerProject &projectController() const;
    ControllerDashboard &dashboard() const;

    QCoro::Task<void> _attachProjectNow(QString id, std::optional<QString> rawId, std::optional<QString> root,
                                        bool showOpenCover);
    QCoro::Task<void> _refreshCloudGit(bool allowCleanChrome, bool coverOnlyWhenBooting, bool showOpenCover);
    void _applyCloudGitSnapshot(const Json &reply, bool allowCleanChrome);
    QCoro::Task<void> _ensureGitWithOpenProgress(QString projectId, bool showOpenCover, bool coverOnlyWhenBooting,
                                                 std::optional<QString> lead);
    QCoro::Task<void> _ensureGitSteps(QString projectId, std::shared_ptr<CoverState> cover);
    QCoro::Task<void> _holdCoverUntilMachineOnline(QString projectId, std::shared_ptr<CoverState> cover);
    QCoro::Task<void> _seedBeforeGit(QString projectId);
    void revealCover(const std::shared_ptr<CoverState> &cover);
    void paintReason(const std::shared_ptr<CoverState> &cover, const QString &reason);
    // Takes a callable rather than a task because a QCoro task starts running as soon as it is
    // created. The wrapper can therefore do its own checks before any work begins. Holding the
    // callable by value also keeps a lambda's captures alive while its coroutine is suspended.
    QCoro::Task<std::optional<QString>> _runExclusiveBusy(Action action, QString label, QString timeoutMessage);
    QCoro::Task<std::optional<QString>> _withGitWrite(Action action);
    // The frame of every save, discard and undo: epoch, reply, refresh.
    QCoro::Task<std::optional<QString>> gitWrite(std::function<QCoro::Task<Json>()> steps);
    QCoro::Task<Json> commitSteps(QString projectId, QString message);
    QCoro::Task<std::optional<QString>> _discardPaths(QStringList paths);
    QCoro::Task<Json> discardSteps(QString projectId, QStringList paths);
    QCoro::Task<std::optional<QString>> undoAction(QString sha);
    QCoro::Task<Json> undoSteps(QString projectId, QString sha);
    void clearBusy();
    // An absent id and an empty one both count as no project.
    bool hasProjectId() const { return m_projectId && !m_projectId->isEmpty(); }
    bool _clientHasEdits() const;

    Deps m_deps;
    ScmStatusSnapshotModel m_status;
    QList<GitLogEntry> m_log;
    QStringList m_branches;
    bool m_isRefreshing = false;
    // This flag and the three below have room for one queued refresh, with one flag for each
    // argument of refresh(). Several requests therefore have to share them.
    bool _refreshQueued = false;
    bool _queuedAllowCleanChrome = false;
    bool _queuedShowOpenCover = false;
    bool _queuedCoverOnlyWhenBooting = false;
    bool _localEditsNoted = false;
    // A count, unlike a flag, can represent writes that nest or overlap.
    int _gitWriteDepth = 0;
    // None means that no deadline is set, which a bare number could not tell apart from time zero.
    std::optional<qint64> _gitWriteSettleUntil;
    std::optional<qint64> _dirtyCatchUpUntil;
    bool m_isBusy = false;
    std::optional<QString> m_busyLabel;
    std::optional<QString> m_lastError;
    std::optional<QString> m_workspaceRoot;
    std::optional<QString> m_projectId;
    bool _gitReady = false;
    std::shared_ptr<AttachState> _attachInFlight;
    bool m_isOpenCoverVisible = false;
    QString m_openCoverText = QStringLiteral("Getting this project ready.");
    double m_openCoverProgress = 0.18;
    TimerHandle _refreshTimer;
    // A number that moves lets a snapshot requested before a write be told from a later one: noted
    // as 4 and now 5, it is out of date.
    quint64 _gitEpoch = 0;
    // Lives outside the object so that a coroutine which copied the pointer before suspending can
    // still read the flag after the controller is destroyed.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
