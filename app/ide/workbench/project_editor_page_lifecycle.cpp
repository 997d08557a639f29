#include "app/ide/workbench/project_editor_page_lifecycle.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/ide/workbench/ide_exit_steps.h"
#include "app/platform/app_exit_state.h"
#include "app/platform/app_terminator.h"
#include "app/platform/window_manager.h"

namespace orvane {
namespace {

const QString kPageLifecycleOwner = QStringLiteral("ProjectEditorPageLifecycle");

QCoro::Task<void> pageLifecycleAwait(std::function<QCoro::Task<void>()> step, std::optional<qint64> limitMs)
{
    QCoro::Task<bool> running = IdeExitSteps::await(std::move(step), limitMs);
    co_await std::move(running);
}

// A step that fails, logged as a leave failure instead of being swallowed.
QCoro::Task<void> pageLifecycleAwaitStrict(const std::function<QCoro::Task<void>()> &step)
{
    if (!step)
        co_return;
    QCoro::Task<void> running = step();
    co_await std::move(running);
}

} // namespace

ProjectEditorPageLifecycle::ProjectEditorPageLifecycle(Steps steps, WindowManager *window, AppTerminator &terminator,
                                                       QObject *parent)
    : QObject(parent), m_steps(std::move(steps)), m_window(window), m_terminator(terminator)
{
    QPointer<ProjectEditorPageLifecycle> self(this);
    AppExitState::setWorkspaceQuitHandler([self]() -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->quitWorkspaceAfterAppConfirm();
    }, this);
    if (window) {
        connect(window, &WindowManager::windowFocused, this, &ProjectEditorPageLifecycle::onWindowFocus);
        connect(window, &WindowManager::windowBlurred, this, &ProjectEditorPageLifecycle::onWindowBlur);
    }
}

ProjectEditorPageLifecycle::~ProjectEditorPageLifecycle()
{
    _foregroundResumeTimer.cancel();
    _deferredDiskReloadTimer.cancel();
    AppExitState::clearWorkspaceQuitHandler(this);
}

void ProjectEditorPageLifecycle::step(const std::function<void()> &fn, const char *what) const
{
    IdeExitSteps::run(fn, kPageLifecycleOwner, what);
}

void ProjectEditorPageLifecycle::observe(AppLifecycleHelper &lifecycle)
{
    QPointer<ProjectEditorPageLifecycle> self(this);
    m_lifecycle = lifecycle.lifecycleEvents().subscribe([self](const AppLifecycleState &state) {
        if (self)
            self->onLifecycleChanged(state);
    });
}

bool ProjectEditorPageLifecycle::allowsExit() const
{
    return _workspaceExitCompleted || AppExitState::appExitConfirmed();
}

void ProjectEditorPageLifecycle::onLifecycleChanged(AppLifecycleState state)
{
    if (state == AppLifecycleState::detached) {
        AppExitState::markAppExiting();
        step(m_steps.keepCloudTurnOnLocalStreamDrop, "keepCloudTurnOnLocalStreamDrop");
        return;
    }
    if (state == AppLifecycleState::resumed) {
        step([this] { m_steps.noteAppForeground(true); }, "noteAppForeground");
        scheduleForegroundResumeWork();
        return;
    }
    step([this] { m_steps.noteAppForeground(false); }, "noteAppForeground");
    step(m_steps.noteAppNotInFront, "noteAppNotInFront");
    if (state == AppLifecycleState::paused || state == AppLifecycleState::hidden) {
        step(m_steps.persistOpenEditorFiles, "persistOpenEditorFiles");
        step(m_steps.stopPresenceHeartbeat, "stopPresenceHeartbeat");
        step(m_steps.onAppLifecyclePaused, "onAppLifecyclePaused");
    }
}

void ProjectEditorPageLifecycle::scheduleForegroundResumeWork()
{
    // A burst of resume events leads to one run, after the last of them.
    _foregroundResumeTimer.cancel();
    _foregroundResumeTimer = Clock::instance().singleShot(foregroundResumeDelayMs, this, [this] {
        _foregroundResumeTimer = TimerHandle();
        if (_leavingWorkspace)
            return;
        step(m_steps.refreshFromDisk, "refreshFromDisk");
        step(m_steps.resumePresence, "resumePresence");
        step(m_steps.onAppLifecycleResumed, "onAppLifecycleResumed");
    });
}

void ProjectEditorPageLifecycle::startUp()
{
    if (_leavingWorkspace)
        return;
    m_selectedProject = m_steps.selectedProjectId ? m_steps.selectedProjectId() : std::nullopt;
    if (!m_selectedProject)
        step(m_steps.popView, "popView");
}

void ProjectEditorPageLifecycle::onSelectedProjectChanged(const std::optional<QString> &next)
{
    const std::optional<QString> previous = std::exchange(m_selectedProject, next);
    if (!_leavingWorkspace && !next && previous)
        step(m_steps.popView, "popView");
}

void ProjectEditorPageLifecycle::onDiskStateChanged(const DiskState &next)
{
    const std::optional<DiskState> previous = std::exchange(m_diskState, next);
    const bool rootChanged = !previous || previous->projectRoot != next.projectRoot;
    if (rootChanged && m_steps.attachCursorWorkspace)
        step([this, &next] { m_steps.attachCursorWorkspace(next.projectRoot); }, "attachCursorWorkspace");
    if (!next.diskSourceOfTruth)
        return;
    if (!rootChanged && previous->diskRevision == next.diskRevision)
        return;
    reloadFileModelsUnlessTurnBusy();
}

void ProjectEditorPageLifecycle::reloadFileModelsUnlessTurnBusy()
{
    bool busy = false;
    step([this, &busy] { busy = m_steps.assistantBusyWithTurn && m_steps.assistantBusyWithTurn(); },
         "assistantBusyWithTurn");
    if (busy) {
        scheduleDeferredDiskFileReload();
        return;
    }
    _deferredDiskReloadTimer.cancel();
    step(m_steps.reloadDiskFileModels, "reloadDiskFileModels");
}

void ProjectEditorPageLifecycle::scheduleDeferredDiskFileReload()
{
    // The files a running turn writes are reloaded once it is done, on the
    // first tick after it.
    _deferredDiskReloadTimer.cancel();
    _deferredDiskReloadTimer = Clock::instance().singleShot(deferredDiskReloadMs, this, [this] {
        _deferredDiskReloadTimer = TimerHandle();
        if (!_leavingWorkspace)
            reloadFileModelsUnlessTurnBusy();
    });
}

void ProjectEditorPageLifecycle::suspendEditorLockSession()
{
    // Not awaited: the quit stops both sessions once more, with limits.
    if (m_steps.stopEditorLockSession)
        spawn(pageLifecycleAwait(m_steps.stopEditorLockSession, std::nullopt), QStringLiteral("stopEditorLock"));
    if (m_steps.stopPresenceSession)
        spawn(pageLifecycleAwait(m_steps.stopPresenceSession, std::nullopt), QStringLiteral("stopPresence"));
}

void ProjectEditorPageLifecycle::markLeavingWorkspace()
{
    if (_leavingWorkspace)
        return;
    suspendEditorLockSession();
    _leavingWorkspace = true;
    Q_EMIT stateChanged();
}

void ProjectEditorPageLifecycle::onWindowFocus()
{
    step([this] {
        if (m_steps.noteAppForeground)
            m_steps.noteAppForeground(true);
    }, "noteAppForeground");
    if (!_leavingWorkspace)
        step(m_steps.onWindowFocusGained, "onWindowFocusGained");
}

void ProjectEditorPageLifecycle::onWindowBlur()
{
    step([this] {
        if (m_steps.noteAppForeground)
            m_steps.noteAppForeground(false);
    }, "noteAppForeground");
}

QCoro::Task<void> ProjectEditorPageLifecycle::handleWorkspaceExit()
{
    if (_leavePerformed || _exitRequested || _exitFlushInProgress)
        co_return;
    QPointer<ProjectEditorPageLifecycle> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> leaving = saveThenExit(WorkspaceExitKind::leaveToDashboard, leaveSaveFlushLimitMs);
        co_await std::move(leaving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed leave returns the page to idle, so that Back works again.
    _exitFlushInProgress = false;
    if (!_leavingWorkspace)
        _exitRequested = false;
    Q_EMIT stateChanged();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ProjectEditorPageLifecycle::saveThenExit(WorkspaceExitKind kind, qint64 flushLimitMs)
{
    QPointer<ProjectEditorPageLifecycle> self(this);
    _exitRequested = true;
    _exitFlushInProgress = true;
    Q_EMIT stateChanged();
    QCoro::Task<bool> flushing = IdeExitSteps::await(m_steps.flushPendingDiskSaves, flushLimitMs);
    const bool flushed = co_await std::move(flushing);
    if (!self)
        co_return;
    // What the bounded flush could not write is kept for the next opening
    // instead of vanishing with the reset or the process.
    if (!flushed)
        step(m_steps.stashUnsavedEdits, "stashUnsavedEdits");
    step(m_steps.persistOpenEditorFiles, "persistOpenEditorFiles");
    suspendEditorLockSession();
    QCoro::Task<void> exiting = completeWorkspaceExit(kind);
    co_await std::move(exiting);
}

QCoro::Task<void> ProjectEditorPageLifecycle::completeWorkspaceExit(WorkspaceExitKind kind)
{
    suspendEditorLockSession();
    if (kind == WorkspaceExitKind::leaveToDashboard) {
        QCoro::Task<void> leaving = performLeaveWorkspace();
        co_await std::move(leaving);
        co_return;
    }
    QCoro::Task<void> quitting = quitStage();
    co_await std::move(quitting);
}

QCoro::Task<void> ProjectEditorPageLifecycle::performLeaveWorkspace()
{
    if (_leavePerformed)
        co_return;
    _leavePerformed = true;
    markLeavingWorkspace();
    QCoro::Task<void> leaving = performLeaveWorkspaceAsync();
    co_await std::move(leaving);
}

QCoro::Task<void> ProjectEditorPageLifecycle::performLeaveWorkspaceAsync()
{
    QPointer<ProjectEditorPageLifecycle> self(this);
    // Copies: the page is popped on the way and this object goes with it.
    const Steps steps = m_steps;
    try {
        if (steps.dismissTaskProgress)
            steps.dismissTaskProgress();
        QCoro::Task<void> handoff = pageLifecycleAwait(steps.publishPromptQueueHandoffForExit, leaveHandoffLimitMs);
        co_await std::move(handoff);
        QCoro::Task<void> frame = pageLifecycleAwaitStrict(steps.nextFrame);
        co_await std::move(frame);
        if (self && steps.popView)
            steps.popView();
    } catch (...) {
        log(leaveFailedLog + errorText(std::current_exception()) + QLatin1Char('\n') +
            QStringLiteral("(no stack trace)"));
        if (self)
            IdeExitSteps::run(steps.goToDashboardView, kPageLifecycleOwner, "goToDashboardView");
    }
    IdeExitSteps::run(steps.clearProject, kPageLifecycleOwner, "clearProject");
    spawn(ProjectEditorPageLifecycle::tearDownEditorWorkspaceAfterNavigateWith(steps),
          QStringLiteral("ProjectEditorView.teardown"));
}

QCoro::Task<void> ProjectEditorPageLifecycle::tearDownEditorWorkspaceAfterNavigateWith(Steps steps)
{
    // The user may open another project while this awaits; its session
    // and workspace are then not ours to reset.
    const auto stillOnProjectsDashboard = [&steps] { return !steps.selectedProjectId || !steps.selectedProjectId(); };
    if (!stillOnProjectsDashboard())
        co_return;
    IdeExitSteps::run(steps.detachForegroundKeepBackgroundTurns, kPageLifecycleOwner,
                      "detachForegroundKeepBackgroundTurns");
    if (stillOnProjectsDashboard()) {
        if (steps.stopEditorLockSession)
            spawn(pageLifecycleAwait(steps.stopEditorLockSession, std::nullopt), QStringLiteral("stopEditorLock"));
        if (steps.stopPresenceSession)
            spawn(pageLifecycleAwait(steps.stopPresenceSession, std::nullopt), QStringLiteral("stopPresence"));
    }
    if (stillOnProjectsDashboard()) {
        QCoro::Task<void> children = pageLifecycleAwait(steps.stopWorkspaceChildProcesses, std::nullopt);
        co_await std::move(children);
    }
    if (!stillOnProjectsDashboard())
        co_return;
    IdeExitSteps::run(steps.resetCursorWorkspace, kPageLifecycleOwner, "resetCursorWorkspace");
    IdeExitSteps::run(steps.resetEditorState, kPageLifecycleOwner, "resetEditorState");
    IdeExitSteps::run(steps.clearProjectSkills, kPageLifecycleOwner, "clearProjectSkills");
}

QCoro::Task<void> ProjectEditorPageLifecycle::quitWorkspaceAfterAppConfirm()
{
    if (_workspaceExitCompleted)
        co_return;
    QPointer<ProjectEditorPageLifecycle> self(this);
    QCoro::Task<void> quitting = saveThenExit(WorkspaceExitKind::quitApp, quitSaveFlushLimitMs);
    co_await std::move(quitting);
    if (self && !_workspaceExitCompleted) {
        _exitRequested = false;
        _exitFlushInProgress = false;
    }
}

QCoro::Task<void> ProjectEditorPageLifecycle::quitStage()
{
    // Copies: the window may take this page with it before the end.
    const Steps steps = m_steps;
    AppTerminator &terminator = m_terminator;
    const QPointer<WindowManager> window = m_window;
    QPointer<ProjectEditorPageLifecycle> self(this);

    suspendEditorLockSession();
    IdeExitSteps::run(steps.dismissTaskProgress, kPageLifecycleOwner, "dismissTaskProgress");
    QCoro::Task<void> children = pageLifecycleAwait(steps.stopWorkspaceChildProcesses, std::nullopt);
    co_await std::move(children);
    QCoro::Task<bool> transcripts = IdeExitSteps::await(steps.flushInFlightTranscriptsForExit, transcriptFlushLimitMs);
    const bool checkpointed = co_await std::move(transcripts);
    if (checkpointed) {
        QCoro::Task<void> handoff = pageLifecycleAwait(steps.publishPromptQueueHandoffForExit, quitHandoffLimitMs);
        co_await std::move(handoff);
    }
    if (self) {
        _workspaceExitCompleted = true;
        markLeavingWorkspace();
    }
    AppExitState::markAppExitConfirmed();
    QCoro::Task<void> ending =
        IdeExitSteps::stopSessionsAndEnd(steps.stopEditorLockSession, steps.stopPresenceSession, terminator, window.data());
    co_await std::move(ending);
}

} // namespace orvane
