/*
 * Ends an assistant turn whose provider run has stopped, by sealing a stored reply, failing the
 * user's message, or releasing a run that goes on in the cloud. _endStartedTurn turns the streamed
 * text, the run's close text and any composer error into one reply. _finishAgentStream seals that
 * reply and _finishCursorTurnAfterFailure handles the failures, while _endFollowedRun is the
 * shorter path into the same two. They share the TurnSession found through core()._turn(scope) and
 * the chat's sealed mark, which lets one reply be sealed per turn. Nearly all steps are
 * coroutines, so members are touched after a wait only once owner.gone() has been tested.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_harness_policy.h"
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/composer/ai_analyzer_helper.h"
#include "app/ai/composer/ai_context_working_memory_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/markup/ai_cursor_what_changed_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_reliability_notice_helper.h"
#include "app/ai/model/ai_turn_outcome.h"
#include "app/ai/runner/ai_assistant_agent_branch.h"
#include "app/ai/runner/ai_assistant_live_reply_checkpoints.h"
#include "app/ai/runner/ai_assistant_turn_start_display.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/secret_redaction.h"
#include "app/core/spawn.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace orvane {
namespace {

const QString &finishCriticReviewLabel()
{
    static const QString label = QStringLiteral("LLM critic review\u2026");
    return label;
}

const QString &finishFinishingLabel()
{
    static const QString label = QStringLiteral("Finishing\u2026");
    return label;
}

// Stands in on the failed message only when the turn has no composer error of its own; a more
// precise sentence already set is kept.
const QString &finishRecoveryError()
{
    static const QString text =
        QStringLiteral("Could not finish the assistant response. Check your connection and try again.");
    return text;
}

// The clock gives milliseconds and the type wants microseconds: 1500 ms becomes 1500000. The last
// three digits are therefore zero, and two calls within one millisecond give equal times.
PreciseDateTime finishNow()
{
    return PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
}

// A turn without a plan counts as light. The answer decides whether _endStartedTurn takes the leg
// text as the reply before or after its early-exit test.
bool finishIsDesignHeavy(const std::optional<AiTurnPlan> &plan)
{
    if (!plan)
        return false;
    return plan->designBriefRequired || plan->intent == AiTurnIntent::newFeature
           || plan->intent == AiTurnIntent::scaffold || plan->intent == AiTurnIntent::uiPolish;
}

} // namespace

// ---- Binding a started turn --------------------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::_runBoundTurn(TurnScope scope, QList<AiChatContent> contents,
                                                         QList<CursorSendImage> images, QString projectId)
{
    TurnSession &turn = core()._turn(scope);
    // A new turn's reply starts without an id; one that follows its run on
    // keeps the reply it has.
    turn.beginBoundTurn(projectId, Clock::instance().nowMs());
    // The chat's mark from its previous turn has to go before this run can finish:
    // _finishAgentStream and _cursorPipelineShouldStop both give up on a sealed chat, so a mark
    // left standing would lose the new reply.
    core()._sealedReplyChatIds.remove(scope.chatId);
    core()._setIsStreaming(scope, true);
    // The launch may have opened the turn's waiter already; it waits on that one.
    turn.ensureTurnCompleter();
    core()._notifyUi();

    try {
        QCoro::Task<void> run = _startCursorAgentStream(scope, contents, images, projectId);
        co_await std::move(run);
    } catch (...) {
        // The start reports its own failures; this is only the last guard.
        AiAssistantCore::logFailure(QStringLiteral("_startCursorAgentStream"), errorText(std::current_exception()));
    }
}

// ---- The start after its run ---------------------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::_endStartedTurn(TurnScope scope, QString projectId,
                                                           QList<AiChatContent> contents, QString modelId,
                                                           QString projectRoot)
{
    // Taken before the first wait. The runner can be destroyed while this coroutine is suspended,
    // so gone() is tested after a wait before this, core() or a member reference is used again.
    const AiRunnerOwner owner = _owner();
    // C++ does not allow co_await inside a catch handler. The handler only keeps the error text
    // here, and the failure path is awaited after the block.
    std::optional<QString> thrown;
    try {
        const QString chatId = scope.chatId;
        AiAssistantTurnStop &stop = m_turnStop;
        // This test precedes the error checks: a run that continues in the cloud may have left a
        // broken stream behind, and reading that as a failure would mark a living turn as failed.
        if (stop.quitKeepsCloudTurn() || m_delivery._detachedCloudRunChatIds.contains(chatId)) {
            QCoro::Task<void> detached = _releaseDetachedTurn(scope, projectId);
            co_await std::move(detached);
            co_return;
        }
        if (core()._isUserAbortedTurn(chatId))
            co_return;

        // A plain lambda, not a coroutine. Scope, text and project id are copied into the
        // parameters of the called coroutine, so the task it returns does not depend on the
        // lambda's captures.
        const auto fail = [this, scope, projectId](QString text) {
            return _finishCursorTurnAfterFailure(scope, std::move(text), projectId);
        };
        // Only an error that the helper calls blocking ends the turn at this point. Other errors
        // stay on the composer and are weighed below against what the run achieved.
        const QString raw = core()._composerErrorRaw(scope).value_or(QString()).trimmed();
        if (!raw.isEmpty() && AiCursorDeliveryHelper::isBlockingProviderError(raw)) {
            QCoro::Task<void> failed = fail(raw);
            co_await std::move(failed);
            co_return;
        }
        // True means the transport check has already ended the turn, so nothing more may be sealed
        // or failed here.
        QCoro::Task<bool> transport = _abortTurnOnCursorStreamTransportFailure(scope, projectId);
        const bool handled = co_await std::move(transport);
        if (owner.gone() || handled)
            co_return;

        // The leg text is brought up to date before each place that judges it; otherwise the
        // policy below could take a reply with pending text for an empty one.
        core()._turn(scope).materializeWholeStreamingLegText();
        {
            TurnSession &ran = core()._turn(scope);
            const QString composerError = ran.record().composerError.value_or(QString());
            const bool editedPaths = !m_controller.editedFilePathsForChat(chatId).isEmpty();
            // An error alone need not fail the turn. The policy also sees edited files, touched
            // files, tool calls and streamed text, so a run that did useful work before its error
            // can still go on to a reply.
            if (AiCursorHarnessPolicy::shouldFailCursorSendAfterError(
                    !composerError.trimmed().isEmpty(), editedPaths, !ran.lastTouches().isEmpty(),
                    ran.record().sawToolCall, ran.record().streamingLegText)) {
                QCoro::Task<void> failed = fail(composerError);
                co_await std::move(failed);
                co_return;
            }
        }
        // The transport check was a wait during which the user may have pressed stop, so the abort
        // is tested again before text is added to the leg.
        if (core()._isUserAbortedTurn(chatId))
            co_return;
        // The returned text is not needed here. The call is made for its effect on the leg, so
        // that the continuations start from a leg that already holds the run's close text.
        _foldCursorCloseIntoLeg(scope);
        QCoro::Task<bool> continuing =
            _runDeliveryContinuationsIfNeeded(scope, contents, modelId, projectId, projectRoot);
        const bool continuationEndedTurn = co_await std::move(continuing);
        if (owner.gone() || continuationEndedTurn)
            co_return;
        {
            // The boot step gets the request body, or the whole prompt when no body can be
            // extracted from it.
            const QString prompt = _extractLatestUserPrompt(contents);
            const QString body = _extractUserRequestBody(prompt);
            QCoro::Task<void> boot = _applyLiveSignInBootAfterRun(scope, projectRoot, body.isEmpty() ? prompt : body);
            co_await std::move(boot);
        }
        if (owner.gone() || _cursorPipelineShouldStop(scope))
            co_return;

        // Read once, before billing and the file pull, and used for every later decision. True
        // here means the turn had an error that did not stop it: it skips the critic and
        // early-exit branches and is finished as not succeeded.
        const bool hadError = !core()._composerError(scope).value_or(QString()).trimmed().isEmpty();
        // Billing may halt the turn, but that is tested only after the workspace sync below. The
        // files the run changed are thus pulled in even when no reply follows.
        QCoro::Task<void> billed = m_billing._maybeFlushStreamBilling(scope);
        co_await std::move(billed);
        if (owner.gone())
            co_return;
        // The turn's own project gets the files its run changed, also when
        // another project is open by now.
        try {
            QCoro::Task<void> pulled = _syncWorkspaceAfterCursorTurn(scope);
            co_await std::move(pulled);
        } catch (...) {
            // A failed pull is logged and goes no further, so the reply is still delivered.
            AiAssistantCore::logFailure(QStringLiteral("_pullCloudEditIntoWorkspace"),
                                        errorText(std::current_exception()));
        }
        if (owner.gone() || _cursorPipelineShouldStop(scope))
            co_return;

        // The waits above may have let more text arrive, so the leg is materialized again and the
        // session is looked up anew.
        core()._turn(scope).materializeWholeStreamingLegText();
        TurnSession &turn = core()._turn(scope);
        // The reply is chosen in order: the leg with its close text, then the summary on the live
        // display, then the composer error. With an empty leg and a display summary of "Fixed
        // login", the reply is "Fixed login". If all three are empty the turn fails as an empty
        // response.
        QString reply =
            _responseWithModelClose(scope, turn.record().runSummaryText, turn.record().streamingLegText.trimmed());
        if (reply.isEmpty() && turn.streamDisplay()) {
            const QString summary = turn.streamDisplay()->summaryText.trimmed();
            // A synthetic fallback summary is filler rather than the model's words. Accepting it
            // would hide an empty response behind a reply that says nothing.
            if (!summary.isEmpty() && !AiCursorWhatChangedHelper::isSyntheticFallback(summary)) {
                // The summary is also written into the leg, since takeLegAsReply and other readers
                // of the leg must find the same text as the reply.
                _appendStreamingLegChunk(scope, QStringLiteral("\n\n") + summary + QStringLiteral("\n"));
                core()._turn(scope).materializeWholeStreamingLegText();
                reply = summary;
            }
        }
        if (reply.isEmpty())
            reply = core()._composerError(scope).value_or(QString()).trimmed();
        if (reply.isEmpty()) {
            m_startDisplay->setCursorComposerError(scope, QStringLiteral("empty response"));
            QCoro::Task<void> failed = fail(core()._composerError(scope).value_or(QString()));
            co_await std::move(failed);
            co_return;
        }

        // With the delivery fallback off, the summary judged below comes from the reply itself and
        // not from text the parser supplies.
        AiChatDisplayHelper::ParseOptions options;
        options.includeDeliveryFallback = false;
        const QString parsedSummary = AiChatDisplayHelper::parse(reply, options).summaryText.trimmed();
        const bool weakSummary = AiCursorWhatChangedHelper::isSyntheticFallback(parsedSummary)
                                 || AiChatRecapSanitizeHelper::looksTruncated(parsedSummary);
        const TurnSession &judged = core()._turn(scope);
        // Any one sign is enough: a tool call, an edited path or a recorded touch. A run can use
        // tools without leaving an edited path, and the early exit must know of that too.
        const bool changedProject = judged.record().sawToolCall
            || !m_controller.editedFilePathsForChat(chatId).isEmpty() || !judged.lastTouches().isEmpty();
        const bool designHeavy = finishIsDesignHeavy(judged.record().activeTurnPlan);
        const bool designBriefRequired =
            judged.record().activeTurnPlan && judged.record().activeTurnPlan->designBriefRequired;
        // The mode recorded for this turn wins, because the mode selected in the tools may have
        // changed while the run was going. The selected mode serves only when none was recorded.
        const AiCursorModeContract contract = AiCursorModeContract::forEffectiveMode(
            judged.record().effectiveAgentModeForTurn.value_or(m_toolsCore._turnAgentMode));
        // No critic leg runs: where one would, the reply is what the leg holds.
        const auto takeLegAsReply = [this, scope, &reply] {
            core()._turn(scope).materializeWholeStreamingLegText();
            const QString leg = core()._turn(scope).record().streamingLegText.trimmed();
            // An empty leg leaves the reply as it was, so text taken from the composer error is
            // not wiped out.
            if (!leg.isEmpty())
                reply = leg;
        };
        // Design-heavy turns take the leg before the early-exit test, other turns after it. For a
        // scaffold turn the test therefore sees the leg text; for a light turn it sees the reply
        // as assembled above.
        if (!hadError && contract.runsCriticLeg && designHeavy) {
            if (core()._isUserAbortedTurn(chatId))
                co_return;
            takeLegAsReply();
        }
        if (_cursorPipelineShouldStop(scope))
            co_return;
        if (!hadError
            && AiCursorHarnessPolicy::shouldSoftEarlyExit(designBriefRequired, true,
                                                          AiCursorHarnessPolicy::hasDesignBrief(reply), changedProject,
                                                          !_openHarnessTodosForTurn(scope).isEmpty(),
                                                          AiCursorHarnessPolicy::hasUserFacingSummary(reply),
                                                          weakSummary, true)) {
            QCoro::Task<void> cleared = _clearHarnessCheckpoint(chatId);
            co_await std::move(cleared);
            if (owner.gone())
                co_return;
            _storePlanBodyAfterTurn(scope, reply);
            QCoro::Task<void> finished = _finishAgentStream(scope, projectId, reply, true);
            co_await std::move(finished);
            co_return;
        }
        if (!hadError && contract.runsCriticLeg && !designHeavy) {
            if (core()._isUserAbortedTurn(chatId))
                co_return;
            takeLegAsReply();
        }
        if (_cursorPipelineShouldStop(scope))
            co_return;
        // Stored before the checkpoint is awaited, with the reply in its final form: no branch
        // below changes the text.
        _storePlanBodyAfterTurn(scope, reply);
        {
            QCoro::Task<void> persisted = _persistHarnessCheckpointAfterTurn(chatId, _openHarnessTodosForTurn(scope));
            co_await std::move(persisted);
        }
        if (owner.gone())
            co_return;
        if (hadError) {
            // The reply stands on its own; the error it outlived is not shown.
            core()._setComposerError(scope, std::nullopt);
            core()._setComposerErrorRaw(scope, std::nullopt);
        }
        // A reply that outlived an error is stored but not counted as a success. With hadError
        // true, markTurnSucceeded is false, so _sealFinishedReply suppresses feedback on it and
        // blocks the prompt queue.
        QCoro::Task<void> finished = _finishAgentStream(scope, projectId, reply, !hadError);
        co_await std::move(finished);
    } catch (...) {
        thrown = errorText(std::current_exception());
    }
    // After a normal end thrown is empty. It is set only by the handler above, and a runner that
    // has gone must not be asked to report anything.
    if (!thrown || owner.gone())
        co_return;
    QCoro::Task<void> failed = _failStartedTurnOnError(scope, *thrown, projectId);
    co_await std::move(failed);
}

QCoro::Task<void> AiAssistantCursorStream::_failStartedTurnOnError(TurnScope scope, QString error, QString projectId)
{
    AiAssistantCore::logFailure(QStringLiteral("_startCursorAgentStream"), errorWithStack(error));
    QCoro::Task<void> failed = _finishCursorTurnAfterFailure(scope, error, projectId);
    co_await std::move(failed);
}

QCoro::Task<void> AiAssistantCursorStream::_endFollowedRun(TurnScope scope, QString projectId,
                                                           std::optional<QString> failure)
{
    // The user's stop ended the turn and settled it; what the stopped run
    // left is neither a reply to seal nor a failure to show.
    if (core()._isUserAbortedTurn(scope.chatId))
        co_return;
    // A set failure ends the turn without pulling files or reading the leg here; what had streamed
    // is judged inside _finishCursorTurnAfterFailure.
    if (failure) {
        QCoro::Task<void> failed = _finishCursorTurnAfterFailure(scope, *failure, projectId);
        co_await std::move(failed);
        co_return;
    }
    const AiRunnerOwner owner = _owner();
    try {
        QCoro::Task<void> pulled = _syncWorkspaceAfterCursorTurn(scope);
        co_await std::move(pulled);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_pullCloudEditIntoWorkspace"), errorText(std::current_exception()));
    }
    if (owner.gone())
        co_return;
    // No critic, continuation or error fallback applies on this path: the reply is the leg plus
    // the run's close text. A stop by the user during the pull is caught by the guards of the two
    // finishing methods.
    const QString reply = _foldCursorCloseIntoLeg(scope).trimmed();
    if (reply.isEmpty()) {
        // The setter runs first and its stored sentence is read back, so the failure is reported
        // with the same text the composer shows.
        m_startDisplay->setCursorComposerError(scope, QStringLiteral("empty response"));
        QCoro::Task<void> failed =
            _finishCursorTurnAfterFailure(scope, core()._composerError(scope).value_or(QString()), projectId);
        co_await std::move(failed);
        co_return;
    }
    QCoro::Task<void> finished = _finishAgentStream(scope, projectId, reply, true);
    co_await std::move(finished);
}

QCoro::Task<void> AiAssistantCursorStream::_releaseDetachedTurn(TurnScope scope, QString projectId)
{
    // The run goes on in the cloud and its resume reads the chat's
    // checkpoint: nothing is sealed or failed here, the user message stays
    // pending and only this machine's part of the turn ends.
    // A broken stream: the session goes with this part of the turn, so what
    // streamed so far is kept in the reply's stored copy, however short, for
    // the follow to go on from. A quit leaves that to the exit's flush.
    if (!m_turnStop.quitKeepsCloudTurn()) {
        const AiRunnerOwner owner = _owner();
        QCoro::Task<void> kept = m_checkpoints->flushInFlightTranscriptCheckpoint(scope.chatId, true);
        co_await std::move(kept);
        if (owner.gone())
            co_return;
    }
    TurnSession &turn = core()._turn(scope);
    // The attach timer and the follow state belong to this machine's part of the turn, so they end
    // here although the run itself continues.
    turn.cancelStartAttachTimer();
    turn.endFollowingRun();
    core()._setIsStreaming(scope, false);
    // Cleared only while it still names this chat. Another chat may have become the active turn
    // during the wait above, and its id must stay.
    if (core()._activeTurnChatId(scope) == scope.chatId)
        core()._setActiveTurnChatId(scope, std::nullopt);
    // Completion works by chat id, so it comes before the reattachment. In the reverse order it
    // could close the turn that a new follow had just opened for the same chat.
    _completeTurn(scope);
    _reattachDetachedCloudRunIfStillOpen(scope.chatId, projectId);
    co_return;
}

// Asked again after waits, since each of these states can change while a step is suspended. On
// true, _endStartedTurn returns with neither a seal nor a failure.
bool AiAssistantCursorStream::_cursorPipelineShouldStop(const TurnScope &scope) const
{
    return m_turnStop.quitKeepsCloudTurn() || core()._isUserAbortedTurn(scope.chatId)
           || core()._isAssistantReplySealed(scope.chatId) || core()._streamBillingHalted(scope);
}

// Gates the agent branch, the cloud saves and the project memory. In other modes the reply is
// sealed and billed but these steps are skipped.
bool AiAssistantCursorStream::_appliesProjectArtifacts(const TurnScope &scope) const
{
    const AiAgentMode mode = _effectiveModeForTurn(scope);
    return mode == AiAgentMode::agent || mode == AiAgentMode::debug || mode == AiAgentMode::multitask;
}

// ---- The run's close text ------------------------------------------------------------------

QString AiAssistantCursorStream::_responseWithModelClose(const TurnScope &scope,
                                                         const std::optional<QString> &closeText, const QString &reply)
{
    // Returns the whole reply and, as a side effect, appends to the leg only what is new. It runs
    // on the same leg more than once in a turn, and a result equal to the given text leaves the
    // leg untouched.
    const QString trimmed = reply.trimmed();
    AiChatDisplayHelper::ParseOptions options;
    options.includeDeliveryFallback = false;
    const QString summary = AiChatDisplayHelper::parse(trimmed, options).summaryText.trimmed();
    const bool summaryPresent = !summary.isEmpty() && !AiCursorWhatChangedHelper::isSyntheticFallback(summary);
    const QString result = AiCursorWhatChangedHelper::responseWithModelClose(closeText, summaryPresent, trimmed);
    if (result.isEmpty() || result == trimmed)
        return result;
    // For a reply "Done." and a result "Done.\n\nFixed the parser." only "\n\nFixed the parser."
    // is appended. A result that does not begin with the reply is appended whole.
    QString part = result.startsWith(trimmed) ? result.mid(trimmed.size()) : result;
    if (part.trimmed().isEmpty())
        return result;
    // With no earlier text there is nothing to separate from, so the leg does not start with blank
    // lines.
    if (trimmed.isEmpty())
        part = part.trimmed();
    _appendStreamingLegChunk(scope, part);
    core()._turn(scope).materializeWholeStreamingLegText();
    return result;
}

QString AiAssistantCursorStream::_foldCursorCloseIntoLeg(const TurnScope &scope)
{
    // A chat with neither a session nor a bound turn gives an empty string, which _endFollowedRun
    // treats as an empty response.
    if (!core()._turnOrNull(scope.chatId) && !core()._boundTurn(scope))
        return QString();
    core()._turn(scope).materializeWholeStreamingLegText();
    const AiActiveTurnSession &turn = core()._turn(scope).record();
    return _responseWithModelClose(scope, turn.runSummaryText, turn.streamingLegText.trimmed());
}

// ---- Finishing a turn ------------------------------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::_finishAgentStream(TurnScope scope, QString projectId, QString text,
                                                              bool markTurnSucceeded)
{
    const AiRunnerOwner owner = _owner();
    const QString chatId = scope.chatId;
    AiAssistantDelivery &delivery = m_delivery;
    // A chat whose run went on in the cloud, or that the user stopped, is
    // ended elsewhere; a chat being deleted is not written to any more.
    if (m_turnStop.quitKeepsCloudTurn() || delivery._detachedCloudRunChatIds.contains(chatId)
        || core()._isUserAbortedTurn(chatId) || m_chat.isPendingDeleteChat(chatId)
        || core()._isAssistantReplySealed(chatId) || core()._turn(scope).record().replySealed)
        co_return;
    // No wait lies between the guard above and these two marks, so a second finish of the same
    // turn resumed later finds the reply sealed and returns. The mark on the chat stays until
    // _runBoundTurn lifts it for the next turn.
    core()._markAssistantReplySealed(chatId);
    core()._turn(scope).markReplySealed();

    // Passed by reference into _sealFinishedReply, which sets it when the turn succeeded. The
    // reference stays valid because this frame waits for that coroutine to end.
    bool mayDrainQueue = false;
    bool failed = false;
    std::exception_ptr escaped;
    try {
        QCoro::Task<void> sealed = _sealFinishedReply(scope, projectId, text, markTurnSucceeded, mayDrainQueue);
        co_await std::move(sealed);
    } catch (...) {
        // The handler can only take note, as it may not co_await. The recovery that follows
        // decides whether the reply had landed before the error.
        AiAssistantCore::logFailure(QStringLiteral("_finishAgentStream"),
                                    errorWithStack(errorText(std::current_exception())));
        failed = true;
    }
    if (owner.gone())
        co_return;
    if (failed) {
        try {
            // Only the chat's own transcript can show that the reply landed.
            const std::optional<QString> userMessageId = core()._turn(scope).record().pendingTurnUserMessageId;
            const bool onScreen = m_chat.selectedChatId() == chatId;
            // The index is looked up only when this chat is the selected one. With another chat on
            // screen it is -1, so the turn takes the branch that marks the user message failed.
            const qsizetype at = userMessageId && onScreen
                                     ? m_transcript._indexOfMessageUid(*userMessageId)
                                     : qsizetype(-1);
            if (at >= 0 && delivery._hasValidAssistantResponseAfter(at)) {
                QCoro::Task<void> complete = delivery._markPendingUserTurnComplete(scope);
                co_await std::move(complete);
                if (owner.gone())
                    co_return;
                // The error came after the reply had landed, for example from a save or the
                // billing. The user turn then counts as complete and the queued prompts may go on.
                m_promptQueue._unblockPromptQueueDrain(chatId);
                mayDrainQueue = true;
            } else {
                if (core()._composerError(scope).value_or(QString()).trimmed().isEmpty())
                    core()._setComposerError(scope, finishRecoveryError());
                // Queued prompts wait behind a failed turn instead of being sent on top of it.
                m_promptQueue._blockPromptQueueDrain(chatId);
                QCoro::Task<void> marked = delivery._markPendingUserTurnFailed(
                    scope, core()._composerError(scope).value_or(finishRecoveryError()));
                co_await std::move(marked);
            }
        } catch (...) {
            // Held back until the last line of the method, so that the session is reset and the
            // turn completed before the caller sees the exception.
            escaped = std::current_exception();
        }
        if (owner.gone())
            co_return;
    }

    // What follows runs whatever happened above: the chat must not stay busy.
    _recordTurnOutcome(chatId);
    _schedulePassiveHealthCheck(chatId);
    {
        // _sealFinishedReply does this flush too, but not when it returns early on a delivery
        // error or throws before reaching it. This call covers those cases.
        QCoro::Task<void> userBaselines = delivery._flushPendingUserMessageFileBaselines(scope);
        co_await std::move(userBaselines);
        if (owner.gone())
            co_return;
    }
    // The turn's writes show in the editors and the explorer now, not after
    // the IDE's debounce.
    m_environment.ide().flushPendingDiskRevisionNotify();
    // The outcome and the health check above read the run id from the session, so they come before
    // this reset.
    m_send._resetEndedTurn(scope);
    try {
        QCoro::Task<void> reconfigure = m_toolsCore._reconfigureContextAfterAssistantTurn(scope);
        co_await std::move(reconfigure);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_finishAgentStream reconfigure"),
                                    errorWithStack(errorText(std::current_exception())));
    }
    if (owner.gone())
        co_return;
    AiAssistantTranscript &transcript = m_transcript;
    // The revision is raised whether or not the chat is selected.
    transcript._transcriptRevision += 1;
    if (m_chat.selectedChatId() == chatId) {
        transcript._restoreRicherTranscriptFromSnapshot(chatId);
        // An empty list, or a user message left without its answer, shows that the restored
        // transcript is incomplete. The flag asks for a resync instead of trusting what is on
        // screen.
        if (transcript._messages.isEmpty() || transcript._selectedChatHasOrphanUserTurn())
            m_turnStop._visibleChatNeedsResync = true;
    } else {
        m_turnStop._visibleChatNeedsResync = true;
    }
    m_streamDisplay._notifyStreamSurface(scope);
    core()._notifyUiForVisibleTurn(chatId);

    if (_appliesProjectArtifacts(scope)) {
        QCoro::Task<void> branch = branches()._finishAgentBranch(chatId, projectId);
        co_await std::move(branch);
        if (owner.gone())
            co_return;
    }
    // Completion waits for the agent branch, so whoever waits on the turn does not go on while the
    // branch is still being finished.
    _completeTurn(scope);
    if (_appliesProjectArtifacts(scope) && m_environment.ide().isCloudAutoSaveEnabled()) {
        try {
            QCoro::Task<void> deferred = m_turnStop._maybeFlushDeferredAssistantCloudSave();
            co_await std::move(deferred);
        } catch (...) {
            AiAssistantCore::logFailure(QStringLiteral("_maybeFlushDeferredAssistantCloudSave"),
                                        errorWithStack(errorText(std::current_exception())));
        }
        if (owner.gone())
            co_return;
    }
    // The next prompt starts last. It opens a new turn, so this one has to be complete and its
    // deferred save tried before that.
    if (mayDrainQueue) {
        QCoro::Task<void> next = m_promptQueue._continuePromptQueueAfterFinishedTurn(chatId);
        co_await std::move(next);
    }
    if (escaped)
        std::rethrow_exception(escaped);
}

QCoro::Task<void> AiAssistantCursorStream::_sealFinishedReply(TurnScope scope, QString projectId, QString text,
                                                              bool markTurnSucceeded, bool &mayDrainQueue)
{
    const AiRunnerOwner owner = _owner();
    const QString chatId = scope.chatId;
    AiAssistantDelivery &delivery = m_delivery;
    AiAssistantChat &chat = m_chat;

    // The display is settled before it is copied, so the copy holds what the stream had still to
    // show. That copy later serves for the recap and for the row's cached display.
    QCoro::Task<void> settling = m_streamDisplay._settleStreamDisplayForSeal(scope);
    co_await std::move(settling);
    if (owner.gone())
        co_return;
    // The display the user watched, before the finishing phase is drawn into it.
    const std::optional<ParsedAiChatDisplay> liveDisplay = core()._turn(scope).streamDisplay();
    const QString liveSummary = liveDisplay ? liveDisplay->summaryText.trimmed() : QString();
    // The recap is recognised also with the dirty-finish notice after it,
    // which then stays with the summary that replaces it.
    const bool dirty = text.contains(AiReliabilityNoticeHelper::notice);
    QString recap = text;
    recap.remove(AiReliabilityNoticeHelper::notice);
    // The text is replaced only when it is a synthetic recap and the live summary is not. For
    // example, a recap followed by the notice, with "Fixed login" on the live display, becomes
    // "Fixed login" with the notice appended.
    if (AiCursorWhatChangedHelper::isSyntheticFallback(recap.trimmed()) && !liveSummary.isEmpty()
        && !AiCursorWhatChangedHelper::isSyntheticFallback(liveSummary)) {
        text = liveSummary;
        // The live summary may carry the notice already, and it must not appear twice.
        if (dirty && !text.contains(AiReliabilityNoticeHelper::notice))
            text = AiReliabilityNoticeHelper::appendDirtyFinishNotice(text);
    }

    if (core()._turn(scope).record().cursorOrchestrationDisplayActive) {
        m_streamDisplay._patchStreamDisplayForTurnPhase(scope, finishCriticReviewLabel());
    } else {
        core()._turn(scope).setPhaseLabel(finishFinishingLabel());
        m_streamDisplay._patchStreamDisplayForTurnPhase(scope, finishFinishingLabel());
    }
    core()._notifyUi();

    // An error text is never stored as an assistant reply. The user message is marked failed, the
    // bill is flushed and the method returns normally: the caller's recovery does not run, and
    // mayDrainQueue is still false so the queue stays put.
    if (AiDeliveryErrorHelper::isDeliveryErrorText(text)) {
        const QString shown = _composerErrorMessage(text);
        core()._setComposerError(scope, shown);
        m_promptQueue._blockPromptQueueDrain(chatId);
        QCoro::Task<void> failed = delivery._markPendingUserTurnFailed(scope, shown);
        co_await std::move(failed);
        if (owner.gone())
            co_return;
        QCoro::Task<void> billed = _flushActiveLegBilling(scope);
        co_await std::move(billed);
        co_return;
    }

    // The stored baselines are used only when this turn applied files. Otherwise the map starts
    // empty and can be filled only from the live cards.
    QMap<QString, QString> baselines = core()._turn(scope).record().streamAppliedFilePaths.isEmpty()
        ? QMap<QString, QString>()
        : m_baselines.persistedFileBaselines(scope);
    // The old texts the live cards showed stay with the reply, so its diffs
    // still draw once the turn's own records are gone.
    m_baselines.seedPersistedBaselinesFromStreamDisplay(scope, baselines);
    QCoro::Task<void> userBaselines = delivery._flushPendingUserMessageFileBaselines(scope);
    co_await std::move(userBaselines);
    if (owner.gone())
        co_return;
    // The document id is bound to the session before _replyIdForTurn reads its record. The id
    // found there then keys the stored text, the plan link, the message, the display cache and the
    // answers, so all of them must use this one.
    m_checkpoints->bindCloudAssistantDocId(core()._turn(scope));
    const QString id = _replyIdForTurn(core()._turn(scope).record());
    const QString content = _storedReplyText(chatId, id, text);

    // Registered before the reply is placed, so a view drawn from the placed reply already finds
    // the feedback suppressed.
    if (!markTurnSucceeded)
        delivery._feedbackSuppressedMessageIds.insert(id);
    _bindLastPlanMessageId(chatId, id);

    MessageModel reply = _sealedReplyMessage(scope, id, projectId, content);
    if (!baselines.isEmpty())
        reply.fileBaselines = baselines;
    // The copy taken before the finishing label was drawn is preferred. The session's current
    // display serves only when there was none.
    const std::optional<ParsedAiChatDisplay> shownDisplay =
        liveDisplay ? liveDisplay : core()._turn(scope).streamDisplay();
    // The cache is seeded before the reply is placed, so the finished row can take over the live
    // display when it first appears.
    if (shownDisplay) {
        const QMap<QString, QString> rowBaselines = m_baselines.fileBaselinesForDisplayCache(id, baselines);
        AiMessageDisplayCache::instance().seed(
            _finishedRowDisplayFromLiveStream(id, *shownDisplay, rowBaselines, content), id, content,
            _fileContentsOf(rowBaselines));
    }

    chat._rememberLastMessageAt(reply.createdAt, chatId);
    _placeSealedReply(reply, chatId);
    // The answers follow the questions of the placed reply.
    _rebindLiveAnswersOnSeal(chatId, id);
    // The reply is shown before its document is written, so the user does not wait for the store.
    // A chat that is not selected gets no redraw here.
    if (chat.selectedChatId() == chatId) {
        m_streamDisplay._notifyStreamSurface(scope);
        core()._notifyUiImmediate();
    }
    // The store may refuse the document: that is a failure of the finish,
    // which the recovery maps onto the user message.
    QCoro::Task<void> written = _writeReplyDocument(reply);
    co_await std::move(written);
    if (owner.gone())
        co_return;

    if (_appliesProjectArtifacts(scope)) {
        const bool autoSave = m_environment.ide().isCloudAutoSaveEnabled();
        const bool applied = !core()._turn(scope).record().streamAppliedFilePaths.isEmpty();
        const bool edited = !m_controller.editedFilePathsForChat(chatId).isEmpty();
        // What version history holds unsaved goes with the turn's save;
        // version history that cannot answer holds nothing.
        bool gitEdits = false;
        try {
            gitEdits = m_environment.projectHasLocalEdits();
        } catch (...) {
        }
        // Auto-save alone is enough only after a success. A successful turn without edits is saved
        // when auto-save is on; an unsuccessful one without edits is not, while real edits are
        // saved in either case.
        if (applied || gitEdits || edited || (autoSave && markTurnSucceeded)) {
            QCoro::Task<void> saved = m_turnStop._finalizeAssistantTurnCloudSave(scope);
            co_await std::move(saved);
            if (owner.gone())
                co_return;
        }
    }

    // Comes after the document write and the cloud save. If one of them throws, the user message
    // is still pending and the caller's recovery settles it.
    QCoro::Task<void> complete = delivery._markPendingUserTurnComplete(scope);
    co_await std::move(complete);
    if (owner.gone())
        co_return;
    if (markTurnSucceeded) {
        m_promptQueue._unblockPromptQueueDrain(chatId);
        mayDrainQueue = true;
    } else {
        m_promptQueue._blockPromptQueueDrain(chatId);
    }
    QCoro::Task<void> billed = _flushActiveLegBilling(scope);
    co_await std::move(billed);
    if (owner.gone())
        co_return;

    // The memory is updated last and from text as it now stands, that is, with the live summary
    // where that replaced a synthetic recap.
    if (_appliesProjectArtifacts(scope)) {
        QCoro::Task<void> remembered = _recordProjectMemoryAfterTurn(scope, text, core()._turn(scope).lastTouches());
        co_await std::move(remembered);
    }
}

// ---- Outcome, memory and health ---------------------------------------------------------------

void AiAssistantCursorStream::_recordTurnOutcome(const QString &chatId)
{
    // Both the live session and the chat's record are needed; if either is missing no outcome is
    // stored.
    const std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId);
    std::optional<ChatSessionModel> record = m_chat._findChatSession(chatId);
    if (!session || !record)
        return;
    AiTurnOutcome outcome;
    outcome.runId = session->record().runId.value_or(QString()).trimmed();
    outcome.toolsUsed = session->toolsUsedCount();
    outcome.skillUsed = session->usedTool(QStringLiteral("orvane_skill"));
    outcome.verifyUsed = session->usedTool(QStringLiteral("orvane_verify"));
    outcome.verifySucceeded = session->verifySucceeded();
    const QMap<QString, QString> ideBaselines = m_environment.ide().aiDiffBaselinesSnapshot();
    outcome.filesChanged = AiTurnOutcome::filesChangedFromWorkspace(
        [&ideBaselines](const QString &path) -> std::optional<QString> {
            // A missing path must be told apart from an empty old text: value() would return an
            // empty string for both, and a file without a baseline would look like one that used
            // to be empty.
            if (!ideBaselines.contains(path))
                return std::nullopt;
            return ideBaselines.value(path);
        },
        [this](const QString &path) { return m_controller.contentForPath(path); },
        m_controller.editedFilePathsForChat(chatId),
        [this](const QString &path) { return m_environment.ide().hasPendingAiDiffReview(path); });
    record->lastTurnOutcome = outcome;
    // The record above is a separate copy, so the loaded chat list is given the outcome as well
    // and does not have to wait for the store.
    for (ChatSessionModel &known : m_chat._chats) {
        if (known.uid == chatId)
            known.lastTurnOutcome = outcome;
    }
    // Spawned rather than awaited, because this method is not a coroutine. The finish goes on
    // without knowing whether the store took the record.
    spawn(m_chat._persistChatSession(*record), QStringLiteral("ControllerAiAssistant._persistChatSession"));
}

QCoro::Task<void> AiAssistantCursorStream::_recordProjectMemoryAfterTurn(TurnScope scope, QString text,
                                                                         QList<AiContextLastTouch> touches)
{
    AiAssistantChat &chat = m_chat;
    std::optional<ChatSessionModel> record = chat._findChatSession(scope.chatId);
    if (!record)
        co_return;
    // Stays empty when the turn has no pending user message or the message is not in the
    // transcript; the memory is then updated without it.
    QString userText;
    if (const std::optional<QString> userMessageId = core()._turn(scope).record().pendingTurnUserMessageId) {
        if (const std::optional<MessageModel> message = m_transcript._messageById(*userMessageId))
            userText = message->content;
    }
    AiContextWorkingMemoryHelper &memory = AiContextWorkingMemoryHelper::instance();
    AiAssistantToolsCore &tools = m_toolsCore;
    const AiContextWorkingMemory updated = memory.updateFromTurn(
        memory.summarizeAssistantForMemory(text), m_composer.composerContextChips(),
        m_controller.editedFilePathsForChat(scope.chatId), tools.promptSections()._workingMemoryForChat(scope, record),
        m_environment.ide().activeFilePath(), core()._turn(scope).record().activeTurnPlan, touches, userText);
    // An empty result is not stored, so it cannot overwrite what the chat already remembers.
    if (updated.isEmpty())
        co_return;
    record->contextWorkingMemory = updated.toMap();
    record->updatedAt = finishNow();
    const AiRunnerOwner owner = _owner();
    QCoro::Task<void> stored = chat._updateChatSession(*record);
    co_await std::move(stored);
    if (owner.gone())
        co_return;
    // Dropped only after the new memory is stored, so contexts built later do not come from caches
    // that predate it.
    tools._invalidateContextCaches();
}

void AiAssistantCursorStream::_schedulePassiveHealthCheck(const QString &chatId)
{
    // Without an open project root there is nothing to analyse. The result goes to the log only
    // and does not alter the turn or its outcome.
    const QString root = m_environment.ide().projectRoot().value_or(QString()).trimmed();
    if (root.isEmpty())
        return;
    const std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId);
    const QString runId = session ? session->record().runId.value_or(QString()) : QString();
    // Root and run id are passed as by-value parameters and not captured. Parameters are copied
    // into the coroutine's frame, while captures would die with the temporary lambda as soon as
    // the check first suspended.
    spawn(
        [](QString projectRoot, QString run) -> QCoro::Task<void> {
            try {
                QCoro::Task<AiAnalyzeToolOutcome> check =
                    AiAnalyzerHelper::instance().runAnalyzeToolDetailed(projectRoot);
                const AiAnalyzeToolOutcome outcome = co_await std::move(check);
                log(QStringLiteral("passiveHealth runId=") + run + QStringLiteral(" success=")
                    + (outcome.result.success ? QStringLiteral("true") : QStringLiteral("false")));
            } catch (...) {
                // The error text of an outside tool can contain credentials, so it passes through
                // redaction before it is logged.
                log(QStringLiteral("passiveHealth runId=") + run + QStringLiteral(" error=")
                    + SecretRedaction::redact(errorText(std::current_exception())));
            }
        }(root, runId),
        QStringLiteral("_schedulePassiveHealthCheck"));
}

// ---- Billing flush ---------------------------------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::_flushActiveLegBilling(TurnScope scope)
{
    QCoro::Task<void> flush = m_billing._maybeFlushStreamBilling(scope);
    co_await std::move(flush);
}

// ---- Failing a turn ----------------------------------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::_finishCursorTurnAfterFailure(TurnScope scope, QString text,
                                                                         QString projectId)
{
    // Returns without touching the turn when a quit, a detached run or the user's stop has taken
    // charge of its ending, so calling it in those states is harmless to the pending message.
    const AiRunnerOwner owner = _owner();
    const QString chatId = scope.chatId;
    if (m_turnStop.quitKeepsCloudTurn()
        || m_delivery._detachedCloudRunChatIds.contains(chatId) || core()._isUserAbortedTurn(chatId))
        co_return;
    AiAssistantCore::logFailure(QStringLiteral("_startAgentStream"), text);
    if (_appliesProjectArtifacts(scope)) {
        QCoro::Task<void> branch = branches()._finishAgentBranch(chatId, projectId);
        co_await std::move(branch);
        if (owner.gone())
            co_return;
    }
    // All three texts are tested because they can differ: the caller may pass the sentence meant
    // for the user while the provider's own wording survives only in the raw error.
    if (AiCursorDeliveryHelper::isOutOfSpecs(text)
        || AiCursorDeliveryHelper::isOutOfSpecs(core()._composerErrorRaw(scope).value_or(QString()))
        || AiCursorDeliveryHelper::isOutOfSpecs(core()._composerError(scope).value_or(QString())))
        _presentMachineOutOfSpecs();
    core()._turn(scope).markEndedOnFailure();
    // A check that already put its sentence on the composer keeps it.
    if (core()._composerError(scope).value_or(QString()).trimmed().isEmpty())
        m_startDisplay->setCursorComposerError(scope, text);
    // The session, and the error on it, ends with this turn, before a
    // queued notification would reach the panel: the chat on screen hears
    // of it now.
    core()._notifyUiForVisibleTurn(chatId);
    // Read before the abort below ends the turn. The answer is needed both for the seal and for
    // clearing the credentials at the end.
    const bool started = AiAssistantTurnStop::startedProviderRun(core()._turn(scope));
    core()._turn(scope).materializeWholeStreamingLegText();
    const QString streamed = core()._turn(scope).record().currentStreamText.trimmed();
    // Partial text is kept only from a run that started. "Half an answer" from a started run gives
    // true; an empty stream, a run that never started or streamed text that is itself a delivery
    // error gives false.
    const bool seal = started && !streamed.isEmpty() && !AiDeliveryErrorHelper::isDeliveryErrorText(streamed);
    // Also a turn that never ran settles: its reservation is released.
    QCoro::Task<void> billed = m_billing._maybeFlushStreamBilling(scope);
    co_await std::move(billed);
    if (owner.gone())
        co_return;
    m_promptQueue._blockPromptQueueDrain(chatId);
    // Copied out before the abort, since the error lives on the session that ends with this turn.
    // The given text serves when no error is set.
    const QString shown = core()._composerError(scope).value_or(text);
    core()._turn(scope).cancelStartAttachTimer();
    // The settled bill leaves nothing for the abort to settle again. The
    // launch tells a turn its billing halted by the flag once the start
    // returns, so the abort's clearing of the bill must not take it.
    const bool halted = core()._streamBillingHalted(scope);
    m_turnStop._abortChatTurnAfterFailure(chatId, shown, false, seal);
    if (halted)
        core()._setStreamBillingHalted(scope, true);
    // A finish that arrives late for this chat now returns at its guard and cannot put a reply
    // over the failure.
    core()._markAssistantReplySealed(chatId);
    // A run that never started has no use for the turn's credentials.
    if (!started)
        m_settlement._clearTurnCredentialSecrets(scope);
    _completeTurn(scope);
}

// ---- Turn end ------------------------------------------------------------------------------------

void AiAssistantCursorStream::_completeTurn(const TurnScope &scope)
{
    // The sealed, failed and detached routes all end here. The waiter is released first, and the
    // redraws come last so that they show the chat as no longer streaming.
    core()._turn(scope).completeTurn();
    // Cleared only if it still names this chat, so the end of one turn does not switch off the
    // display of another chat's stream.
    if (core()._streamingChatId(scope) == scope.chatId)
        core()._setStreamingChatId(scope, std::nullopt);
    m_delivery._completeAgentTurn(scope.chatId);
    m_streamDisplay._notifyStreamSurface(scope);
    core()._notifyUi();
}

} // namespace orvane
