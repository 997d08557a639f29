/*
 * Steers an open project's page through the program's foreground changes, changes on disk and the
 * two ways out: a leave to the dashboard and a quit. Both ways share saveThenExit, which flushes
 * pending saves within a limit, keeps what was not written and starts the session stops; after
 * that a leave pops the page and tears the workspace down, while a quit ends the program. A few
 * flags keep an exit from running twice and hold back ordinary work once it has begun. The page
 * can vanish during any await, so the coroutines test a weak pointer to this object and work on
 * copies of the steps.
 */
#include "app/ide/workbench/project_editor_page_lifecycle.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/design/design_canvas_keyboard_bridge_helper.h"
#include "app/ide/workbench/ide_exit_steps.h"
#include "app/platform/app_exit_state.h"
#include "app/platform/app_terminator.h"
#include "app/platform/window_manager.h"

namespace orvane {
namespace {

const QString kPageLifecycleOwner = QStringLiteral("ProjectEditorPageLifecycle");

// Drops the answer of the bounded wait, for callers that go on in either case. Where the outcome
// matters, as with the save flush and the transcripts, IdeExitSteps::await is called directly. A
// limit of none waits without a bound.
QCoro::Task<void> pageLifecycleAwait(std::function<QCoro::Task<void>()> step, std::optional<qint64> limitMs)
{
    QCoro::Task<bool> running = IdeExitSteps::await(std::move(step), limitMs);
    co_await std::move(running);
}


// Started and not awaited: a leave or a quit stops the edit lock and
// presence sessions, and stops them again later with limits.
void spawnSessionStops(const ProjectEditorPageLifecycle::Steps &steps)
{
    // The lambdas share ownership of the sessions object, because the spawned stops can still run
    // after the caller's steps are gone.
    const std::shared_ptr<ProjectEditorPageSessions> sessions = steps.sessions;
    spawn(pageLifecycleAwait([sessions] { return sessions->stopEditorLockSession(); }, std::nullopt),
          QStringLiteral("stopEditorLock"));
    spawn(pageLifecycleAwait([sessions] { return sessions->stopPresenceSession(); }, std::nullopt),
          QStringLiteral("stopPresence"));
}

} // namespace

ProjectEditorPageLifecycle::ProjectEditorPageLifecycle(Steps steps, WindowManager *window, AppTerminator &terminator,
                                                       QObject *parent)
    : QObject(parent), m_steps(std::move(steps)), m_window(window), m_terminator(terminator)
{
    QPointer<ProjectEditorPageLifecycle> self(this);
    // The handler is registered with this object as its owner, and the destructor clears it with
    // the same pointer. If the object is already gone, the handler returns a task that does
    // nothing, so a quit can still await it.
    AppExitState::setWorkspaceQuitHandler([self]() -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->quitWorkspaceAfterAppConfirm();
    }, this);
    // A window is optional; without one the foreground is learned from the lifecycle events alone.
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

// Callers rely on the function being run before this returns: reloadFileModelsUnlessTurnBusy reads
// a local right after the step that sets it.
void ProjectEditorPageLifecycle::step(const std::function<void()> &fn, const char *what) const
{
    IdeExitSteps::run(fn, kPageLifecycleOwner, what);
}

void ProjectEditorPageLifecycle::observe(AppLifecycleHelper &lifecycle)
{
    QPointer<ProjectEditorPageLifecycle> self(this);
    // The subscription is held in m_lifecycle, so observing again replaces the earlier one.
    m_lifecycle = lifecycle.lifecycleEvents().subscribe([self](const AppLifecycleState &state) {
        if (self)
            self->onLifecycleChanged(state);
    });
}

bool ProjectEditorPageLifecycle::allowsExit() const
{
    // A leave to the dashboard does not make this true; it takes a quit that has passed its last
    // saves, or a confirmation given for the whole program.
    return _workspaceExitCompleted || AppExitState::appExitConfirmed();
}

void ProjectEditorPageLifecycle::onLifecycleChanged(AppLifecycleState state)
{
    // The program is going away, so this case returns before any foreground note or resume work;
    // the assistant is merely told to keep its cloud turn when the local stream drops.
    if (state == AppLifecycleState::detached) {
        AppExitState::markAppExiting();
        step([this] { m_steps.assistant->keepCloudTurnOnLocalStreamDrop(); }, "keepCloudTurnOnLocalStreamDrop");
        return;
    }
    if (state == AppLifecycleState::resumed) {
        step([this] { m_steps.sessions->noteAppForeground(true); }, "noteAppForeground");
        // The design canvas hands keyboard focus back to its page.
        DesignCanvasKeyboardBridgeHelper::noteHostWindowFocused();
        scheduleForegroundResumeWork();
        return;
    }
    step([this] { m_steps.sessions->noteAppForeground(false); }, "noteAppForeground");
    step([this] { m_steps.assistant->noteAppNotInFront(); }, "noteAppNotInFront");
    // Losing the front without being paused or hidden stops at the two notes above. These states
    // may be the last the program sees for a while, so open files are recorded and the presence
    // heartbeat ends here.
    if (state == AppLifecycleState::paused || state == AppLifecycleState::hidden) {
        step([this] { m_steps.sessions->persistOpenEditorFiles(); }, "persistOpenEditorFiles");
        step([this] { m_steps.sessions->stopPresenceHeartbeat(); }, "stopPresenceHeartbeat");
        step([this] { m_steps.assistant->onAppLifecyclePaused(); }, "onAppLifecyclePaused");
    }
}

void ProjectEditorPageLifecycle::scheduleForegroundResumeWork()
{
    // A burst of resume events leads to one run, after the last of them.
    _foregroundResumeTimer.cancel();
    _foregroundResumeTimer = Clock::instance().singleShot(foregroundResumeDelayMs, this, [this] {
        _foregroundResumeTimer = TimerHandle();
        // Tested when the timer fires, not when it is set: a leave may have begun during the
        // delay, and refreshing or resuming presence would then work against the stops already
        // under way.
        if (_leavingWorkspace)
            return;
        step([this] { m_steps.sessions->refreshFromDisk(); }, "refreshFromDisk");
        step([this] { m_steps.sessions->resumePresence(); }, "resumePresence");
        step([this] { m_steps.assistant->onAppLifecycleResumed(); }, "onAppLifecycleResumed");
    });
}

void ProjectEditorPageLifecycle::startUp()
{
    if (_leavingWorkspace)
        return;
    // Remembered as the starting point for onSelectedProjectChanged, which needs the previous
    // value to notice a deselection.
    m_selectedProject = m_steps.navigation->selectedProjectId();
    if (!m_selectedProject)
        step([this] { m_steps.navigation->popView(); }, "popView");
}

void ProjectEditorPageLifecycle::onSelectedProjectChanged(const std::optional<QString> &next)
{
    const std::optional<QString> previous = std::exchange(m_selectedProject, next);
    // Pops only when a project turns into none: "a" to "b" keeps the page, and none to none was
    // dealt with at startup. A leave clears the project itself after popping, so without the flag
    // the view below would be popped too.
    if (!_leavingWorkspace && !next && previous)
        step([this] { m_steps.navigation->popView(); }, "popView");
}

void ProjectEditorPageLifecycle::onDiskStateChanged(const DiskState &next)
{
    const std::optional<DiskState> previous = std::exchange(m_diskState, next);
    // The first state has no predecessor and counts as a changed root. The revision test further
    // down relies on this: it reads the previous state only when the root is unchanged, and so
    // only when there is one.
    const bool rootChanged = !previous || previous->projectRoot != next.projectRoot;
    if (rootChanged)
        step([this, &next] { m_steps.sessions->attachCursorWorkspace(next.projectRoot); }, "attachCursorWorkspace");
    if (!next.diskSourceOfTruth)
        return;
    // With the same root, revision 4 followed by 5 reloads, while 5 followed by 5 does not. A new
    // root reloads whatever its revision.
    if (!rootChanged && previous->diskRevision == next.diskRevision)
        return;
    reloadFileModelsUnlessTurnBusy();
}

void ProjectEditorPageLifecycle::reloadFileModelsUnlessTurnBusy()
{
    // Starts as false, so if the step sets nothing the reload goes ahead instead of being put off
    // again and again.
    bool busy = false;
    step([this, &busy] { busy = m_steps.assistant->busyWithTurn(); }, "assistantBusyWithTurn");
    if (busy) {
        scheduleDeferredDiskFileReload();
        return;
    }
    // A reload that runs now covers the one still waiting, so the timer is dropped.
    _deferredDiskReloadTimer.cancel();
    step([this] { m_steps.assistant->reloadDiskFileModels(); }, "reloadDiskFileModels");
}

void ProjectEditorPageLifecycle::scheduleDeferredDiskFileReload()
{
    // The files a running turn writes are reloaded once it is done, on the
    // first tick after it.
    _deferredDiskReloadTimer.cancel();
    // Each firing asks again whether a turn is running and, if so, sets the next timer, so this
    // repeats until the turn ends or a leave begins. Cancelling first keeps a single timer pending
    // however many disk changes arrive.
    _deferredDiskReloadTimer = Clock::instance().singleShot(deferredDiskReloadMs, this, [this] {
        _deferredDiskReloadTimer = TimerHandle();
        if (!_leavingWorkspace)
            reloadFileModelsUnlessTurnBusy();
    });
}

// Stops presence as well as the lock. One exit comes through here several times, from
// saveThenExit, completeWorkspaceExit, markLeavingWorkspace and, for a quit, quitStage, so both
// stops have to bear being repeated.
void ProjectEditorPageLifecycle::suspendEditorLockSession()
{
    // Not awaited: the quit stops both sessions once more, with limits.
    spawnSessionStops(m_steps);
}

void ProjectEditorPageLifecycle::markLeavingWorkspace()
{
    if (_leavingWorkspace)
        return;
    suspendEditorLockSession();
    // Nothing in this class sets the flag back, so past this point the page cannot return to
    // normal work. It is set before the signal, so that listeners see the new state.
    _leavingWorkspace = true;
    Q_EMIT stateChanged();
}

void ProjectEditorPageLifecycle::onWindowFocus()
{
    step([this] { m_steps.sessions->noteAppForeground(true); }, "noteAppForeground");
    DesignCanvasKeyboardBridgeHelper::noteHostWindowFocused();
    // The foreground note still goes out during a leave, but the assistant is no longer woken for
    // a page that is closing.
    if (!_leavingWorkspace)
        step([this] { m_steps.assistant->onWindowFocusGained(); }, "onWindowFocusGained");
}

void ProjectEditorPageLifecycle::onWindowBlur()
{
    step([this] { m_steps.sessions->noteAppForeground(false); }, "noteAppForeground");
}

QCoro::Task<void> ProjectEditorPageLifecycle::handleWorkspaceExit()
{
    // A second Back during the flush, or after the leave has been carried out, ends here without
    // effect.
    if (_leavePerformed || _exitRequested || _exitFlushInProgress)
        co_return;
    QPointer<ProjectEditorPageLifecycle> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> leaving = saveThenExit(WorkspaceExitKind::leaveToDashboard, leaveSaveFlushLimitMs);
        co_await std::move(leaving);
    } catch (...) {
        // Kept instead of thrown on at once, because the flags below must be reset first;
        // otherwise the guard above would refuse every later Back.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed leave returns the page to idle, so that Back works again.
    _exitFlushInProgress = false;
    // Once the leave has been marked, the request stays set, so a page that is on its way out does
    // not start another exit.
    if (!_leavingWorkspace)
        _exitRequested = false;
    Q_EMIT stateChanged();
    if (failure)
        std::rethrow_exception(failure);
}

// The two kinds differ in their flush limit and in what follows the save. Both flags are set
// before the first await, so a Back pressed during the flush is refused by handleWorkspaceExit.
QCoro::Task<void> ProjectEditorPageLifecycle::saveThenExit(WorkspaceExitKind kind, qint64 flushLimitMs)
{
    QPointer<ProjectEditorPageLifecycle> self(this);
    _exitRequested = true;
    _exitFlushInProgress = true;
    Q_EMIT stateChanged();
    const std::shared_ptr<ProjectEditorPageSessions> sessions = m_steps.sessions;
    // The lambda holds the sessions object and not this one, because the page may be destroyed
    // while the flush runs.
    QCoro::Task<bool> flushing = IdeExitSteps::await([sessions] { return sessions->flushPendingDiskSaves(); }, flushLimitMs);
    const bool flushed = co_await std::move(flushing);
    if (!self)
        co_return;
    // What the bounded flush could not write is kept for the next opening
    // instead of vanishing with the reset or the process.
    if (!flushed)
        step([this] { m_steps.sessions->stashUnsavedEdits(); }, "stashUnsavedEdits");
    // Has to happen while the session still knows its open files; the teardown after a leave
    // resets the editor state.
    step([this] { m_steps.sessions->persistOpenEditorFiles(); }, "persistOpenEditorFiles");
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
        // A leave ends here, so the steps that end the program are reached by a quit alone.
        co_return;
    }
    QCoro::Task<void> quitting = quitStage();
    co_await std::move(quitting);
}

QCoro::Task<void> ProjectEditorPageLifecycle::performLeaveWorkspace()
{
    if (_leavePerformed)
        co_return;
    // Set before anything is awaited, so a second call returns at once. The leaving mark follows
    // before the navigation starts, so that the selection cleared later on is not taken for a
    // project closed from outside.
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
        steps.navigation->dismissTaskProgress();
        const std::shared_ptr<ProjectEditorPageAssistant> assistant = steps.assistant;
        // Bounded, so a slow handoff cannot hold the user on the page; when the limit passes, the
        // leave goes on.
        QCoro::Task<void> handoff = pageLifecycleAwait(
            [assistant] { return assistant->publishPromptQueueHandoffForExit(); }, leaveHandoffLimitMs);
        co_await std::move(handoff);
        // A failing frame is logged as a leave failure instead of being swallowed.
        QCoro::Task<void> frame = steps.navigation->nextFrame();
        co_await std::move(frame);
        // The handoff and the frame both gave the page a chance to go. If it did, popping now
        // would hit whatever view is on top instead.
        if (self)
            steps.navigation->popView();
    } catch (...) {
        log(leaveFailedLog + errorText(std::current_exception()) + QLatin1Char('\n') +
            QStringLiteral("(no stack trace)"));
        // The fallback when the ordinary way out failed: go to the dashboard directly. The steps
        // after this block run in both cases, so a failed pop still clears the project and tears
        // the workspace down.
        if (self)
            IdeExitSteps::run([&steps] { steps.navigation->goToDashboardView(); }, kPageLifecycleOwner,
                              "goToDashboardView");
    }
    // Must come before the teardown is spawned, which takes a selected project as a sign that the
    // user has opened another one and would then stop at its first test.
    IdeExitSteps::run([&steps] { steps.navigation->clearProject(); }, kPageLifecycleOwner, "clearProject");
    spawn(ProjectEditorPageLifecycle::tearDownEditorWorkspaceAfterNavigateWith(steps),
          QStringLiteral("ProjectEditorView.teardown"));
}

// Takes the steps by value and uses no object of this class, since the page has normally been
// popped by the time it runs. The local test below refers to the copy in this coroutine's frame.
QCoro::Task<void> ProjectEditorPageLifecycle::tearDownEditorWorkspaceAfterNavigateWith(Steps steps)
{
    // The user may open another project while this awaits; its session
    // and workspace are then not ours to reset.
    const auto stillOnProjectsDashboard = [&steps] { return !steps.navigation->selectedProjectId(); };
    if (!stillOnProjectsDashboard())
        co_return;
    IdeExitSteps::run([&steps] { steps.assistant->detachForegroundKeepBackgroundTurns(); }, kPageLifecycleOwner,
                      "detachForegroundKeepBackgroundTurns");
    if (stillOnProjectsDashboard())
        spawnSessionStops(steps);
    const std::shared_ptr<ProjectEditorPageSessions> sessions = steps.sessions;
    if (stillOnProjectsDashboard()) {
        QCoro::Task<void> children =
            pageLifecycleAwait([sessions] { return sessions->stopWorkspaceChildProcesses(); }, std::nullopt);
        co_await std::move(children);
    }
    // The await above is where the user can open project "b" while the processes of "a" are still
    // stopping. The selection is then "b", and the resets are skipped so that they do not wipe its
    // session. No await lies between this test and the resets.
    if (!stillOnProjectsDashboard())
        co_return;
    IdeExitSteps::run([&sessions] { sessions->resetCursorWorkspace(); }, kPageLifecycleOwner, "resetCursorWorkspace");
    IdeExitSteps::run([&sessions] { sessions->resetEditorState(); }, kPageLifecycleOwner, "resetEditorState");
    IdeExitSteps::run([&sessions] { sessions->clearProjectSkills(); }, kPageLifecycleOwner, "clearProjectSkills");
}

QCoro::Task<void> ProjectEditorPageLifecycle::quitWorkspaceAfterAppConfirm()
{
    // Less strict than the guard of a leave: a quit confirmed while a leave is still saving goes
    // ahead, and only a quit that has already completed is ignored.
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

// The order is deliberate: child processes stop first, then transcripts are written, then the
// prompt queue is handed over, and the program ends last, once the exit has been confirmed.
QCoro::Task<void> ProjectEditorPageLifecycle::quitStage()
{
    // Copies: the window may take this page with it before the end.
    const Steps steps = m_steps;
    AppTerminator &terminator = m_terminator;
    // Weak, because the window can close during the awaits; the last step then receives null in
    // its place.
    const QPointer<WindowManager> window = m_window;
    QPointer<ProjectEditorPageLifecycle> self(this);

    suspendEditorLockSession();
    IdeExitSteps::run([&steps] { steps.navigation->dismissTaskProgress(); }, kPageLifecycleOwner,
                      "dismissTaskProgress");
    const std::shared_ptr<ProjectEditorPageSessions> sessions = steps.sessions;
    const std::shared_ptr<ProjectEditorPageAssistant> assistant = steps.assistant;
    QCoro::Task<void> children =
        pageLifecycleAwait([sessions] { return sessions->stopWorkspaceChildProcesses(); }, std::nullopt);
    co_await std::move(children);
    QCoro::Task<bool> transcripts = IdeExitSteps::await(
        [assistant] { return assistant->flushInFlightTranscriptsForExit(); }, transcriptFlushLimitMs);
    const bool checkpointed = co_await std::move(transcripts);
    // The handoff is published only when the transcripts were flushed within their limit;
    // otherwise the quit goes on without it.
    if (checkpointed) {
        QCoro::Task<void> handoff = pageLifecycleAwait(
            [assistant] { return assistant->publishPromptQueueHandoffForExit(); }, quitHandoffLimitMs);
        co_await std::move(handoff);
    }
    if (self) {
        // Set before the leaving mark, whose signal may lead listeners to ask allowsExit; they
        // then already get true.
        _workspaceExitCompleted = true;
        markLeavingWorkspace();
    }
    // Outside the test above, because the program must be allowed to end even when the page has
    // gone and its own flag can no longer be set.
    AppExitState::markAppExitConfirmed();
    // The earlier stops were merely started; this call receives both again, together with what is
    // needed to end the program. The lambdas keep the sessions object alive until then.
    QCoro::Task<void> ending = IdeExitSteps::stopSessionsAndEnd([sessions] { return sessions->stopEditorLockSession(); },
                                                                [sessions] { return sessions->stopPresenceSession(); },
                                                                terminator, window.data());
    co_await std::move(ending);
}

} // namespace orvane
