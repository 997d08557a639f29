/*
 * Holds back the closing of the desktop window until the user has agreed and unsaved edits are
 * settled, then ends the program. A window close and a session logout both lead to
 * requestQuitFromUser, which lets one quit flow run at a time. That flow asks for confirmation,
 * then about unsaved edits, marks the exit in AppExitState, runs the workspace's quit handler and
 * finishes in terminateDesktopApp. The gate may be destroyed during any of these waits, so the
 * coroutines hold a QPointer to it or local copies of what they still need.
 */
#include "app/ide/workbench/orvane_desktop_window_close_gate.h"

#include "app/core/after_frame.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/ide/ide_unsaved_changes_dialog.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_exit_steps.h"
#include "app/platform/app_exit_state.h"
#include "app/platform/app_terminator.h"
#include "app/platform/window_manager.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace orvane {
namespace {

const QString kCloseGateOwner = QStringLiteral("OrvaneDesktopWindowCloseGate");

void closeGateGuarded(const std::function<void()> &step, const char *what)
{
    IdeExitSteps::run(step, kCloseGateOwner, what);
}

// The bool from IdeExitSteps::await is dropped, so the caller goes on whatever it says. Where the
// outcome matters it has to be checked separately, as decideUnsavedEdits does after saving.
QCoro::Task<void> closeGateAwaitGuarded(std::function<QCoro::Task<void>()> step, std::optional<qint64> limitMs)
{
    QCoro::Task<bool> running = IdeExitSteps::await(std::move(step), limitMs);
    co_await std::move(running);
}

} // namespace

OrvaneDesktopWindowCloseGate::Confirmation OrvaneDesktopWindowCloseGate::confirmationFor(PendingPrompt prompt)
{
    switch (prompt) {
    case PendingPrompt::uploading:
        return {QStringLiteral("Close while files are still uploading?"),
                QStringLiteral("We're still uploading your files. If you close now, this prompt stops. You can retry "
                               "it when you open Vivodur again."),
                QStringLiteral("Close anyway"), QStringLiteral("No")};
    case PendingPrompt::sent:
        return {QStringLiteral("Close Orvane Vivodur?"),
                QStringLiteral("This prompt keeps running on the project computer."), QStringLiteral("Yes"),
                QStringLiteral("No")};
    // With no prompt pending, control leaves the switch for the general question below.
    case PendingPrompt::none:
        break;
    }
    return {QStringLiteral("Close Orvane Vivodur?"), QStringLiteral("Are you sure you want to close the app?"),
            QStringLiteral("Yes"), QStringLiteral("No")};
}

OrvaneDesktopWindowCloseGate::OrvaneDesktopWindowCloseGate(WindowManager &window, std::shared_ptr<Steps> steps,
                                                           AppTerminator &terminator, ControllerIdeSession &session,
                                                           QObject *parent)
    : QObject(parent), m_window(&window), m_steps(std::move(steps)), m_terminator(terminator), m_session(session)
{
    // The callback holds a QPointer, not a bare `this`, so a close reported after the gate is gone
    // does nothing.
    window.setCloseGate([gate = QPointer<OrvaneDesktopWindowCloseGate>(this)] {
        if (gate)
            gate->onWindowClose();
    });
    // Comes after setCloseGate, so that the callback is in place before the window starts holding
    // back closes.
    closeGateGuarded([&window] { window.setPreventClose(true); }, "setPreventClose");
#ifndef QT_NO_SESSIONMANAGER
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            // A logout waits for the user's answer instead of ending the
            // program under unsaved work.
            if (onExitRequested() == ExitResponse::cancel && manager.allowsInteraction()) {
                // cancel() asks the session manager to stop the logout; release() gives back the
                // permission to interact that allowsInteraction() obtained.
                manager.cancel();
                manager.release();
            }
        });
    }
#endif
}

OrvaneDesktopWindowCloseGate::~OrvaneDesktopWindowCloseGate()
{
    // The window may be destroyed first, in which case there is no callback left to clear.
    if (m_window)
        m_window->setCloseGate(nullptr);
}

void OrvaneDesktopWindowCloseGate::onWindowClose()
{
    spawn(requestQuitFromUser(), QStringLiteral("OrvaneDesktopWindowCloseGate.close"));
}

// Has to answer at once, while the question to the user takes time. It therefore starts the quit
// flow and answers cancel; a request that comes after the exit is confirmed gets exit.
OrvaneDesktopWindowCloseGate::ExitResponse OrvaneDesktopWindowCloseGate::onExitRequested()
{
    if (AppExitState::appExitConfirmed())
        return ExitResponse::exit;
    spawn(requestQuitFromUser(), QStringLiteral("OrvaneDesktopWindowCloseGate.exitRequest"));
    return ExitResponse::cancel;
}

QCoro::Task<void> OrvaneDesktopWindowCloseGate::requestQuitFromUser()
{
    // A second click on the close button while the dialog is open ends here, so the question is
    // not stacked.
    if (AppExitState::appExitConfirmed() || m_quitFlow)
        co_return;
    // Only the identity of this object counts, not the number in it: it marks which flow occupies
    // m_quitFlow.
    auto flow = std::make_shared<int>(0);
    m_quitFlow = flow;
    QPointer<OrvaneDesktopWindowCloseGate> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> quitting = confirmAndQuit();
        co_await std::move(quitting);
    } catch (...) {
        // Kept and rethrown at the end, so that m_quitFlow is cleared on failure as well. If it
        // stayed set, each later close request would return at the first check.
        failure = std::current_exception();
    }
    if (self && m_quitFlow == flow)
        m_quitFlow.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> OrvaneDesktopWindowCloseGate::confirmAndQuit()
{
    QPointer<OrvaneDesktopWindowCloseGate> self(this);
    // A shared copy keeps the steps alive even if the gate is destroyed during a wait.
    const std::shared_ptr<Steps> steps = m_steps;
    QPointer<QWidget> context = steps->dialogContext();
    if (!context) {
        // The dialog's parent may not exist yet, so one frame is allowed to pass before the second
        // and last try.
        QCoro::Task<void> frame = steps->nextFrame();
        co_await std::move(frame);
        if (!self)
            co_return;
        context = steps->dialogContext();
    }
    // No place for the dialog: the close is dropped and the window stays.
    if (!context)
        co_return;

    // Takes effect before the question is shown. A "No" is matched by releaseQuitKeepsCloudTurn
    // further down, and a "Yes" repeats the call once the exit is marked.
    closeGateGuarded([&steps] { steps->keepCloudTurnOnLocalStreamDrop(); }, "keepCloudTurnOnLocalStreamDrop");
    PendingPrompt prompt = PendingPrompt::none;
    closeGateGuarded([&] { prompt = steps->pendingPrompt(); }, "pendingPrompt");
    bool confirmed = false;
    try {
        QCoro::Task<bool> asking = steps->confirm(context.data(), confirmationFor(prompt));
        confirmed = co_await std::move(asking);
    } catch (...) {
        // A dialog that fails counts as "No", so the app is not closed without an answer.
        confirmed = false;
    }
    if (!self)
        co_return;
    if (confirmed) {
        // Asked only after the first "Yes". `context` is a QPointer, so a widget destroyed in the
        // meantime is passed as null and not as a dangling pointer.
        QCoro::Task<bool> deciding = decideUnsavedEdits(context.data());
        confirmed = co_await std::move(deciding);
        if (!self)
            co_return;
    }
    if (!confirmed) {
        closeGateGuarded([&steps] { steps->releaseQuitKeepsCloudTurn(); }, "releaseQuitKeepsCloudTurn");
        co_return;
    }

    // Marks the exit as under way but not yet confirmed: until markAppExitConfirmed below,
    // onExitRequested still answers cancel, which leaves time for a sent prompt to be handed over.
    AppExitState::markAppExiting();
    closeGateGuarded([&steps] { steps->keepCloudTurnOnLocalStreamDrop(); }, "keepCloudTurnOnLocalStreamDrop");
    if (prompt == PendingPrompt::sent) {
        QCoro::Task<void> reaching = closeGateAwaitGuarded(
            [steps] { return steps->letInFlightTextPromptReachTheProjectComputer(); }, std::nullopt);
        co_await std::move(reaching);
    }
    AppExitState::markAppExitConfirmed();
    if (const AppExitState::QuitHandler handler = AppExitState::workspaceQuitHandler()) {
        QCoro::Task<void> pageQuit = closeGateAwaitGuarded(handler, std::nullopt);
        co_await std::move(pageQuit);
    }
    if (!self)
        co_return;
    QCoro::Task<void> terminating = terminateDesktopApp();
    co_await std::move(terminating);
}

// True means the quit may go on: nothing was waiting, the edits were discarded, or saving left no
// path waiting. Cancelling, a failed dialog and a destroyed gate all give false.
QCoro::Task<bool> OrvaneDesktopWindowCloseGate::decideUnsavedEdits(QWidget *context)
{
    const QStringList paths = IdeUnsavedChangesDialog::pathsWaitingForSave(m_session);
    if (paths.isEmpty())
        co_return true;
    QPointer<OrvaneDesktopWindowCloseGate> self(this);
    IdeUnsavedChangesChoice choice = IdeUnsavedChangesChoice::cancel;
    try {
        QCoro::Task<IdeUnsavedChangesChoice> asking =
            IdeUnsavedChangesDialog::ask(context, IdeUnsavedChangesDialog::closeWindowMessage(paths));
        choice = co_await std::move(asking);
    } catch (...) {
        choice = IdeUnsavedChangesChoice::cancel;
    }
    if (!self || choice == IdeUnsavedChangesChoice::cancel)
        co_return false;
    // The lambdas below capture this local reference instead of `this`, so the save does not reach
    // the session through a gate that may be gone.
    ControllerIdeSession &session = m_session;
    if (choice == IdeUnsavedChangesChoice::discard) {
        // The page's quit flushes whatever is still pending: nothing is.
        closeGateGuarded([&session] { session.dropPendingEditorWrites(); }, "discardUnsaved");
        co_return true;
    }
    // After the save the list of waiting paths is read again. If two files were waiting and one is
    // still listed, the result is false and the quit stops.
    QCoro::Task<void> saving =
        closeGateAwaitGuarded([&session] { return session.flushPendingDiskSaves(); }, std::nullopt);
    co_await std::move(saving);
    if (!self)
        co_return false;
    // A write that was refused keeps its edit, and the window with it.
    co_return IdeUnsavedChangesDialog::pathsWaitingForSave(m_session).isEmpty();
}

QCoro::Task<void> OrvaneDesktopWindowCloseGate::terminateDesktopApp()
{
    // Only copies from here: the window and this gate may go while the
    // steps run, and the process must still end.
    const std::shared_ptr<Steps> steps = m_steps;
    AppTerminator &terminator = m_terminator;
    const QPointer<WindowManager> window = m_window;

    // Already set when confirmAndQuit leads here; repeating it makes the state hold for this
    // method on its own.
    AppExitState::markAppExitConfirmed();
    closeGateGuarded([&steps] { steps->dismissTaskProgress(); }, "dismissTaskProgress");
    QCoro::Task<void> children =
        closeGateAwaitGuarded([steps] { return steps->stopWorkspaceChildProcesses(); }, std::nullopt);
    co_await std::move(children);
    // The child processes have been waited for by now. window.data() is read only at this point,
    // so a window destroyed during that wait is passed as null.
    QCoro::Task<void> ending = IdeExitSteps::stopSessionsAndEnd([steps] { return steps->stopEditorLockSession(); },
                                                                [steps] { return steps->stopPresenceSession(); },
                                                                terminator, window.data());
    co_await std::move(ending);
}

} // namespace orvane
