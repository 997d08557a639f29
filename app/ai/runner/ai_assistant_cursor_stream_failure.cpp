/*
 * Ends a turn whose cursor stream broke. The entry check releases a detached cloud turn, passes
 * other errors back to the caller, and sends real transport failures to the finish. The finish
 * settles billing, brings the workspace up to date, then either reports a failure or keeps the
 * partial reply; after keeping it, the transcript and a probe of the cloud run decide whether an
 * error is still shown. The runner or session can go away during a wait, so ownership is checked
 * again after the awaits that have work following them.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/navigation_service.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/workspace/ai_assistant_delivery_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

namespace orvane {

// True means the turn was dealt with here and the caller must not go on with it; false means there
// was no transport failure to handle.
QCoro::Task<bool> AiAssistantCursorStream::_abortTurnOnCursorStreamTransportFailure(TurnScope scope, QString projectId)
{
    // Tested before the error text: a turn left to run in the cloud is released even if its stream
    // also reported a failure.
    if (m_turnStop.quitKeepsCloudTurn()
        || m_delivery._detachedCloudRunChatIds.contains(scope.chatId)) {
        QCoro::Task<void> detached = _releaseDetachedTurn(scope, projectId);
        co_await std::move(detached);
        co_return true;
    }
    const QString raw = core()._composerErrorRaw(scope).value_or(QString()).trimmed();
    if (raw.isEmpty()
        || !(AiCursorDeliveryHelper::isAgentProcessDeath(raw) || AiCursorDeliveryHelper::isStreamLegTransportFailure(raw)))
        co_return false;
    QCoro::Task<void> finished = _finishCursorTurnAfterStreamTransportFailure(scope, projectId);
    co_await std::move(finished);
    co_return true;
}

QCoro::Task<void> AiAssistantCursorStream::_finishCursorTurnAfterStreamTransportFailure(TurnScope scope,
                                                                                        QString projectId)
{
    // Taken before the first co_await, so that gone() can tell after each wait whether members may
    // still be used.
    const AiRunnerOwner owner = _owner();
    const QString chatId = scope.chatId;
    // These turns are ended elsewhere; going on would put a failure over a stop the user asked for
    // or a reply that is already sealed.
    if (m_turnStop.quitKeepsCloudTurn()
        || m_delivery._detachedCloudRunChatIds.contains(chatId) || core()._isUserAbortedTurn(chatId)
        || core()._isAssistantReplySealed(chatId))
        co_return;
    // The raw text classifies the failure, the remembered one is what the user sees. Both are
    // copied before the waits, as the session may be gone afterwards.
    const QString raw = core()._composerErrorRaw(scope).value_or(QString()).trimmed();
    const QString remembered = core()._composerError(scope).value_or(QString()).trimmed();
    if (AiCursorDeliveryHelper::isOutOfSpecs(raw) || AiCursorDeliveryHelper::isOutOfSpecs(remembered))
        _presentMachineOutOfSpecs();
    QCoro::Task<void> billed = m_billing._maybeFlushStreamBilling(scope);
    co_await std::move(billed);
    if (owner.gone())
        co_return;
    // A broken stream ends the turn as its run's end would: the turn's
    // folder is cleaned up and shown again while its project is open.
    const bool projectOpen = _turnProjectIsOpen(scope);
    if (projectOpen) {
        QCoro::Task<void> refreshed = _refreshWorkspaceAfterCursorTurn(scope, _turnWorkspaceRoot(scope));
        co_await std::move(refreshed);
        if (owner.gone())
            co_return;
    }
    // What the run wrote in the cloud reaches the project before its reply
    // is shown, also when the stream that told of it broke.
    try {
        QCoro::Task<void> pulled = _noteCursorTurnPathsForCloudSync(scope);
        co_await std::move(pulled);
    } catch (...) {
        // A failed pull is logged and the finish goes on, so the reply is not lost with it.
        AiAssistantCore::logFailure(QStringLiteral("_pullCloudEditIntoWorkspace"), errorText(std::current_exception()));
    }
    if (owner.gone())
        co_return;
    if (projectOpen) {
        // Runs after the pull, so the reload comes once the cloud edits have had their chance to
        // arrive.
        QCoro::Task<void> reloaded =
            _reloadFileModelsAfterCursorTurn(QStringLiteral("_finishCursorTurnAfterStreamTransportFailure reloadDisk"));
        co_await std::move(reloaded);
    }
    // The waits above may have ended the session or sealed the reply, so both are checked before
    // the turn is read again.
    if (owner.gone() || !_legSessionLive(scope) || core()._isAssistantReplySealed(chatId))
        co_return;
    // Has to come before streamingLegText is read below, so that the reply is built from the whole
    // leg.
    core()._turn(scope).materializeWholeStreamingLegText();
    const AiActiveTurnSession &broken = core()._turn(scope).record();
    const QString reply = _responseWithModelClose(scope, broken.runSummaryText, broken.streamingLegText.trimmed());
    // Nothing arrived that could be kept, so the turn ends as a plain failure, with the raw error
    // preferred to the remembered one.
    if (reply.trimmed().isEmpty()) {
        QCoro::Task<void> failed = _finishCursorTurnAfterFailure(scope, raw.isEmpty() ? remembered : raw, projectId);
        co_await std::move(failed);
        co_return;
    }
    // The finish may end the session: what the probe and the failure need
    // is taken now.
    const QString runId = broken.runId.value_or(QString()).trimmed();
    const QString userMessageId = broken.pendingTurnUserMessageId.value_or(QString()).trimmed();
    // The text that arrived is kept as the reply, not as a success.
    _storePlanBodyAfterTurn(scope, reply);
    QCoro::Task<void> persisted = _persistHarnessCheckpointAfterTurn(scope.chatId, _openHarnessTodosForTurn(scope));
    co_await std::move(persisted);
    if (owner.gone())
        co_return;
    QCoro::Task<void> finished = _finishAgentStream(scope, projectId, reply, false);
    co_await std::move(finished);
    if (owner.gone())
        co_return;
    // A full answer in the transcript outweighs the broken stream, so the error is cleared and
    // nothing is reported. The clearing needs a live session, which the finish may have ended.
    if (!userMessageId.isEmpty() && _userTurnAnsweredInChat(chatId, userMessageId, raw)) {
        if (_legSessionLive(scope)) {
            core()._setComposerError(scope, std::nullopt);
            core()._setComposerErrorRaw(scope, std::nullopt);
        }
        co_return;
    }
    QCoro::Task<bool> probe = _cloudRunStillGoing(runId, projectId);
    const bool stillGoing = co_await std::move(probe);
    // A run that may still be writing its reply is not called failed on a guess.
    if (owner.gone() || stillGoing)
        co_return;
    // The message already shown wins; one is made from the raw error when there is none.
    QString shown = remembered;
    if (shown.isEmpty())
        shown = _composerErrorMessage(AiCursorDeliveryHelper::userMessageFor(raw));
    // With a user message id the error is attached through the chat, which works without a
    // session. Marking the pending turn needs its scope, hence the live check; if neither holds,
    // nothing is written.
    if (!userMessageId.isEmpty()) {
        QCoro::Task<void> kept = m_delivery._keepUnfinishedAssistantWorkAndError(chatId, shown,
                                                                                               userMessageId);
        co_await std::move(kept);
    } else if (_legSessionLive(scope)) {
        QCoro::Task<void> failed = m_delivery._markPendingUserTurnFailed(scope, shown);
        co_await std::move(failed);
    }
}

// Answers true when in doubt: an unknown lifecycle or a probe that throws counts as still going. A
// blank run id is false at once, as there is no run to ask about.
QCoro::Task<bool> AiAssistantCursorStream::_cloudRunStillGoing(QString runId, QString projectId)
{
    const QString run = runId.trimmed();
    if (run.isEmpty())
        co_return false;
    try {
        QCoro::Task<AiCursorRunProbe> probing = m_service.probeRunLifecycle(run, 8000, projectId);
        const AiCursorRunProbe probe = co_await std::move(probing);
        co_return probe.lifecycle == AiCursorRunLifecycle::running
            || probe.lifecycle == AiCursorRunLifecycle::unknown;
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_cloudRunStillGoing"),
                                    errorWithStack(errorText(std::current_exception())));
    }
    co_return true;
}

void AiAssistantCursorStream::_presentMachineOutOfSpecs()
{
    QWidget *context = NavigationService::currentContext();
    const std::optional<ProjectModel> project = m_environment.openProject();
    // The dialog needs both a context to open in and an open project.
    if (!context || !project)
        return;
    // Spawned, not awaited, so the turn's finish does not wait for the user to close the dialog.
    spawn(showProjectMachineOutOfMemoryDialog(context, *project),
          QStringLiteral("ControllerAiAssistant._presentMachineOutOfSpecs"));
}

bool AiAssistantCursorStream::_userTurnAnsweredInChat(const QString &chatId, const QString &userMessageId,
                                                      const QString &raw) const
{
    // The stream wrote its own note of the agent's death into the reply:
    // that note answers nothing, and alone it must not pass the dead run
    // off as a finished one.
    const QString deathNote =
        AiCursorDeliveryHelper::isAgentProcessDeath(raw) ? AiCursorDeliveryHelper::userMessageFor(raw) : QString();
    const QList<MessageModel> messages = _transcriptOfChat(chatId);
    qsizetype index = -1;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i).uid == userMessageId && messages.at(i).role == MessageRole::user) {
            index = i;
            break;
        }
    }
    // Without the user's message in the transcript, no reply can be matched to it.
    if (index < 0)
        return false;
    for (qsizetype i = index + 1; i < messages.size(); ++i) {
        const MessageModel &message = messages.at(i);
        // The next user message starts another turn, whose replies do not answer this one. For
        // user A, assistant, user B, assistant, a search for A looks at the first reply alone.
        if (message.role == MessageRole::user)
            break;
        if (message.role != MessageRole::assistant)
            continue;
        // Works on a copy, so the transcript keeps the note. A reply made up of the note alone
        // becomes blank and does not count; "Done." followed by the note is judged as "Done.".
        QString content = message.content;
        if (!deathNote.isEmpty())
            content.replace(deathNote, QString());
        // One reply that has text, is no delivery error and did finish is enough; a reply failing
        // any of these is passed over and the search goes on.
        if (!content.trimmed().isEmpty() && !AiDeliveryErrorHelper::isDeliveryErrorText(content)
            && !AiAssistantDeliveryHelper::assistantContentDidNotFinish(content))
            return true;
    }
    return false;
}

} // namespace orvane
