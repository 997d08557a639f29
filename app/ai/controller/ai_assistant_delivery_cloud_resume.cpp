/*
 * Picks up agent runs that the app has lost touch with and settles the user message still waiting
 * for a reply. A checkpoint per chat, loaded from storage or rebuilt from the machine's state,
 * names the run; probing that run decides between following it, taking over a stored reply and
 * leaving the partial work as it is. The automatic resume and the Continue action share these
 * steps and keep apart through _continueInterruptedRunActive. Coroutines that use members after a
 * wait take the controller's alive flag first and read it again afterwards.
 */
#include "app/ai/controller/ai_assistant_delivery.h"

#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_start_display.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/core/spawn.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "app/workspace/ai_cursor_transport_metrics_helper.h"
#include "app/workspace/cursor_agent_service.h"
#include "app/workspace/workspace_gateway_client.h"

#include <exception>
#include <string>

namespace orvane {
namespace {

// Continue answers quickly; a resume in the background may wait longer.
constexpr qint64 kResumeProbeLimitMs = 8000;
// The user is waiting during Continue, so its limits are short. With no checkpoint at first and a
// run the probe cannot place, they add up to 3000 + 1500 + 2000 = 6500 ms of waiting before the
// prompt starts again.
constexpr qint64 kContinueProbeLimitMs = 1500;
constexpr qint64 kMachineReadLimitMs = 3000;
constexpr qint64 kContinueCancelLimitMs = 2000;

// The text is also a marker: _clearResumeTurnFlags compares a session's cached label with it to
// tell whether the label was set by a resume. Setting and comparing must both go through this
// function.
const QString &resumeResumingLabel()
{
    static const QString label = QStringLiteral("Resuming…");
    return label;
}

// Serves as a marker too: the automatic resume looks for this text in a busy session to recognise
// a turn that has no stream yet and may be taken over.
const QString &resumeStartingWorkspaceLabel()
{
    static const QString label = QStringLiteral("Starting workspace…");
    return label;
}

// Decides whether "Resume" may be offered and whether Continue keeps the run id. Finished and
// unknown both give false, so a run that could not be placed is not offered.
bool resumeRunMayStillRun(AiCursorRunLifecycle lifecycle)
{
    return lifecycle == AiCursorRunLifecycle::running || lifecycle == AiCursorRunLifecycle::recoverable;
}

// Awaiting the run, settling its bill or following it: a finished reply
// must not be put into the transcript under it.
bool resumeSessionAtWork(const std::shared_ptr<TurnSession> &session)
{
    // A chat without a session has nothing at work, so null gives false.
    return session
        && (session->record().isStreaming || session->record().isActiveTurn || session->record().agentTurnCompleter
            || session->record().billingSettlementPending || session->record().followingCloudRun);
}

} // namespace

// ---- Automatic resume ----------------------------------------------------------------------------

QCoro::Task<void> AiAssistantDelivery::_tryAutoResumeDurableCheckpoint(QString chatId)
{
    // Several requests for one chat collapse into one pass at a time. The guards run in order
    // before anything is marked, so a request turned away by them leaves no trace, except one that
    // meets a pass under way, which is remembered for later.
    const QString chat = chatId.trimmed();
    if (chat.isEmpty() || _continueInterruptedRunActive)
        co_return;
    // A member who may only view the project leaves its runs to those who
    // may change it: a follow writes the chat's statuses and reply.
    if (!m_core.canMutateProjectWorkspace())
        co_return;
    // Being a set, the requeue list holds a chat once: three requests during one pass lead to a
    // single further pass.
    if (_autoResumeRunningChatIds.contains(chat)) {
        _autoResumeRequeuedChatIds.insert(chat);
        co_return;
    }
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chat);
    if (session && session->record().followingCloudRun)
        co_return;
    // Detached means that the run goes on in the cloud while the session here still looks busy.
    // Such a session may be taken over, where an ordinary busy one is left alone.
    const bool detached = _detachedCloudRunChatIds.contains(chat);
    if (session && session->record().isBusy()) {
        // A turn stuck at the workspace start has a label but no stream, so there is no live run
        // here that a resume could disturb.
        const bool startWithoutStream = session->record().cachedStreamingStatusLabel == resumeStartingWorkspaceLabel()
            && !session->record().streamSubscription;
        if (!detached && !startWithoutStream)
            co_return;
    }
    // Marked before the first wait, so that a second request meanwhile is
    // remembered instead of running beside this one.
    _autoResumeRunningChatIds.insert(chat);
    AiCursorDurableCheckpointHelper &checkpoints = AiCursorDurableCheckpointHelper::instance();
    // The controller may be disposed or destroyed during any wait (its
    // window closed, the program quits): nothing of it is touched then.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    // The exception is kept instead of leaving the coroutine at once, so that the running mark is
    // removed on failure as well. With the mark left behind, later requests for this chat would be
    // queued and never started.
    std::exception_ptr failure;
    try {
        // The old stream is cancelled, and waited for, before streaming is stopped, so that it
        // does not deliver into the session while the resume sets up its own. The detached mark
        // goes first because this pass has now taken charge of it.
        if (session && session->record().isBusy() && detached) {
            _detachedCloudRunChatIds.remove(chat);
            QCoro::Task<void> cancelling = session->cancelStreamSubscription();
            co_await std::move(cancelling);
            if (!*alive)
                co_return;
            session->stopStreaming();
        }
        std::optional<AiCursorDurableCheckpoint> checkpoint = checkpoints.load(chat);
        // Asking the machine costs a request. It is skipped when there is no checkpoint, no user
        // message waiting for a reattach and no detached run, since nothing then points to a lost
        // run.
        bool mayAsk = true;
        if (!checkpoint && !_latestCloudReattachUserMessageId(chat) && !detached)
            mayAsk = false;
        if (!checkpoint && mayAsk) {
            // A run found on the machine is saved as a checkpoint by the callee, which is why the
            // checkpoint is loaded again afterwards instead of being returned.
            QCoro::Task<AiMachineRunLookup> asking = _adoptMachineActiveRun(chat);
            const AiMachineRunLookup lookup = co_await std::move(asking);
            if (!*alive)
                co_return;
            if (lookup == AiMachineRunLookup::found)
                checkpoint = checkpoints.load(chat);
        }
        // Neither storage nor the machine supplied a run, so "Resume" has nothing to go back to
        // and the chat's dead mark has no run to refer to.
        if (!checkpoint && mayAsk) {
            _cloudRunDeadChatIds.remove(chat);
            _setDurableResumeEligible(chat, false);
        }
        if (checkpoint) {
            QCoro::Task<void> resuming = _resumeFromCheckpoint(chat, *checkpoint);
            co_await std::move(resuming);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // This must come before the sets below are touched, because they are members of an object that
    // may be gone. The locals checkpoint, failure and alive belong to the coroutine and stay
    // valid.
    if (!*alive)
        co_return;
    if (failure)
        AiAssistantCore::logFailure(QStringLiteral("_tryAutoResumeDurableCheckpoint"),
                                    errorWithStack(errorText(failure)));
    _autoResumeRunningChatIds.remove(chat);
    // The running mark has to be gone before the new pass starts, or that pass would merely
    // requeue itself. QSet::remove returns true when the chat was in the set, so reading and
    // clearing the request are one step.
    if (_autoResumeRequeuedChatIds.remove(chat))
        spawn(_tryAutoResumeDurableCheckpoint(chat), QStringLiteral("ControllerAiAssistant._tryAutoResumeDurableCheckpoint"));
}

QCoro::Task<void> AiAssistantDelivery::_resumeFromCheckpoint(QString chatId, AiCursorDurableCheckpoint checkpoint)
{
    // Takes the checkpoint by value, so the run and project ids stay valid across the waits even
    // if the stored checkpoint is replaced or cleared meanwhile.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<AiCursorRunProbe> probing =
        m_core.agentService().probeRunLifecycle(checkpoint.runId, kResumeProbeLimitMs, checkpoint.projectId);
    const AiCursorRunProbe probe = co_await std::move(probing);
    if (!*alive)
        co_return;
    const AiCursorRunLifecycle lifecycle = probe.lifecycle;
    _setDurableResumeEligible(chatId, resumeRunMayStillRun(lifecycle));
    // A run seen working disproves an earlier dead mark. Recoverable is not enough for that,
    // although it does make the chat eligible for "Resume".
    if (lifecycle == AiCursorRunLifecycle::running)
        _cloudRunDeadChatIds.remove(chatId);
    _releaseCloudReattachPlaceholder(chatId);

    const std::optional<QString> open = _latestCloudReattachUserMessageId(chatId);
    const bool delivered = _isUserTurnDelivered(open);
    // Continue may have been pressed while the probe was out. It handles the run itself from
    // there, so this pass must not follow it as well.
    if (_continueInterruptedRunActive)
        co_return;
    // The value is for the metrics and does not steer the code below. A finished run whose reply
    // is not yet in the transcript is logged as keep_partial, for example, though its reply is
    // still looked for afterwards.
    const QString outcome = lifecycle == AiCursorRunLifecycle::running ? QStringLiteral("follow_live")
                            : delivered                                 ? QStringLiteral("already_delivered")
                                                                        : QStringLiteral("keep_partial");
    AiCursorTransportMetricsHelper::logResume(outcome, toWire(lifecycle));

    // Without a waiting message there is nothing to settle, and an unknown run gives no ground for
    // changing one that is undelivered. The checkpoint stays stored in both cases, so a later pass
    // can probe again.
    if (!open || (lifecycle == AiCursorRunLifecycle::unknown && !delivered)) {
        m_core._notifyUi();
        co_return;
    }
    const QString messageId = *open;
    AiTurnRunner &runner = m_controller.turnRunner();
    if (lifecycle == AiCursorRunLifecycle::finished) {
        const QString status = probe.status.value_or(QString()).trimmed().toLower();
        // Passing true lets the reply be taken even while the session still counts as busy,
        // because the run behind it is known to have ended.
        QCoro::Task<bool> adopting = _adoptFinishedCloudAssistantReply(chatId, true);
        const bool adopted = co_await std::move(adopting);
        if (!*alive)
            co_return;
        // A cancelled or expired run is closed even without a reply, since reading it again would
        // not bring one. Another finished status without a reply falls through to the full read
        // below.
        if (adopted || status == QLatin1String("cancelled") || status == QLatin1String("expired")) {
            AiCursorDurableCheckpointHelper::instance().clear(chatId, AiCursorCheckpointClearReason::terminalFinished);
            _setDurableResumeEligible(chatId, false);
            _cloudRunDeadChatIds.remove(chatId);
            _clearDeliveryErrorForUserMessage(messageId);
            QCoro::Task<void> settled =
                _setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus::none, messageId);
            co_await std::move(settled);
            if (!*alive)
                co_return;
            // The turn is completed after the message's status has been written, so whoever waits
            // for the turn finds the message already settled.
            _completeAgentTurn(chatId);
            m_core._notifyUi();
            co_return;
        }
        // Nothing of the reply can be taken as it is: the whole run is
        // read again from its first event.
        if (checkpoint.afterSeq > 0)
            AiCursorDurableCheckpointHelper::instance().save(chatId, checkpoint.runId, checkpoint.projectId, 0,
                                                             checkpoint.agentId.value_or(QString()));
    }
    // A finished run gets here when no reply could be adopted and its status was neither cancelled
    // nor expired. followLiveCloudRun is not given a sequence number, so the rewind to 0 above is
    // passed on through the stored checkpoint alone.
    if (lifecycle == AiCursorRunLifecycle::running || lifecycle == AiCursorRunLifecycle::finished) {
        QCoro::Task<bool> following =
            runner.followLiveCloudRun(chatId, checkpoint.projectId, checkpoint.runId, messageId);
        (void)co_await std::move(following);
        co_return;
    }
    // The partial work stays; "Resume" is offered when the run may go on.
    if (!_continueInterruptedRunActive)
        m_core._notifyUi();
}

// Does not wait for the resume: it filters out chats with a live turn and leaves the rest to a
// spawned pass, which repeats these checks with its own. The caller therefore cannot rely on any
// result when this returns.
void AiAssistantDelivery::_reconcileStaleDurableCheckpoint(const QString &chatId)
{
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        return;
    if (const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chat)) {
        if (session->record().followingCloudRun)
            return;
        // A turn that is genuinely running follows its own run.
        if (session->record().isBusy() && !_detachedCloudRunChatIds.contains(chat))
            return;
    }
    spawn(_tryAutoResumeDurableCheckpoint(chat), QStringLiteral("ControllerAiAssistant._tryAutoResumeDurableCheckpoint"));
}

// Being delivered takes three things: the message is in the transcript, a valid reply follows it,
// and that turn is finished. A missing id, or one that is not in the loaded transcript, counts as
// undelivered.
bool AiAssistantDelivery::_isUserTurnDelivered(const std::optional<QString> &userMessageId) const
{
    if (!userMessageId)
        return false;
    const qsizetype index = _indexOfMessageUid(*userMessageId);
    return index >= 0 && _hasValidAssistantResponseAfter(index) && _assistantTurnFinished(index);
}

// ---- Continue ----------------------------------------------------------------------------------

AiContinueTurnDecision AiAssistantDelivery::_decideContinueTurn(const QString &chatId,
                                                                const QString &userMessageId) const
{
    // The order of the checks picks the message the user reads: a viewer in a busy chat is told
    // about view-only mode, not about waiting. Nothing is changed here, so the decision can be
    // asked for without starting anything.
    if (chatId.isEmpty())
        return {AiContinueTurnKind::blocked, QStringLiteral("Open a chat to continue.")};
    // Continuing starts work in the project: only a member who may edit it.
    if (!m_core.canMutateProjectWorkspace())
        return {AiContinueTurnKind::blocked,
                QStringLiteral("You are in view-only mode. Request edit access from the banner above.")};
    if (m_core.isSelectedChatTurnBusy() || m_controller.billing()._isOptimizingPrompt)
        return {AiContinueTurnKind::blocked, QStringLiteral("Wait for the current response to finish.")};
    // An older message is refused once a later user turn exists, because continuing it would
    // answer a question the chat has moved past.
    const bool offered =
        !userMessageId.isEmpty() && !hasLaterUserTurn(userMessageId) && offersContinueForUserMessage(userMessageId);
    if (!offered)
        return {AiContinueTurnKind::blocked, QStringLiteral("Nothing to continue.")};
    // A checkpoint with a blank run id cannot be followed and leads to a restart.
    // continueInterruptedCloudRun acts on blocked alone and loads the checkpoint again itself, so
    // the other two kinds are not binding on it.
    const std::optional<AiCursorDurableCheckpoint> checkpoint = AiCursorDurableCheckpointHelper::instance().load(chatId);
    if (checkpoint && !checkpoint->runId.trimmed().isEmpty())
        return {AiContinueTurnKind::followRun, QString()};
    return {AiContinueTurnKind::restartSamePrompt, QString()};
}

void AiAssistantDelivery::_clearResumeTurnFlags(const QString &chatId)
{
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    if (!session)
        return;
    session->stopStreaming();
    // The label is taken away if it is still the resume's own. A phase label that another step has
    // set in the meantime stays on screen.
    if (session->record().cachedStreamingStatusLabel == resumeResumingLabel()) {
        session->setPhaseLabel(std::nullopt);
        session->clearStreamDisplay();
    }
}

// Returns the text to show the user: the reason for a refusal, or whatever the retry answers. An
// empty optional means there is nothing to say, which includes a second call while the first is
// still at work. Exceptions are passed on to the caller.
QCoro::Task<std::optional<QString>> AiAssistantDelivery::continueInterruptedCloudRun(QString userMessageId)
{
    if (_continueInterruptedRunActive)
        co_return std::nullopt;
    const QString chatId = m_chat.selectedChatId().value_or(QString()).trimmed();
    QString messageId = userMessageId.trimmed();
    if (messageId.isEmpty() && !chatId.isEmpty())
        messageId = _latestCloudReattachUserMessageId(chatId).value_or(QString());
    const AiContinueTurnDecision decision = _decideContinueTurn(chatId, messageId);
    if (decision.kind == AiContinueTurnKind::blocked)
        co_return decision.message;

    AiTurnRunner &runner = m_controller.turnRunner();
    // Checked before the active flag and the streaming state are set, so this exit has nothing to
    // undo.
    if (m_core.gateway().isUnreachable()) {
        runner.units().startDisplay.stopTurnBecauseWorkspaceDropped(chatId, messageId);
        co_return std::nullopt;
    }

    // Set before the first wait, so that a second press returns at once and an automatic resume
    // stands back. Each later exit with a living controller has to reset it; if one did not, both
    // would be shut out for the rest of the controller's life.
    _continueInterruptedRunActive = true;
    m_core._runWithTurnSync(chatId, [this, &runner](const TurnScope &scope) {
        m_core._turn(scope).startStreaming();
        m_controller.streamDisplay()._patchOutgoingPrepDisplay(scope, resumeResumingLabel());
    });
    m_core._notifyUi();

    AiCursorDurableCheckpointHelper &checkpoints = AiCursorDurableCheckpointHelper::instance();
    std::optional<QString> answer;
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    try {
        std::optional<AiCursorDurableCheckpoint> checkpoint = checkpoints.load(chatId);
        if (!checkpoint) {
            QCoro::Task<AiMachineRunLookup> asking = _adoptMachineActiveRun(chatId);
            const AiMachineRunLookup lookup = co_await std::move(asking);
            if (!*alive)
                co_return std::nullopt;
            // Unknown is not the same as none: the machine may still be running this prompt, and a
            // restart could put a second run beside it. With none, the code goes on with an empty
            // run id and restarts the prompt.
            if (lookup == AiMachineRunLookup::unknown) {
                _clearResumeTurnFlags(chatId);
                m_core._notifyUi();
                _continueInterruptedRunActive = false;
                co_return std::nullopt;
            }
            checkpoint = checkpoints.load(chatId);
        }
        // From here on the run id carries the decision: filled means follow, empty means restart.
        // A checkpoint that was found can still end in a restart once the probe has cleared the
        // id.
        QString runId = checkpoint ? checkpoint->runId.trimmed() : QString();
        if (!runId.isEmpty()) {
            QCoro::Task<AiCursorRunProbe> probing =
                m_core.agentService().probeRunLifecycle(runId, kContinueProbeLimitMs, checkpoint->projectId);
            const AiCursorRunProbe probe = co_await std::move(probing);
            if (!*alive)
                co_return std::nullopt;
            if (!resumeRunMayStillRun(probe.lifecycle)) {
                // A run the probe could not place may still be working: it
                // is stopped before the same prompt starts again, so the two
                // never write into the project side by side.
                if (probe.lifecycle == AiCursorRunLifecycle::unknown) {
                    QCoro::Task<bool> cancel = m_core.agentService().cancelRun(runId, checkpoint->projectId);
                    QCoro::Task<std::optional<bool>> bounded = waitAtMost(std::move(cancel), kContinueCancelLimitMs);
                    (void)co_await std::move(bounded);
                    if (!*alive)
                        co_return std::nullopt;
                }
                runId.clear();
            }
        }
        bool followed = false;
        if (!runId.isEmpty()) {
            // Remembered before following, so that the chat stays with the agent that did the
            // interrupted work. A blank agent id does not overwrite one remembered earlier.
            if (checkpoint->agentId && !checkpoint->agentId->trimmed().isEmpty())
                _stickyAgentIdsByChatId.insert(chatId, checkpoint->agentId->trimmed());
            _clearDeliveryErrorForUserMessage(messageId);
            QCoro::Task<bool> following =
                runner.followLiveCloudRun(chatId, checkpoint->projectId, runId, messageId);
            followed = co_await std::move(following);
            if (!*alive)
                co_return std::nullopt;
            // The run could not be followed after all. The turn is completed and its placeholder
            // released before the restart below, which begins a turn of its own for the same
            // message.
            if (!followed) {
                _completeAgentTurn(chatId);
                _releaseCloudReattachPlaceholder(chatId);
            }
        }
        if (!followed) {
            // Undoes the streaming state and the label set at the start, so that the retry does
            // not find the session still marked as streaming by this method.
            _clearResumeTurnFlags(chatId);
            // The run is not followed again: the restart runs a new one.
            _setDurableResumeEligible(chatId, false);
            // The prompt is about to be sent by the retry; a copy left in the queue would send it
            // a second time. Matching is by text, so the message's stored content is needed.
            if (const std::optional<MessageModel> message = m_transcript._messageById(messageId))
                _dropQueuedCopyOfUserMessage(chatId, message->content);
            QCoro::Task<std::optional<QString>> retry =
                m_controller.send().retryAssistantResponse(messageId, true, true);
            answer = co_await std::move(retry);
        }
    } catch (...) {
        // The flag is a member and may be written only while the controller exists. The rethrow
        // happens in both cases.
        if (*alive)
            _continueInterruptedRunActive = false;
        throw;
    }
    if (!*alive)
        co_return answer;
    _continueInterruptedRunActive = false;
    co_return answer;
}

// ---- The machine's runs and finished replies ---------------------------------------------------

QCoro::Task<AiMachineRunLookup> AiAssistantDelivery::_adoptMachineActiveRun(QString chatId)
{
    // Answers found, none or unknown, and callers depend on the difference: none says the machine
    // reported no run for the chat, unknown says it could not be asked. The chat's project comes
    // first and the open project fills in when it is blank.
    const QString chat = chatId.trimmed();
    QString project = m_chat._projectId.value_or(QString()).trimmed();
    if (project.isEmpty())
        project = m_environment.openProjectId().value_or(QString()).trimmed();
    if (project.isEmpty() || chat.isEmpty())
        co_return AiMachineRunLookup::unknown;
    std::optional<Json> reply;
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    try {
        QCoro::Task<Json> reading = m_core.gateway().fetchPromptQueue(project);
        QCoro::Task<std::optional<Json>> bounded = waitAtMost(std::move(reading), kMachineReadLimitMs);
        // An empty optional means that the time limit passed first, which is handled below as
        // unknown and not as none.
        reply = co_await std::move(bounded);
    } catch (...) {
        if (!*alive)
            co_return AiMachineRunLookup::unknown;
        const QString error = errorText(std::current_exception());
        // A sleeping machine runs nothing.
        if (error.contains(QLatin1String("runner_asleep")) || error.contains(QLatin1String("workspace_http_404")))
            co_return AiMachineRunLookup::none;
        AiAssistantCore::logFailure(QStringLiteral("_adoptMachineActiveRun"), error);
        co_return AiMachineRunLookup::unknown;
    }
    // The controller may have gone while the machine answered.
    if (!*alive)
        co_return AiMachineRunLookup::unknown;
    if (!reply) {
        AiAssistantCore::logFailure(QStringLiteral("_adoptMachineActiveRun"), QStringLiteral("gateway timed out"));
        co_return AiMachineRunLookup::unknown;
    }
    // Prompts the machine started since it was handed them leave the queue
    // now, before a publish or a send-now could offer them again.
    m_promptQueue->_dropPromptsStartedPerMachineState(project, *reply);
    // Replies of another shape say nothing of a run.
    const Json &chats = jsonMember(*reply, "chats");
    // The string is held in a local so that the pointer from c_str() stays valid during the
    // look-up.
    const std::string key = chat.toStdString();
    const Json &entry = jsonMember(chats, key.c_str());
    if (!entry.is_object())
        co_return AiMachineRunLookup::none;
    const QString runId = jsonText(entry, "activeRunId").trimmed();
    if (runId.isEmpty())
        co_return AiMachineRunLookup::none;
    // The machine's entry supplies no position to this code, so the checkpoint starts at 0 and the
    // run is read from its first event.
    AiCursorDurableCheckpointHelper::instance().save(chat, runId, project, 0, jsonText(entry, "agentId"));
    co_return AiMachineRunLookup::found;
}

// Returns true when storage holds a non-empty assistant reply among the candidates, even if the
// transcript already had it and nothing changed. Callers can thus treat true as "the reply is
// there". With runAlreadyFinished set, a session still at work does not prevent the adoption.
QCoro::Task<bool> AiAssistantDelivery::_adoptFinishedCloudAssistantReply(QString chatId, bool runAlreadyFinished)
{
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        co_return false;
    if (!runAlreadyFinished && resumeSessionAtWork(m_core._turnOrNull(chat)))
        co_return false;
    const std::optional<QString> path = m_core._messagesPathForChat(chat);
    if (!path || path->isEmpty())
        co_return false;

    AiAssistantTranscript &transcript = m_transcript;
    // The ids are collected before the first wait, because the loop further down replaces the
    // transcript's message list while it runs.
    QStringList candidates;
    for (const MessageModel &message : transcript._messages) {
        if (message.role == MessageRole::assistant && message.uid.startsWith(QLatin1String("asst_")))
            candidates.append(message.uid);
    }
    // The run's reply may not have reached this transcript at all, so its id is derived from the
    // run id and tried as well. The contains check keeps it from being read twice.
    if (const std::optional<AiCursorDurableCheckpoint> checkpoint = AiCursorDurableCheckpointHelper::instance().load(chat)) {
        const QString cloudId = CloudAssistantMessageId::forRun(checkpoint->runId);
        if (!checkpoint->runId.trimmed().isEmpty() && !candidates.contains(cloudId))
            candidates.append(cloudId);
    }

    // Repeated before each read because the user can switch chats, or a new turn can start, while
    // the previous read is out.
    const auto stillOnChat = [this, chat, runAlreadyFinished] {
        if (m_chat.selectedChatId() != chat)
            return false;
        return runAlreadyFinished || !resumeSessionAtWork(m_core._turnOrNull(chat));
    };
    bool found = false;
    bool changed = false;
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    for (const QString &id : candidates) {
        if (!stillOnChat())
            break;
        QCoro::Task<std::optional<QVariantMap>> reading = CRUDFirestore::instance().getDocument(*path, id);
        const std::optional<QVariantMap> document = co_await std::move(reading);
        if (!*alive)
            co_return false;
        if (!document)
            continue;
        if (m_chat.selectedChatId() != chat)
            break;
        QCoro::Task<MessageModel> merging = MessageFirestorePersistenceHelper::loadMergedMessage(*path, *document);
        const MessageModel stored = co_await std::move(merging);
        // The parts were read with a further wait: the transcript on screen
        // must still be this chat's before it changes.
        if (!*alive)
            co_return false;
        if (m_chat.selectedChatId() != chat)
            break;
        // An empty stored reply does not count as found, so the caller goes on to read the run
        // instead of closing the turn without text.
        if (stored.role != MessageRole::assistant || stored.content.trimmed().isEmpty())
            continue;
        found = true;
        const std::optional<MessageModel> local = transcript._messageById(id);
        // The local copy gives way only where yieldsTo says so, which keeps a stored copy from
        // simply overwriting what is on screen. The revision rises with an actual change.
        if (!local || local->yieldsTo(stored, false)) {
            transcript._messages = AiAssistantTranscript::_upsertAssistantMessage(stored, transcript._messages);
            transcript._transcriptRevision += 1;
            changed = true;
        }
    }
    // The loop may have ended because the chat was switched. A snapshot taken then would store
    // under the selected chat, so it is skipped, and the result still reports what was found.
    if (changed && m_chat.selectedChatId() == chat) {
        transcript._storeMessageSnapshotForSelectedChat();
        m_core._notifyUi();
        co_return true;
    }
    co_return found;
}

QCoro::Task<void> AiAssistantDelivery::_acceptCloudRunAlreadyDelivered(QString chatId, QString userMessageId)
{
    // The stored marks are cleared before the first wait, so an automatic resume that starts
    // meanwhile does not find the old checkpoint. The turn is then marked complete, and the queue
    // moves on last.
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        co_return;
    _cloudRunDeadChatIds.remove(chat);
    AiCursorDurableCheckpointHelper::instance().clear(chat, AiCursorCheckpointClearReason::terminalSuccess);
    _setDurableResumeEligible(chat, false);
    _releaseCloudReattachPlaceholder(chat);
    _clearDeliveryErrorForUserMessage(userMessageId);
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine, so the
    // object must outlast the task. It is therefore moved into _runWithTurn, and the id is
    // captured by value.
    std::function<QCoro::Task<void>(TurnScope)> body = [this, userMessageId](TurnScope scope) -> QCoro::Task<void> {
        if (!userMessageId.isEmpty())
            m_core._turn(scope).bindPrompt(userMessageId);
        QCoro::Task<void> complete = _markPendingUserTurnComplete(scope);
        co_await std::move(complete);
    };
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<void> bound = m_core._runWithTurn<void>(chat, std::move(body));
    co_await std::move(bound);
    if (!*alive)
        co_return;
    _completeAgentTurn(chat);
    m_core._notifyUi();
    // Started after the turn is completed, so that the next queued prompt does not meet a turn
    // that still looks open.
    QCoro::Task<void> next = m_promptQueue->_continuePromptQueueAfterFinishedTurn(chat);
    co_await std::move(next);
}

QCoro::Task<void> AiAssistantDelivery::_keepUnfinishedAssistantWorkAndError(QString chatId,
                                                                           std::optional<QString> error,
                                                                           QString userMessageId)
{
    // When quitting is meant to keep the cloud turn, the message must not be marked as failed,
    // because the run goes on without the app.
    if (m_controller.turnStop().quitKeepsCloudTurn())
        co_return;
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        co_return;
    _markCloudRunConfirmedDead(chat);
    std::function<QCoro::Task<void>(TurnScope)> body = [this, error, userMessageId](TurnScope scope) -> QCoro::Task<void> {
        TurnSession &turn = m_core._turn(scope);
        if (!userMessageId.isEmpty())
            turn.bindPrompt(userMessageId);
        // The given error wins, then the turn's composer error, then the default text. An error
        // that is present but blank goes straight to the default: value_or falls back when the
        // optional is empty, not when its text is.
        QString text = error.value_or(turn.record().composerError.value_or(QString())).trimmed();
        if (text.isEmpty())
            text = AiUserMessageDeliveryUi::defaultErrorText();
        // The reply stored so far stays as it is; only the message fails.
        QCoro::Task<void> failed = _markPendingUserTurnFailed(scope, text, userMessageId);
        co_await std::move(failed);
    };
    QCoro::Task<void> bound = m_core._runWithTurn<void>(chat, std::move(body));
    co_await std::move(bound);
}

// ---- Dead runs, placeholders and eligibility ------------------------------------------------------

void AiAssistantDelivery::_markCloudRunConfirmedDead(const QString &chatId)
{
    // The mark lasts until a probe sees the run working, its reply is accepted, or an automatic
    // resume finds no run for the chat.
    if (!chatId.trimmed().isEmpty())
        _cloudRunDeadChatIds.insert(chatId.trimmed());
}

void AiAssistantDelivery::_releaseCloudReattachPlaceholder(const QString &chatId)
{
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    if (session) {
        session->releaseReattachPlaceholder();
        // The streaming state and label are cleared when no follow, stream or awaited turn is left
        // in the session. Otherwise they belong to work still going on, and just the placeholder
        // is released.
        if (!session->record().followingCloudRun && !session->record().streamSubscription
            && !session->record().agentTurnCompleter)
            _clearResumeTurnFlags(chatId);
    }
    m_core._notifyUi();
}

void AiAssistantDelivery::_setDurableResumeEligible(const QString &chatId, bool eligible)
{
    if (chatId.isEmpty())
        return;
    // Listeners are notified on a change alone, which keeps repeated probes from redrawing the
    // interface. A first call with false still counts as a change, because the chat has no entry
    // yet.
    const auto it = _durableResumeEligibleByChatId.constFind(chatId);
    if (it != _durableResumeEligibleByChatId.constEnd() && *it == eligible)
        return;
    _durableResumeEligibleByChatId.insert(chatId, eligible);
    m_core._notifyUi();
}

bool AiAssistantDelivery::_isDurableResumeEligible(const QString &chatId) const
{
    // A chat that has not been probed has no entry and is not eligible.
    return _durableResumeEligibleByChatId.value(chatId, false);
}

QCoro::Task<void> AiAssistantDelivery::_refreshDurableResumeEligibility(QString chatId)
{
    if (chatId.isEmpty())
        co_return;
    // Updates the offer without following the run or touching the transcript. A finished run loses
    // its checkpoint here, while a failed probe leaves the previous eligibility as it was.
    AiCursorDurableCheckpointHelper &checkpoints = AiCursorDurableCheckpointHelper::instance();
    const std::optional<AiCursorDurableCheckpoint> checkpoint = checkpoints.load(chatId);
    if (!checkpoint) {
        _setDurableResumeEligible(chatId, false);
        co_return;
    }
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    try {
        QCoro::Task<AiCursorRunProbe> probing =
            m_core.agentService().probeRunLifecycle(checkpoint->runId, kResumeProbeLimitMs, checkpoint->projectId);
        const AiCursorRunProbe probe = co_await std::move(probing);
        if (!*alive)
            co_return;
        if (probe.lifecycle == AiCursorRunLifecycle::finished) {
            checkpoints.clear(chatId, AiCursorCheckpointClearReason::terminalFinished);
            _setDurableResumeEligible(chatId, false);
            co_return;
        }
        _setDurableResumeEligible(chatId, resumeRunMayStillRun(probe.lifecycle));
    } catch (...) {
        // logFailure is called on the class and uses no member, so it may run even if the
        // controller went during the probe.
        AiAssistantCore::logFailure(QStringLiteral("_refreshDurableResumeEligibility"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

void AiAssistantDelivery::_dropQueuedCopyOfUserMessage(const QString &chatId, const QString &text)
{
    if (!chatId.isEmpty())
        m_promptQueue->removeQueuedPromptsWithText(chatId, text);
}

} // namespace orvane
