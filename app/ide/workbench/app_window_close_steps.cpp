/*
 * Carries out the separate steps of closing the window: asking the user, reporting an unfinished
 * prompt, and stopping the sessions and child processes. The class has no fields; each step that
 * needs a controller looks it up in the container when it is called. The order of the steps is
 * left to the gate that calls them.
 */
#include "app/ide/workbench/app_window_close_steps.h"

#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/ide/workbench/ide_exit_steps.h"
#include "app/platform/desktop_window_helper.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/toolchain/preview_lifecycle_helper.h"
#include "app/ui/orvane_dialogs.h"

namespace orvane {

QWidget *AppWindowCloseSteps::dialogContext()
{
    return DesktopWindowCloseRegistry::resolveDialogContext();
}

QCoro::Task<bool> AppWindowCloseSteps::confirm(QWidget *context, OrvaneDesktopWindowCloseGate::Confirmation text)
{
    ConfirmDialogOptions options;
    options.cancelLabel = text.cancelLabel;
    options.tone = OrvaneDialogTone::neutral;
    options.barrierDismissible = true;
    // The dialog goes up under the gate's own route name, so that constant is the one to use when
    // looking for it.
    options.routeSettings = OrvaneDesktopWindowCloseGate::routeName;
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(context, text.title, text.message, text.confirmLabel, options);
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

OrvaneDesktopWindowCloseGate::PendingPrompt AppWindowCloseSteps::pendingPrompt()
{
    using PendingPrompt = OrvaneDesktopWindowCloseGate::PendingPrompt;
    // One stored entry decides the answer: no entry gives none, an entry still uploading gives
    // uploading, and any other entry gives sent.
    const std::optional<AiUnfinishedOutgoing> stored = AiUnfinishedOutgoingStore::instance().peek();
    if (!stored)
        return PendingPrompt::none;
    return stored->uploading ? PendingPrompt::uploading : PendingPrompt::sent;
}

void AppWindowCloseSteps::keepCloudTurnOnLocalStreamDrop()
{
    appContainer().read<ControllerAiAssistant>().keepCloudTurnOnLocalStreamDrop();
}

void AppWindowCloseSteps::releaseQuitKeepsCloudTurn()
{
    appContainer().read<ControllerAiAssistant>().releaseQuitKeepsCloudTurn();
}

QCoro::Task<void> AppWindowCloseSteps::letInFlightTextPromptReachTheProjectComputer()
{
    // The task ends when the controller's does; no time limit is set here, so a caller that must
    // not wait forever needs its own.
    QCoro::Task<void> reaching = appContainer().read<ControllerAiAssistant>().letInFlightTextPromptReachTheProjectComputer();
    co_await std::move(reaching);
}

void AppWindowCloseSteps::dismissTaskProgress()
{
    IdeTaskProgressHelper::dismissSafely();
}

QCoro::Task<void> AppWindowCloseSteps::stopWorkspaceChildProcesses()
{
    QCoro::Task<void> stopping = PreviewLifecycleHelper::stopWorkspaceChildProcesses();
    co_await std::move(stopping);
}

QCoro::Task<void> AppWindowCloseSteps::stopEditorLockSession()
{
    appContainer().read<ControllerProjectEditorLock>().stopSession();
    // Without this co_return the function would be no coroutine and would end without returning a
    // task. The stop itself has already run by then.
    co_return;
}

QCoro::Task<void> AppWindowCloseSteps::stopPresenceSession()
{
    QCoro::Task<void> stopping = appContainer().read<ControllerProjectEditorPresence>().stopSession();
    co_await std::move(stopping);
}

QCoro::Task<void> AppWindowCloseSteps::nextFrame()
{
    QCoro::Task<void> frame = IdeExitSteps::nextFrame();
    co_await std::move(frame);
}

} // namespace orvane
