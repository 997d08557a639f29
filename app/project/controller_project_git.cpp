/*
 * Runs git for one attached cloud project: opening its repository, reading status and log, and
 * saving, discarding or undoing changes. Attaching sets the project and root and then refreshes,
 * which makes the repository ready once and afterwards only fetches a snapshot. Writes pass
 * through an exclusive gate, a time limit and a wrapper that applies the gateway's reply as the
 * new snapshot and schedules another refresh. Refreshes and writes share an epoch counter, so an
 * overtaken reply is dropped. While the repository is being made ready, queue reasons from the
 * gateway drive a cover with text and progress. Coroutines suspend with a copy of the alive flag,
 * because the controller may be destroyed before they resume.
 */
#include "app/project/controller_project_git.h"

#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/platform/runner_wait_copy.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_machine.h"
#include "app/project/project_editor_session.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/cloud_workspace_session_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <algorithm>

namespace orvane {

// One running attach. The first caller does the work and later callers for the same project and
// root wait on the shared outcome, which also carries the error.
struct ControllerProjectGit::AttachState {
    QString projectId;
    std::shared_ptr<detail::SharedOutcome<void>> outcome = std::make_shared<detail::SharedOutcome<void>>();
};

// State of one attempt to make the repository ready, shared by the queue listener, the one-second
// tick and the coroutine steps, so it lives on the heap and not in one frame.
struct ControllerProjectGit::CoverState {
    bool wanted = false;
    bool onlyBooting = false;
    std::optional<QString> lead;
    QString lastReason = QStringLiteral("waiting_for_node");
    // Zero point of the displayed progress. It is set when the cover appears, whereas startMs
    // marks the start of the attempt and decides whether the cover should appear at all.
    std::optional<qint64> bootStartMs;
    qint64 startMs = 0;
    TimerHandle tick;
};

namespace {

// No list means the whole project. An empty list would mean a pull of no paths, which is why
// discardSteps turns an empty list into nullopt before calling.
QCoro::Task<void> projectGitPullFiles(QString projectId, std::optional<QStringList> paths)
{
    if (paths)
        co_await CloudWorkspaceFileCache::pullPathsFromGateway(*paths, projectId);
    else
        co_await CloudWorkspaceFileCache::pullFromGateway(projectId);
}

// A null member reads as empty text. For the branch this is what later selects the fallback
// "main".
QString projectGitReplyText(const Json &reply, const char *key)
{
    const Json &value = jsonMember(reply, key);
    return value.is_null() ? QString() : jsonText(reply, key);
}

// Turns a failed diff into an ordinary result. The modified kind and the empty diff are only
// fillers; the message in the last field tells the caller what happened.
CloudPushFileDiffResult projectGitUnreachable(const QString &path, const std::exception_ptr &error)
{
    return CloudPushFileDiffResult{path, CloudPushFileChangeKind::modified, TextDiffResult{},
                                   CloudWorkspaceHelper::friendlyGatewayError(error)};
}

} // namespace

ControllerProjectGit::ControllerProjectGit() : ControllerProjectGit(Deps{}) {}

ControllerProjectGit::ControllerProjectGit(Deps deps) : m_deps(std::move(deps))
{
    // Filled in here so that discardSteps and undoSteps can call pullFiles without testing it
    // first.
    if (!m_deps.pullFiles)
        m_deps.pullFiles = &projectGitPullFiles;
}

ControllerProjectGit::~ControllerProjectGit()
{
    *m_alive = false;
    // The alive flag is already false at this point, so a coroutine that resumes later sees it
    // through its own shared copy and does not touch the members.
    dispose();
}

WorkspaceGatewayClient &ControllerProjectGit::gateway() const
{
    // An injected dependency wins. Otherwise the shared one is looked up on each call, so nothing
    // is resolved while the controller is being constructed.
    return m_deps.gateway ? *m_deps.gateway : WorkspaceGatewayClient::instance();
}

ControllerProjectMachine &ControllerProjectGit::machine() const
{
    return m_deps.machine ? *m_deps.machine : appContainer().read<ControllerProjectMachine>();
}

ControllerProject &ControllerProjectGit::projectController() const
{
    return m_deps.project ? *m_deps.project : appContainer().read<ControllerProject>();
}

ControllerDashboard &ControllerProjectGit::dashboard() const
{
    return m_deps.dashboard ? *m_deps.dashboard : appContainer().read<ControllerDashboard>();
}

// ---- Derived values ---------------------------------------------------------

CloudPushFileChangeKind ControllerProjectGit::_kindFor(const ScmStatusEntryModel &entry)
{
    // Deletion is tested first: a file added to the index and then deleted from the work tree is
    // shown as deleted, not added. Whatever matches neither test, a rename for example, counts as
    // modified.
    if (entry.workTreeStatus == ScmFileStatus::deleted || entry.indexStatus == ScmFileStatus::deleted)
        return CloudPushFileChangeKind::deleted;
    if (entry.workTreeStatus == ScmFileStatus::untracked || entry.workTreeStatus == ScmFileStatus::added ||
        entry.indexStatus == ScmFileStatus::added)
        return CloudPushFileChangeKind::added;
    return CloudPushFileChangeKind::modified;
}

// The list of changes a user may see. It leaves out paths that the cloud sync excludes, so it can
// be empty while m_status still has entries.
QList<CloudPushFileChangeView> ControllerProjectGit::changeViews() const
{
    QList<CloudPushFileChangeView> views;
    for (const ScmStatusEntryModel &entry : m_status.entries) {
        if (entry.indexStatus == ScmFileStatus::unchanged && entry.workTreeStatus == ScmFileStatus::unchanged)
            continue;
        if (!ProjectDiskSyncHelper::shouldIncludeInCloudSync(entry.path))
            continue;
        views.append({entry.path, _kindFor(entry)});
    }
    return views;
}

QSet<QString> ControllerProjectGit::visibleChangedPaths() const
{
    QSet<QString> paths;
    // Separators are unified before insertion, so two spellings of one path that differ only in
    // their slashes give a single member.
    for (const CloudPushFileChangeView &view : changeViews())
        paths.insert(QString(view.path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return paths;
}

// The flag covers the time before git status shows an edit; the count covers changes that nobody
// reported through noteLocalEdits.
bool ControllerProjectGit::hasLocalEdits() const { return _localEditsNoted || visibleChangedCount() > 0; }

// Also counts text that is still only in the editor, which git status cannot know about.
bool ControllerProjectGit::_clientHasEdits() const
{
    return hasLocalEdits() || appContainer().port<ProjectEditorSession>().hasVisibleUnsavedEdits();
}

// Stays true for writeSettleMs after a write ends, so that late change reports caused by the write
// itself are not taken for the user's edits. At exactly the end time it is false again.
bool ControllerProjectGit::isApplyingGitWrite() const
{
    return _gitWriteDepth > 0 || (_gitWriteSettleUntil && Clock::instance().nowMs() < *_gitWriteSettleUntil);
}

std::optional<QString> ControllerProjectGit::currentVersion() const
{
    return GitWorkflowHelper::userVisibleBranchName(m_status.branch);
}

QStringList ControllerProjectGit::branchNames() const
{
    // Put in first so that the list has an entry even before a snapshot has filled m_branches.
    // Branches with the agent prefix are left out.
    QStringList names{QStringLiteral("main")};
    for (const QString &branch : m_branches) {
        if (!branch.trimmed().startsWith(GitWorkflowHelper::agentBranchPrefix))
            names.append(branch);
    }
    return GitWorkflowHelper::sortBranchNames(names);
}

// ---- Attaching and refreshing -------------------------------------------------

QCoro::Task<void> ControllerProjectGit::attachProject(std::optional<QString> rawProjectId,
                                                      std::optional<QString> rootPath, bool showOpenCover)
{
    // A project id takes precedence over rootPath, which matters only when the id is blank after
    // trimming.
    const QString id = rawProjectId.value_or(QString()).trimmed();
    std::optional<QString> root;
    if (!id.isEmpty())
        root = CloudWorkspaceHelper::virtualRoot(id);
    else if (rootPath && !rootPath->trimmed().isEmpty())
        root = rootPath->trimmed();

    // Joins a running attach instead of starting a second one. Without a root nothing is joined,
    // and such a call goes on to the reset in _attachProjectNow.
    if (_attachInFlight && _attachInFlight->projectId == id && root && root == m_workspaceRoot) {
        std::shared_ptr<detail::SharedOutcome<void>> running = _attachInFlight->outcome;
        co_await detail::awaitSharedOutcome<void>(running);
        co_return;
    }
    auto state = std::make_shared<AttachState>();
    state->projectId = id;
    _attachInFlight = state;
    // The controller may go while the workspace answers (the program quits).
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await _attachProjectNow(id, rawProjectId, root, showOpenCover);
    } catch (...) {
        state->outcome->error = std::current_exception();
    }
    // A newer attach may have replaced the record while this one was waiting. Only the attach that
    // still owns it may clear it.
    if (*alive && _attachInFlight == state)
        _attachInFlight.reset();
    // Set on failure too, since it marks completion and the error is kept beside it. Both must be
    // in place before finish(), so that a waiter finds a complete outcome.
    state->outcome->value = true;
    const std::exception_ptr failure = state->outcome->error;
    state->outcome->finish();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ControllerProjectGit::_attachProjectNow(QString id, std::optional<QString> rawId,
                                                          std::optional<QString> root, bool showOpenCover)
{
    // A running write for this project is not disturbed.
    if (m_isBusy && root && !root->isEmpty() && m_workspaceRoot == root && m_projectId == id)
        co_return;
    // Has to be worked out before the fields below are overwritten, because it compares the
    // request with the project attached so far.
    const bool alreadyReady = _gitReady && !id.isEmpty() && m_projectId == id && m_workspaceRoot == root;
    const ProjectMachineRuntime runtime = machine().runtimeFor(id);
    // Decides whether the cover may appear at once. Reattaching a ready project whose machine is
    // known to be online gives false, so the cover then waits for a boot reason. A first open on
    // the same online machine gives true, and so does an armed machine switch or an unknown
    // runtime.
    bool mayBeStarting = true;
    if (!machine().switchArmedFor(id) && runtime.known && runtime.presence == MachinePresence::online)
        mayBeStarting = !alreadyReady;
    m_projectId = id.isEmpty() ? rawId : std::optional<QString>(id);
    m_workspaceRoot = root;
    // Makes the next refresh go through the full preparation again, even when the same project is
    // attached a second time.
    _gitReady = false;
    m_lastError.reset();
    m_log.clear();
    if (root && !root->isEmpty()) {
        co_await refresh(true, showOpenCover && !mayBeStarting, showOpenCover);
        co_return;
    }
    m_status = ScmStatusSnapshotModel::empty();
    notifyListeners();
}

// Errors are logged and not passed on, so a caller cannot tell a failed refresh from a project
// without changes by the return alone.
QCoro::Task<void> ControllerProjectGit::refresh(bool allowCleanChrome, bool coverOnlyWhenBooting, bool showOpenCover)
{
    if (!m_workspaceRoot || m_workspaceRoot->isEmpty())
        co_return;
    // Calls made during a running refresh return at once and are merged into one follow-up. For
    // example, one call that allows clean chrome and another that wants the cover lead to a single
    // refresh with both flags set.
    if (m_isRefreshing) {
        _refreshQueued = true;
        _queuedAllowCleanChrome = _queuedAllowCleanChrome || allowCleanChrome;
        _queuedShowOpenCover = _queuedShowOpenCover || showOpenCover;
        _queuedCoverOnlyWhenBooting = _queuedCoverOnlyWhenBooting || coverOnlyWhenBooting;
        co_return;
    }
    m_isRefreshing = true;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await _refreshCloudGit(allowCleanChrome, coverOnlyWhenBooting, showOpenCover);
    } catch (...) {
        if (!*alive)
            co_return;
        orvane::log(QStringLiteral("ControllerProjectGit.cloud refresh: ") + errorText(std::current_exception()));
        // Only the status is emptied. The log and the noted local edits stay, so a failed refresh
        // does not hide an edit that was already reported.
        m_status = ScmStatusSnapshotModel::empty();
    }
    if (!*alive)
        co_return;
    m_isRefreshing = false;
    notifyListeners();
    if (_refreshQueued) {
        // The queued flags are taken and reset before the follow-up starts, because requests
        // arriving during that run must collect into a fresh set.
        const bool clean = std::exchange(_queuedAllowCleanChrome, false);
        const bool cover = std::exchange(_queuedShowOpenCover, false);
        const bool booting = std::exchange(_queuedCoverOnlyWhenBooting, false);
        _refreshQueued = false;
        spawn(refresh(clean, booting, cover), QStringLiteral("ControllerProjectGit.refresh"));
    }
}

QCoro::Task<void> ControllerProjectGit::_refreshCloudGit(bool allowCleanChrome, bool coverOnlyWhenBooting,
                                                         bool showOpenCover)
{
    if (!hasProjectId()) {
        m_status = ScmStatusSnapshotModel::empty();
        co_return;
    }
    const QString projectId = *m_projectId;
    // A write raises the counter before and after its steps. With 4 read here, a write moves it to
    // 5 and then 6, so this reply is dropped. A refresh started during the write holds 5 and is
    // dropped if it answers after the write has ended.
    const quint64 epoch = _gitEpoch;
    const std::shared_ptr<bool> alive = m_alive;
    if (!_gitReady) {
        co_await _ensureGitWithOpenProgress(projectId, showOpenCover, coverOnlyWhenBooting, std::nullopt);
        if (!*alive || epoch != _gitEpoch)
            co_return;
        // Reached only when the preparation succeeded. An exception leaves the flag false, so the
        // next refresh prepares the repository again.
        _gitReady = true;
    }
    const Json reply = co_await gateway().gitSnapshot(projectId);
    if (*alive && epoch == _gitEpoch)
        _applyCloudGitSnapshot(reply, allowCleanChrome);
}

// Replaces status, log and branch, then decides whether local edits still count as present. It
// does not notify; the calling refresh or write does that afterwards.
void ControllerProjectGit::_applyCloudGitSnapshot(const Json &reply, bool allowCleanChrome)
{
    m_status = ScmStatusSnapshotModel::parseStatusOutput(projectGitReplyText(reply, "status"));
    m_log = GitWorkflowHelper::parseLogOutput(projectGitReplyText(reply, "log"));
    const QString branch = projectGitReplyText(reply, "branch").trimmed();
    // The snapshot names one branch, which replaces the whole list.
    m_branches = QStringList{branch.isEmpty() ? QStringLiteral("main") : branch};
    ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
    const qint64 now = Clock::instance().nowMs();
    // The order of the cases matters. A visible change proves that git has caught up, so the
    // waiting window ends. A clean status is not believed while the editor holds unsaved text or
    // pending saves, or while the window is open. Otherwise the flag is cleared only if the caller
    // allows it; without that permission it keeps its value.
    if (visibleChangedCount() > 0) {
        _localEditsNoted = true;
        _dirtyCatchUpUntil.reset();
    } else if (editor.hasVisibleUnsavedEdits() || editor.hasPendingDiskSaves() ||
               (_dirtyCatchUpUntil && now < *_dirtyCatchUpUntil)) {
        _localEditsNoted = true;
    } else if (allowCleanChrome) {
        _localEditsNoted = false;
        _dirtyCatchUpUntil.reset();
    }
}

// Each call restarts the delay, so a burst of calls ends in one refresh, refreshDebounceMs after
// the last of them.
void ControllerProjectGit::scheduleRefresh()
{
    _refreshTimer.cancel();
    _refreshTimer = Clock::instance().singleShot(refreshDebounceMs, this, [this] {
        spawn(refresh(true), QStringLiteral("ControllerProjectGit.refresh"));
    });
}

QCoro::Task<void> ControllerProjectGit::fetchLatest() { co_await refresh(true); }

// ---- The open cover ------------------------------------------------------------

QCoro::Task<void> ControllerProjectGit::_ensureGitWithOpenProgress(QString projectId, bool showOpenCover,
                                                                   bool coverOnlyWhenBooting,
                                                                   std::optional<QString> lead)
{
    auto cover = std::make_shared<CoverState>();
    cover->wanted = showOpenCover;
    cover->onlyBooting = coverOnlyWhenBooting;
    cover->lead = lead;
    cover->startMs = Clock::instance().nowMs();
    const std::shared_ptr<bool> alive = m_alive;
    // Registered before the steps begin, so that reasons reported during the first of them are
    // heard. The callback can arrive after the controller is gone and therefore tests the flag
    // first.
    Subscription listener = gateway().addQueueListener(projectId, [this, alive, cover](const QString &reason) {
        if (!*alive)
            return;
        const bool boot = RunnerWaitCopy::isBootReason(reason);
        if (boot)
            cover->lastReason = reason;
        // Comes before the painting below, so the reason that makes the cover appear is also the
        // one it shows.
        if (!m_isOpenCoverVisible &&
            RunnerWaitCopy::shouldShowOpenCover(cover->wanted, Clock::instance().nowMs() - cover->startMs,
                                                cover->onlyBooting, boot))
            revealCover(cover);
        if (m_isOpenCoverVisible)
            paintReason(cover, reason);
    });
    // Without the boot-only limit the cover appears before any reason has arrived.
    if (showOpenCover && !coverOnlyWhenBooting)
        revealCover(cover);
    std::exception_ptr failure;
    try {
        co_await _ensureGitSteps(projectId, cover);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, since the exception is held back until the timer, the
    // listener and the cover are gone.
    cover->tick.cancel();
    listener.cancel();
    if (*alive && m_isOpenCoverVisible) {
        m_isOpenCoverVisible = false;
        notifyListeners();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ControllerProjectGit::_ensureGitSteps(QString projectId, std::shared_ptr<CoverState> cover)
{
    const std::shared_ptr<bool> alive = m_alive;
    // A scheduled machine change has to be settled first, because the seeding and git calls below
    // need the machine. A message from it is recorded as the last error but does not stop the
    // opening.
    const std::optional<QString> applyMessage = co_await machine().awaitScheduledOpenApply(projectId);
    if (!*alive)
        co_return;
    if (applyMessage && !applyMessage->trimmed().isEmpty()) {
        m_lastError = applyMessage->trimmed();
        if (m_isOpenCoverVisible)
            m_openCoverText = applyMessage->trimmed();
        notifyListeners();
    }
    // Seeding precedes ensureGit, so the project's first files are in place when the repository is
    // prepared.
    co_await _seedBeforeGit(projectId);
    if (!*alive)
        co_return;
    co_await gateway().ensureGit(projectId);
    if (!*alive)
        co_return;
    // A cover that was never shown needs no holding, and a project that is no longer attached must
    // not keep one up.
    if (m_isOpenCoverVisible && m_projectId == projectId)
        co_await _holdCoverUntilMachineOnline(projectId, cover);
}

QCoro::Task<void> ControllerProjectGit::_holdCoverUntilMachineOnline(QString projectId,
                                                                     std::shared_ptr<CoverState> cover)
{
    // Limits the wait: after coverHoldMs the cover goes away even if the machine has not come
    // online.
    const qint64 deadline = Clock::instance().nowMs() + coverHoldMs;
    while (m_projectId == projectId && Clock::instance().nowMs() < deadline) {
        ProjectMachineRuntime runtime;
        try {
            runtime = co_await machine().refreshRuntime(projectId, true);
        } catch (...) {
            orvane::log(QStringLiteral("ControllerProjectGit.machine online wait: ") + errorText(std::current_exception()));
            // A failed query counts as an unknown runtime, so the loop simply asks again after
            // coverPollMs.
            runtime = ProjectMachineRuntime();
        }
        if (m_projectId != projectId || (runtime.known && runtime.presence == MachinePresence::online))
            break;
        if (!m_isOpenCoverVisible) {
            revealCover(cover);
            notifyListeners();
        }
        co_await Clock::delay(coverPollMs);
    }
}

// Supplies the name and type needed for a first seed. The open project is preferred, then the
// dashboard's list; if neither knows the id, seeding is skipped and the opening continues.
QCoro::Task<void> ControllerProjectGit::_seedBeforeGit(QString projectId)
{
    std::optional<ProjectModel> project;
    const std::optional<ProjectModel> &open = projectController().project();
    if (open && open->uid == projectId)
        project = open;
    else
        project = dashboard().projectById(projectId);
    if (!project)
        co_return;
    // Projects stored without a type are seeded as a Flutter app.
    const QString typeId = project->typeId.isEmpty() ? QStringLiteral("flutter_app") : project->typeId;
    WorkspaceGatewayClient &client = gateway();
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> seeded = co_await client.sessions().seedProject(client, projectId, project->name, typeId);
    if (!*alive)
        co_return;
    // A first seed writes the project's files after the editor listed an
    // empty tree; without a new disk revision nothing would list it again.
    if (seeded && m_projectId == projectId)
        appContainer().port<ProjectEditorSession>().notifyProjectTreeChanged(std::nullopt);
}

// Does nothing when the cover is already up, so a second call cannot restart the progress.
void ControllerProjectGit::revealCover(const std::shared_ptr<CoverState> &cover)
{
    if (m_isOpenCoverVisible)
        return;
    m_isOpenCoverVisible = true;
    cover->bootStartMs = Clock::instance().nowMs();
    if (!cover->tick.isActive()) {
        // The timer is stored in the state it works on. A strong pointer in its callback could
        // keep that state alive through its own timer.
        std::weak_ptr<CoverState> weak = cover;
        cover->tick = Clock::instance().periodic(1000, this, [this, weak](const TimerHandle &) {
            if (auto state = weak.lock())
                paintReason(state, state->lastReason);
        });
    }
    // Paints straight away instead of waiting a second for the first tick, and this call also
    // notifies listeners that the cover is visible.
    paintReason(cover, cover->lastReason);
}

// Boot reasons set both text and progress from the time since the cover appeared: revealed at
// 10000 ms and painted at 13000 ms, it passes 3000 ms on. The two busy reasons change only the
// text, and other reasons leave both as they are.
void ControllerProjectGit::paintReason(const std::shared_ptr<CoverState> &cover, const QString &reason)
{
    if (!m_isOpenCoverVisible)
        return;
    if (RunnerWaitCopy::isBootReason(reason)) {
        // Remembered for the tick, which repaints this reason every second so that the progress
        // moves on without new messages from the gateway.
        cover->lastReason = reason;
        const qint64 now = Clock::instance().nowMs();
        if (!cover->bootStartMs)
            cover->bootStartMs = now;
        const qint64 elapsed = now - *cover->bootStartMs;
        m_openCoverProgress = RunnerWaitCopy::openFraction(elapsed);
        const QString detail = RunnerWaitCopy::openDetail(elapsed, reason);
        const QString lead = cover->lead.value_or(QString()).trimmed();
        m_openCoverText = lead.isEmpty() ? detail : lead + QLatin1Char('\n') + detail;
    } else if (reason == QLatin1String("workspace_busy")) {
        m_openCoverText = QStringLiteral("This project is busy. Waiting for a turn.");
    } else if (reason == QLatin1String("project_runner_busy")) {
        m_openCoverText = QStringLiteral("Another prompt is still running on this project.");
    }
    notifyListeners();
}

// Runs the preparation directly, whatever _gitReady says, with the cover shown at once and a lead
// line above the boot text. Errors reach the caller.
QCoro::Task<void> ControllerProjectGit::reopenCloudMachine()
{
    if (!hasProjectId())
        co_return;
    co_await _ensureGitWithOpenProgress(*m_projectId, true, false,
                                        QStringLiteral("Switching this project to its new machine."));
}

// ---- Exclusive writes ------------------------------------------------------------

void ControllerProjectGit::clearBusy()
{
    // Callers set m_lastError first, so this one notification publishes both the end of the write
    // and its error.
    m_isBusy = false;
    m_busyLabel.reset();
    notifyListeners();
}

// Counts the action as running until it has really ended, which may be later than the time limit
// of _runExclusiveBusy. The settle time starts at that point, after a failure as well.
QCoro::Task<std::optional<QString>> ControllerProjectGit::_withGitWrite(Action action)
{
    ++_gitWriteDepth;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> answer;
    std::exception_ptr failure;
    try {
        answer = co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        --_gitWriteDepth;
        _gitWriteSettleUntil = Clock::instance().nowMs() + writeSettleMs;
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

// Gate for saving, discarding and undoing. The returned text is a message for the user, and
// nullopt means success.
QCoro::Task<std::optional<QString>> ControllerProjectGit::_runExclusiveBusy(Action action, QString label,
                                                                            QString timeoutMessage)
{
    // A write that outlived its time limit still runs: a second one would
    // race it in the same repository.
    if (m_isBusy || _gitWriteDepth > 0)
        co_return busyRefusal;
    m_isBusy = true;
    m_busyLabel = label;
    m_lastError.reset();
    notifyListeners();
    // Two levels: an empty outer value means the time limit passed, while an empty inner value
    // means the write finished with nothing to report.
    std::optional<std::optional<QString>> finished;
    std::exception_ptr failure;
    try {
        finished = co_await waitAtMost(_withGitWrite(std::move(action)), writeTimeoutMs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString sentence = GitWorkflowHelper::userFacingError(errorText(failure));
        m_lastError = sentence;
        clearBusy();
        co_return sentence;
    }
    // The busy state ends here although the write may go on. Its depth count then keeps refusing
    // new writes until it is done.
    if (!finished) {
        m_lastError = timeoutMessage;
        clearBusy();
        co_return timeoutMessage;
    }
    const std::optional<QString> answer = *finished;
    // A request to wait is returned but not kept as the last error, since it describes a passing
    // state. Other answers are stored in their friendly form, while the caller receives the
    // original text.
    if (answer && !answer->trimmed().isEmpty() &&
        !answer->toLower().contains(QLatin1String("wait for the current save")))
        m_lastError = GitWorkflowHelper::userFacingError(*answer);
    clearBusy();
    co_return answer;
}

// Builds the commit message from the visible changes: none gives "Saved version", one gives
// "Updated lib/main.dart", three give "Updated 3 files".
QString ControllerProjectGit::autoVersionNote() const
{
    const QList<CloudPushFileChangeView> views = changeViews();
    if (views.isEmpty())
        return QStringLiteral("Saved version");
    // The visible change, not the first status entry: that one may be a path
    // the cloud sync leaves out.
    if (views.size() == 1)
        return QStringLiteral("Updated ") + views.first().path;
    return QStringLiteral("Updated %1 files").arg(views.size());
}

QCoro::Task<std::optional<QString>> ControllerProjectGit::saveVersion()
{
    if (!hasProjectId())
        co_return noProjectLinked;
    // Note and project id are fixed before the write starts. Edits that reach the disk only
    // through the flush in commitSteps are therefore not counted in the note.
    const QString message = autoVersionNote();
    const QString projectId = *m_projectId;
    Action action = [this, projectId, message] {
        // The lambdas are not coroutines themselves; they call coroutines that take their
        // arguments by value. A suspended write therefore never refers to a capture that may be
        // gone.
        std::function<QCoro::Task<Json>()> steps = [this, projectId, message] { return commitSteps(projectId, message); };
        return gitWrite(std::move(steps));
    };
    const QString label = QStringLiteral("Saving a version…");
    const QString timeout = QStringLiteral("Saving took too long. Try again.");
    co_return co_await _runExclusiveBusy(std::move(action), label, timeout);
}

// Common frame of the writes: the steps return a reply in snapshot form, which is applied without
// a further request. Failures are thrown on to _runExclusiveBusy, which words them for the user.
QCoro::Task<std::optional<QString>> ControllerProjectGit::gitWrite(std::function<QCoro::Task<Json>()> steps)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Raised before and after: a refresh that overlapped the write drops its
    // reply instead of replacing the write's snapshot.
    ++_gitEpoch;
    std::exception_ptr failure;
    try {
        const Json reply = co_await steps();
        if (*alive) {
            // A successful write shows that the repository is usable, so the next refresh can skip
            // the preparation.
            _gitReady = true;
            _applyCloudGitSnapshot(reply, true);
            notifyListeners();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        ++_gitEpoch;
        // Also after a failure, because the steps may have changed files before they stopped.
        scheduleRefresh();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return std::nullopt;
}

QCoro::Task<Json> ControllerProjectGit::commitSteps(QString projectId, QString message)
{
    ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
    QCoro::Task<void> flushing = editor.flushPendingDiskSaves();
    // The commit sees only saved files, so waiting here is what brings the latest typed text into
    // the version.
    co_await std::move(flushing);
    editor.absorbEditsThatMatchDisk();
    const Json reply = co_await gateway().gitCommit(projectId, message);
    m_lastError.reset();
    co_return reply;
}

// Saves only if there is something to save. Known edits skip the refresh; otherwise git is asked
// once, since the turn may have changed files without the editor noticing.
QCoro::Task<std::optional<QString>> ControllerProjectGit::shareAfterAiTurn()
{
    if (!hasProjectId())
        co_return std::nullopt;
    if (!_clientHasEdits())
        co_await refresh();
    if (!_clientHasEdits())
        co_return std::nullopt;
    co_return co_await saveVersion();
}

QCoro::Task<std::optional<QString>> ControllerProjectGit::discardAll()
{
    // An empty path list stands for the whole project all the way down to discardSteps.
    Action action = [this] { return _discardPaths(QStringList()); };
    const QString label = QStringLiteral("Discarding unsaved changes…");
    const QString timeout = QStringLiteral("Discarding took too long. Try again.");
    co_return co_await _runExclusiveBusy(std::move(action), label, timeout);
}

QCoro::Task<std::optional<QString>> ControllerProjectGit::discardFile(QString path)
{
    Action action = [this, path] { return _discardPaths(QStringList{path}); };
    const QString label = QStringLiteral("Discarding…");
    const QString timeout = QStringLiteral("Discarding took too long. Try again.");
    co_return co_await _runExclusiveBusy(std::move(action), label, timeout);
}

QCoro::Task<std::optional<QString>> ControllerProjectGit::_discardPaths(QStringList paths)
{
    if (!hasProjectId())
        co_return noProjectLinked;
    const QString projectId = *m_projectId;
    std::function<QCoro::Task<Json>()> steps = [this, projectId, paths] { return discardSteps(projectId, paths); };
    co_return co_await gitWrite(std::move(steps));
}

// The order protects the discard: pending saves are cancelled first, or a late one could write the
// discarded text back. Then git restores the files, the local copies are pulled, and only then
// does the editor reload from them.
QCoro::Task<Json> ControllerProjectGit::discardSteps(QString projectId, QStringList paths)
{
    ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
    std::optional<QStringList> only;
    if (!paths.isEmpty())
        only = paths;
    QCoro::Task<void> cancelling = editor.cancelPendingDiskSavesForDiscard(only);
    co_await std::move(cancelling);
    const Json reply = co_await gateway().gitRestore(projectId, paths);
    co_await m_deps.pullFiles(projectId, only);
    if (only)
        editor.reloadPathsFromDisk(*only);
    else
        editor.discardUnsavedEditsAndRefreshFromDisk();
    // With a path list only those paths are announced; nullopt announces the whole tree.
    editor.notifyProjectTreeChanged(only);
    // The reply is applied after the editor has dropped its edits. Applied earlier, the unsaved
    // text could keep the local edits flag set.
    co_return reply;
}

QCoro::Task<std::optional<QString>> ControllerProjectGit::undoLatestSave(QString sha)
{
    // The log is ordered newest first. With entries c3 and c2 only "c3" is accepted; with a single
    // entry there is no earlier state to return to.
    if (m_log.size() < 2)
        co_return QStringLiteral("The initial save cannot be undone");
    if (sha.isEmpty() || sha != m_log.first().sha)
        co_return QStringLiteral("Only the latest save can be undone");
    const QString newest = m_log.first().sha;
    Action action = [this, newest] { return undoAction(newest); };
    const QString label = QStringLiteral("Undoing a save…");
    const QString timeout = QStringLiteral("Undoing took too long. Try again.");
    co_return co_await _runExclusiveBusy(std::move(action), label, timeout);
}

QCoro::Task<std::optional<QString>> ControllerProjectGit::undoAction(QString sha)
{
    if (!hasProjectId())
        co_return noProjectLinked;
    const QString projectId = *m_projectId;
    std::function<QCoro::Task<Json>()> steps = [this, projectId, sha] { return undoSteps(projectId, sha); };
    co_return co_await gitWrite(std::move(steps));
}

// Follows the order of discardSteps but always for the whole project, because the undone save may
// have touched any file.
QCoro::Task<Json> ControllerProjectGit::undoSteps(QString projectId, QString sha)
{
    ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
    QCoro::Task<void> cancelling = editor.cancelPendingDiskSavesForDiscard(std::nullopt);
    co_await std::move(cancelling);
    const Json reply = co_await gateway().gitUndoLatest(projectId, sha);
    co_await m_deps.pullFiles(projectId, std::nullopt);
    editor.discardUnsavedEditsAndRefreshFromDisk();
    editor.notifyProjectTreeChanged(std::nullopt);
    co_return reply;
}

QCoro::Task<QString> ControllerProjectGit::createVersion()
{
    // newBranchRefusal always returns a sentence, so this call always answers with that refusal
    // and changes nothing.
    co_return newBranchRefusal().value_or(QString());
}

std::optional<QString> ControllerProjectGit::newBranchRefusal() const
{
    return QStringLiteral("This cloud workspace uses a single main branch.");
}

QCoro::Task<QString> ControllerProjectGit::combineWith()
{
    co_return QStringLiteral("Combining versions is not available in the cloud workspace yet.");
}

QCoro::Task<QString> ControllerProjectGit::switchVersion()
{
    co_return QStringLiteral("Branches stay on this project cloud workspace.");
}

// ---- Local edit reports ------------------------------------------------------------

void ControllerProjectGit::noteLocalEdits()
{
    // Reports during a write or its settle time are ignored. Once noted, further edits cause no
    // notification, so typing does not flood the listeners.
    if (isApplyingGitWrite() || _localEditsNoted)
        return;
    _localEditsNoted = true;
    notifyListeners();
}

// For edits that git status may not show yet. Until the window ends, a clean snapshot cannot clear
// the flag, unless a visible change closes the window earlier.
void ControllerProjectGit::expectGitDirtyCatchUp()
{
    _dirtyCatchUpUntil = Clock::instance().nowMs() + dirtyCatchUpMs;
    noteLocalEdits();
}

// Does not clear the edits flag itself; the scheduled refresh decides from the real status. During
// a write none is needed here, as the write schedules its own when it ends.
void ControllerProjectGit::noteRestoredClean()
{
    _dirtyCatchUpUntil.reset();
    if (!isApplyingGitWrite())
        scheduleRefresh();
}

void ControllerProjectGit::dispose()
{
    // Drops a refresh that is still waiting for its delay. The destructor calls this too, so it
    // must also work when the handle is already empty.
    _refreshTimer.cancel();
    _refreshTimer = TimerHandle();
}

// ---- Diffs and history ------------------------------------------------------------

QCoro::Task<CloudPushFileDiffResult> ControllerProjectGit::diffForPath(QString rawPath,
                                                                       std::optional<QString> currentText)
{
    const QString path = ProjectDiskSyncHelper::normalizePath(rawPath);
    if (!m_workspaceRoot || !hasProjectId()) {
        co_return CloudPushFileDiffResult{path, CloudPushFileChangeKind::modified, TextDiffResult{}, noProjectLinked};
    }
    // Decided from the path alone, before any request is sent to the gateway.
    if (ProjectCloudPushDiffHelper::skipsTextDiffPreview(path))
        co_return ProjectCloudPushDiffHelper::nonTextDiffResult(path);
    const QString projectId = *m_projectId;
    try {
        // HEAD is the old side of the comparison. No text there means the file is new and is
        // compared with nothing.
        const std::optional<QString> head = co_await gateway().gitShow(projectId, QStringLiteral("HEAD"), path);
        std::optional<QString> current = currentText;
        // Text handed in by the caller, such as an unsaved buffer, takes precedence over the
        // stored file.
        if (!current) {
            try {
                current = co_await gateway().readFile(projectId, path);
            } catch (...) {
                current = head;
            }
        }
        const CloudPushFileChangeKind kind = head ? CloudPushFileChangeKind::modified : CloudPushFileChangeKind::added;
        const TextDiffResult diff = co_await TextDiffHelper::computeAsync(current.value_or(QString()), head);
        co_return CloudPushFileDiffResult{path, kind, diff, std::nullopt};
    } catch (...) {
        orvane::log(QStringLiteral("ControllerProjectGit.diffForPath: ") + errorWithStack(errorText(std::current_exception())));
        co_return projectGitUnreachable(path, std::current_exception());
    }
}

QCoro::Task<CloudPushFileDiffResult> ControllerProjectGit::diffForCommitPath(QString rawPath, QString sha)
{
    const QString path = ProjectDiskSyncHelper::normalizePath(rawPath);
    if (!m_workspaceRoot || !hasProjectId()) {
        co_return CloudPushFileDiffResult{path, CloudPushFileChangeKind::modified, TextDiffResult{}, noProjectLinked};
    }
    if (ProjectCloudPushDiffHelper::skipsTextDiffPreview(path))
        co_return ProjectCloudPushDiffHelper::nonTextDiffResult(path);
    const QString projectId = *m_projectId;
    try {
        const std::optional<QString> newText = co_await gateway().gitShow(projectId, sha, path);
        // In git, "~1" names the first parent, so the diff shows what this commit changed against
        // the version before it.
        const std::optional<QString> oldText = co_await gateway().gitShow(projectId, sha + QStringLiteral("~1"), path);
        CloudPushFileChangeKind kind = CloudPushFileChangeKind::modified;
        // The kind follows from which side has text: no new text means deleted, no old text means
        // added, and both mean modified.
        if (!newText)
            kind = CloudPushFileChangeKind::deleted;
        else if (!oldText)
            kind = CloudPushFileChangeKind::added;
        const TextDiffResult diff = co_await TextDiffHelper::computeAsync(newText.value_or(QString()), oldText);
        co_return CloudPushFileDiffResult{path, kind, diff, std::nullopt};
    } catch (...) {
        orvane::log(QStringLiteral("ControllerProjectGit.diffForCommitPath: ") +
            errorWithStack(errorText(std::current_exception())));
        co_return projectGitUnreachable(path, std::current_exception());
    }
}

QCoro::Task<QList<CloudPushFileChangeView>> ControllerProjectGit::changesForCommit(QString sha)
{
    QList<CloudPushFileChangeView> views;
    if (!hasProjectId() || sha.isEmpty())
        co_return views;
    const QList<WorkspaceCommitFile> files = co_await gateway().gitCommitFiles(*m_projectId, sha);
    for (const WorkspaceCommitFile &file : files) {
        // The same filter as in changeViews, so history and current changes hide the same paths.
        if (file.path.isEmpty() || !ProjectDiskSyncHelper::shouldIncludeInCloudSync(file.path))
            continue;
        const QString status = file.status.trimmed();
        CloudPushFileChangeKind kind = CloudPushFileChangeKind::modified;
        // Only the first letter counts, because git may append a similarity score: "C75" is
        // treated as added, while "R100" stays modified.
        if (status.startsWith(QLatin1Char('A')) || status.startsWith(QLatin1Char('C')))
            kind = CloudPushFileChangeKind::added;
        else if (status.startsWith(QLatin1Char('D')))
            kind = CloudPushFileChangeKind::deleted;
        views.append({file.path, kind});
    }
    // Gives a stable order by path whatever order the gateway used. The comparison is
    // case-sensitive, so "B" comes before "a".
    std::sort(views.begin(), views.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    co_return views;
}

QList<CloudPushHistorySummary> ControllerProjectGit::historySummaries(const std::optional<QString> &userId) const
{
    QList<CloudPushHistorySummary> rows;
    for (const GitLogEntry &entry : m_log) {
        // Commits stored under the app's own author name are shown with the given user id. Without
        // an id, or with another author, the stored name is kept.
        const QString author = (entry.author == QLatin1String("Orvane") && userId) ? *userId : entry.author;
        rows.append({entry.sha, entry.date, author, entry.fileCount, entry.message});
    }
    return rows;
}

} // namespace orvane
