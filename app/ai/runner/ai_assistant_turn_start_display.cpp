/*
 * Handles what a chat shows around the start of a turn: the composer's error, the live process
 * log, and the two ways a turn is ended here, by a start that gets no run id in time and by a
 * dropped workspace. Errors are redacted, weighed against the one already shown, and stored raw
 * apart from the message the user sees. The process log is merged into the session's live display
 * and then committed to the stream display. Work that finishes later is either spawned or guarded
 * by an owner check.
 */
#include "app/ai/runner/ai_assistant_turn_start_display.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/markup/ai_stream_activity_seal_helper.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/core/clock.h"
#include "app/core/secret_redaction.h"
#include "app/core/spawn.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

namespace orvane {
namespace {

// The full parse of a reply this long is the refresh's job; the quick
// process-log patch would cost more than it saves.
constexpr qsizetype kStartDisplayFullRefreshLength = 24576;

const QString &startDisplayWorkspaceDroppedMessage()
{
    static const QString text = QStringLiteral("The workspace dropped. Tap Retry when it is back.");
    return text;
}

} // namespace

AiAssistantTurnStartDisplay::AiAssistantTurnStartDisplay(AiAssistantCursorStream &runner, AiAssistantCore &core,
                                                         AiAssistantChat &chat, AiAssistantDelivery &delivery,
                                                         AiAssistantStreamDisplay &streamDisplay,
                                                         AiAssistantToolsCore &toolsCore, AiAssistantTurnStop &turnStop,
                                                         AiTurnFileBaselines &baselines)
    : m_runner(runner), m_core(core), m_chat(chat), m_delivery(delivery), m_streamDisplay(streamDisplay),
      m_toolsCore(toolsCore), m_turnStop(turnStop), m_baselines(baselines)
{
}

// Pairs this object's alive flag with the core's, so a delayed callback can ask about both before
// it touches a member.
AiRunnerOwner AiAssistantTurnStartDisplay::_owner() const { return {m_alive, m_core.aliveFlag()}; }

// ---- The composer's error -------------------------------------------------------------------

void AiAssistantTurnStartDisplay::setCursorComposerError(const TurnScope &scope, const QString &errorOrCode)
{
    // Redacted first, because this text is both logged and stored below.
    const QString raw = SecretRedaction::redact(errorOrCode.trimmed());
    const QString shownRaw = m_core._composerErrorRaw(scope).value_or(QString());
    // A provider refusal (a bad key, a spent limit) says what the user must
    // do; a transport hiccup after it would hide that.
    if (!AiCursorDeliveryHelper::isBlockingProviderError(raw)
        && AiCursorDeliveryHelper::shouldKeepExistingComposerError(shownRaw, raw)) {
        // The losing error is still logged; the stored one stays and the UI is not notified.
        AiCursorDeliveryHelper::logInternalError(raw);
        return;
    }
    // An empty error clears the stored one.
    m_core._setComposerErrorRaw(scope, raw.isEmpty() ? std::nullopt : std::optional<QString>(raw));
    AiCursorDeliveryHelper::logInternalError(raw);
    // Matched anywhere in the text and in any letter case, so the code is also found inside a
    // longer provider message.
    if (raw.toLower().contains(QLatin1String("insufficient_tokens"))) {
        m_core._setStreamBillingHalted(scope, true);
        m_core._turn(scope).setPhaseLabel(std::nullopt);
    }
    // The raw error is stored above in either case; only the message for the user depends on this
    // check.
    if (shouldSurfaceLandedTransportComposerError(scope, raw))
        m_core._setComposerError(
            scope, AiAssistantDelivery::_composerErrorMessage(AiCursorDeliveryHelper::userMessageFor(raw)));
    // A scope without a chat falls back to the selected one, so the error still marks a chat for a
    // fresh send.
    QString chat = scope.chatId;
    if (chat.isEmpty())
        chat = m_chat.selectedChatId().value_or(QString());
    if (!chat.isEmpty() && AiCursorDeliveryHelper::isRecoverableInChat(raw))
        m_runner._freshSendChatIds.insert(chat);
    m_core._notifyUi();
}

// A reply counts as landed when it is sealed, has a summary on display, or has text in its leg
// buffer. A buffer of blanks alone, with no seal and no summary, does not count.
bool AiAssistantTurnStartDisplay::shouldSurfaceLandedTransportComposerError(const TurnScope &scope,
                                                                            const QString &raw) const
{
    const TurnSession &turn = m_core._turn(scope);
    const bool sealed = m_core._isAssistantReplySealed(scope.chatId);
    const bool summaryShown =
        turn.streamDisplay() && !turn.streamDisplay()->summaryText.trimmed().isEmpty();
    const bool landed = sealed || summaryShown || !turn.record().streamingLegBuffer.trimmed().isEmpty();
    return AiCursorDeliveryHelper::shouldSurfaceTransportComposerError(raw, landed);
}

// ---- The live process log ----------------------------------------------------------------

void AiAssistantTurnStartDisplay::patchLiveProcessLogDisplay(const TurnScope &scope)
{
    TurnSession &turn = m_core._turn(scope);
    if (!turn.record().isStreaming)
        return;
    // Has to come before the text is read, as the parse below works on the whole leg and not on a
    // part of it.
    m_core._turn(scope).materializeWholeStreamingLegText();
    const QString &text = turn.record().currentStreamText;
    if (text.trimmed().isEmpty())
        return;
    // The limit itself belongs to the full refresh: 24576 characters go there, 24575 are still
    // patched here.
    if (text.size() >= kStartDisplayFullRefreshLength) {
        m_streamDisplay._refreshStreamDisplayCache(scope);
        return;
    }
    const AiFileContents baselines =
        AiAssistantCursorStream::_fileContentsOf(m_baselines.lightweightStreamBaselinesForParse(scope, text));
    // The merge works on a copy of the diff cache through a pointer. Handing it back to the
    // session afterwards is what lets the next patch reuse the diffs.
    AiFileDiffCache diffCache = turn.record().streamFileDiffCache;
    const std::optional<ParsedAiChatDisplay> &live = turn.streamDisplay();
    ParsedAiChatDisplay next = AiStreamDisplayFastPath::mergeProcessLogUpdate(
        live ? *live : ParsedAiChatDisplay::empty(true), text, baselines, baselines,
        m_core._selectedProjectTypeId(), &diffCache);
    turn.keepStreamFileDiffCache(std::move(diffCache));
    // Nothing already shown disappears because this parse missed it.
    if (live)
        next = AiStreamActivitySealHelper::mergeDisplay(next, live);
    // Applied after the merge, so the status steps are laid over the combined display.
    next = AiAssistantStreamDisplay::_applyOrchestrationStatusSteps(turn.record(), next);
    turn.replaceStreamDisplay(next);
    m_streamDisplay._commitStreamDisplayIfChanged(scope, next);
    m_toolsCore._scheduleUsageChipRefresh(false);
}

// ---- A start that does not attach ----------------------------------------------------------

void AiAssistantTurnStartDisplay::armStartAttachTimeout(const TurnScope &scope)
{
    TurnSession &turn = m_core._turn(scope);
    // An unbound scope has no chat of its own to offer, so the turn's record supplies it.
    const QString chatId = scope.isBound() ? scope.chatId : turn.record().chatId;
    if (chatId.isEmpty())
        return;
    // The timer carries the chat, not the session: a later turn of the chat
    // re-arms it, and a finished one has cancelled it. It lives with the
    // controller, so a runner replaced meanwhile is not called.
    const AiRunnerOwner owner = _owner();
    turn.armStartAttachTimer(Clock::instance().singleShot(
        AiCursorTurnFailureHelper::startAttachTimeoutMs(), m_core.timerContext(), [this, owner, chatId] {
            if (owner.gone())
                return;
            // The turn is looked up when the timer fires, not when it is armed.
            const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
            // A turn that is gone, no longer busy, or already has a run id needs no abort. An id
            // of blanks alone counts as none.
            if (!session || !session->record().isBusy()
                || !session->record().runId.value_or(QString()).trimmed().isEmpty())
                return;
            session->cancelStartAttachTimer();
            AiAbortOptions options;
            options.failureMessage = QStringLiteral("The AI assistant did not start. Try again.");
            // Ends the turn as a failure with the message above, not as a stop the user asked for.
            options.asUserInterrupt = false;
            m_turnStop._abortActiveTurn(chatId, true, options);
            // The local turn is aborted first; cancelling the run is a task the timer callback
            // cannot await, so it is spawned.
            spawn(m_runner.cancelActiveCursorRun(chatId), QStringLiteral("cancelActiveCursorRun"));
        }));
}

void AiAssistantTurnStartDisplay::stopTurnBecauseWorkspaceDropped(const QString &chatId,
                                                                   const std::optional<QString> &userMessageId)
{
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        return;
    std::optional<QString> messageId;
    m_core._runWithTurnSync(chat, [&](const TurnScope &scope) {
        // Set before anything is cleared: whether the error is shown depends on the summary and
        // leg text the turn still holds.
        setCursorComposerError(scope, QStringLiteral("workspace_gateway_unreachable"));
        TurnSession &turn = m_core._turn(scope);
        messageId = userMessageId;
        // The caller's id wins; a missing or empty one falls back to the turn's pending message.
        if (!messageId || messageId->isEmpty())
            messageId = turn.record().pendingTurnUserMessageId;
        m_core._setIsStreaming(scope, false);
        m_core._setStreamingChatId(scope, std::nullopt);
        m_core._setActiveTurnChatId(scope, std::nullopt);
        turn.setPhaseLabel(std::nullopt);
        // The session's display and the cached one are separate, and either left behind could show
        // the dropped turn's output.
        turn.clearStreamDisplay();
        m_streamDisplay._clearStreamDisplayCache(scope);
        // With no message to mark, the turn is still stopped and its display cleared.
        if (messageId && !messageId->isEmpty()) {
            QCoro::Task<void> failed =
                m_delivery._markPendingUserTurnFailed(scope, startDisplayWorkspaceDroppedMessage(), messageId);
            spawn(std::move(failed), QStringLiteral("_markPendingUserTurnFailed"));
        }
        m_streamDisplay._notifyStreamSurface(scope);
    });
    m_core._notifyUi();
}

} // namespace orvane
