/*
 * Turns a press on a recovery button into a controller coroutine, and the sentence it may answer
 * into a snack bar. Deleting, retrying and continuing all end in showAnswer, which waits for the
 * controller and passes the sentence to showSentence. No state is kept between calls; the widget
 * travels along as a QPointer, because it can be destroyed while a dialog is open or a request is
 * running. The out-of-memory path needs no assistant: it reads the current project and opens a
 * dialog for it.
 */
#include "app/ai/panel/ai_interrupted_turn_recovery_actions.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/project/controller_project.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

void AiInterruptedTurnRecoveryActions::showSentence(QWidget *context, const QString &sentence)
{
    OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(context);
    if (!messenger)
        return;
    SnackBarRequest request;
    request.content = sentence;
    messenger->showSnackBar(request);
}

QCoro::Task<void> AiInterruptedTurnRecoveryActions::showAnswer(QPointer<QWidget> view,
                                                               QCoro::Task<std::optional<QString>> action)
{
    // The view is tested after this await, not before it: the widget may have gone in the
    // meantime, and the QPointer is null then. An empty optional means there is nothing to tell
    // the user.
    const std::optional<QString> sentence = co_await std::move(action);
    if (sentence && view)
        showSentence(view, *sentence);
}

QCoro::Task<void> AiInterruptedTurnRecoveryActions::deletePrompt(QWidget *context, ControllerAiAssistant &assistant,
                                                                 QString userMessageId, bool withReply)
{
    const QPointer<QWidget> view(context);
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    const QString message = withReply
                                ? QStringLiteral("This removes the prompt and the assistant reply. The conversation stays.")
                                : QStringLiteral("Remove this prompt from the chat?");
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(context, QStringLiteral("Delete this prompt?"), message,
                                                       QStringLiteral("Delete"), options);
    const bool confirmed = co_await std::move(asking);
    // A view destroyed while the question was open counts as a no, so the prompt stays even if the
    // answer was yes.
    if (!confirmed || !view)
        co_return;
    QCoro::Task<void> deleting = showAnswer(view, assistant.deleteFailedUserMessage(userMessageId));
    co_await std::move(deleting);
}

QCoro::Task<void> AiInterruptedTurnRecoveryActions::retry(QWidget *context, ControllerAiAssistant &assistant,
                                                          QString userMessageId)
{
    // This is a plain function, not a coroutine: the controller is called at once, and the caller
    // gets showAnswer's task to await or spawn.
    return showAnswer(QPointer<QWidget>(context), assistant.retryAssistantResponse(userMessageId));
}

QCoro::Task<void> AiInterruptedTurnRecoveryActions::continueTurn(QWidget *context, ControllerAiAssistant &assistant,
                                                                 QString userMessageId)
{
    return showAnswer(QPointer<QWidget>(context), assistant.continueInterruptedCloudRun(userMessageId));
}

QCoro::Task<void> AiInterruptedTurnRecoveryActions::openOutOfMemoryMachineDialog(QWidget *context)
{
    const std::optional<ProjectModel> project = appContainer().read<ControllerProject>().project();
    if (!project)
        co_return;
    QCoro::Task<void> showing = showProjectMachineOutOfMemoryDialog(context, *project);
    co_await std::move(showing);
}

} // namespace orvane
