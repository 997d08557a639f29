#include "app/ai/controller/ai_assistant_turn_stop.h"

#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/ai_live_reply_checkpoints.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

namespace orvane {
namespace {

// What the session shows of work the provider already did.
AiCursorTurnFailureHelper::TurnFacts turnStopFacts(const TurnSession &session)
{
    AiCursorTurnFailureHelper::TurnFacts facts;
    facts.runId = session.record().runId.value_or(QString());
    facts.sawToolCall = session.record().sawToolCall;
    facts.sawThinking = session.record().sawThinking;
    facts.outputTokens =
        session.record().pendingLegVertexUsage ? session.record().pendingLegVertexUsage->outputTokens : 0;
    facts.billedRunIds = int(session.record().billedUsageRunIds.size());
    facts.billedWithoutRunId = session.record().billedUsageWithoutRunId;
    facts.workingShellCommands = int(session.shellCommandCount());
    facts.billedTokens = session.record().turnBillingAccumulator.totalBilled();
    return facts;
}

} // namespace

bool AiAssistantTurnStop::startedProviderRun(const TurnSession &session)
{
    return AiCursorTurnFailureHelper::startedProviderRun(turnStopFacts(session));
}

AiAssistantTurnStop::AiAssistantTurnStop(ControllerAiAssistant &controller, AiAssistantCore &core,
                                         AiAssistantChat &chat, AiAssistantTranscript &transcript,
                                         const AiAssistantEnvironment &environment)
    : m_controller(controller), m_core(core), m_chat(chat), m_transcript(transcript), m_environment(environment)
{
}

void AiAssistantTurnStop::keepCloudTurnOnLocalStreamDrop()
{
    _keepCloudTurnOnQuit = true;
    if (!m_core._sessionChatIds().isEmpty())
        m_controller.turnRunner().units().checkpoints.persistDurableCheckpoints();
}

void AiAssistantTurnStop::_abortActiveTurn(const QString &chatId, bool billWork, const AiAbortOptions &options)
{
    if (quitKeepsCloudTurn() || chatId.isEmpty())
        return;
    // Without a session of its own the chat has no run, stream or billing
    // to end: the runner is not asked about it.
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    m_core._runWithTurnSync(chatId, [&](const TurnScope &scope) {
        TurnSession &turn = m_core._turn(scope);
        AiTurnRunner *runner = session ? &m_controller.turnRunner() : nullptr;
        AiTurnBillingSettlement &settlement = m_controller.settlement();
        // Read before the billing is cleared, which can forget the message.
        const QString userMessageId = turn.record().pendingTurnUserMessageId.value_or(QString());

        QString projectId = options.leavingProjectId.value_or(QString()).trimmed();
        if (projectId.isEmpty())
            projectId = m_environment.openProjectId().value_or(QString()).trimmed();
        const bool settleBilling = billWork && !projectId.isEmpty();

        // The work is captured once: a second abort settles what the first saw.
        std::optional<AiTurnBillingWorkSnapshot> captured;
        if (settleBilling && session) {
            if (session->record().billingSettlementPending) {
                captured = session->record().billingWorkSnapshot;
            } else {
                session->captureWorkForSettlement(settlement._captureTurnBillingWorkSnapshot(*session));
                captured = session->record().billingWorkSnapshot;
            }
        }
        if (options.asUserInterrupt)
            m_core._markUserAbortedTurn(chatId);

        if (runner)
            m_core._turn(scope).materializeWholeStreamingLegText();
        const QString streamText = turn.record().currentStreamText.trimmed().isEmpty()
            ? turn.record().streamingLegText
            : turn.record().currentStreamText;
        const bool startedRun = session && startedProviderRun(*session);
        const bool seal = options.sealPartialStreamOnAbort
                          || AiCursorTurnFailureHelper::shouldSealInFlightStream(startedRun, streamText);
        const bool sealed = runner && seal && !projectId.isEmpty()
                            && runner->units().checkpoints.sealInFlightStreamForUserInterrupt(
                                chatId, turn.streamDisplay(), projectId, streamText);

        if (runner && options.asUserInterrupt)
            spawn(runner->cancelActiveCursorRun(chatId), QStringLiteral("_abortActiveTurn"));
        // A turn with billing to settle keeps its events until the
        // settlement has taken the last of them.
        if (!settleBilling) {
            if (turn.record().streamSubscription)
                spawn(turn.cancelStreamSubscription(), QStringLiteral("_abortActiveTurn"));
            turn.dropStreamSubscription();
        }

        m_core._setIsStreaming(scope, false);
        m_core._setActiveTurnChatId(scope, std::nullopt);
        m_core._setStreamingChatId(scope, std::nullopt);
        m_controller.billing()._isOptimizingPrompt = false;
        turn.endTurnEdits();
        m_controller.streamDisplay()._clearStreamDisplayCache(scope);

        if (settleBilling) {
            if (captured && session)
                settlement._persistBillingWorkSnapshotToIntent(*captured, *session);
            const std::optional<AiTurnBillingWorkSnapshot> snapshot =
                captured ? captured : (session ? session->record().billingWorkSnapshot : std::nullopt);
            (void)settlement._scheduleTurnBillingSettlement(chatId, snapshot);
        } else {
            AiAssistantBilling::_clearPendingTurnBilling(turn);
            turn.dropPendingSettlement();
        }

        if (!userMessageId.isEmpty())
            _settleUserMessageOfAbortedTurn(scope, userMessageId, options, sealed);

        m_controller.delivery()._completeAgentTurn(chatId);
    });
    m_core._notifyUi();
}

void AiAssistantTurnStop::_settleUserMessageOfAbortedTurn(const TurnScope &scope, const QString &userMessageId,
                                                          const AiAbortOptions &options, bool sealedReply)
{
    QString error = options.failureMessage.value_or(QString()).trimmed();
    if (error.isEmpty())
        error = m_core._turn(scope).record().composerError.value_or(QString()).trimmed();
    if (error.isEmpty())
        error = QStringLiteral("Stopped.");
    AiAssistantDelivery &delivery = m_controller.delivery();
    // A user who stopped a turn that had already answered keeps the answer,
    // and the reason stays on hand for the message. The part of the reply a
    // stop seals is such an answer: the stop was asked for, it failed nothing.
    // One Stop ends chats off screen too: each is judged by its own
    // transcript, never by the one shown.
    const bool answered = options.asUserInterrupt
                          && (sealedReply
                              || delivery._hasValidAssistantResponseAfterInChat(scope.chatId, userMessageId));
    if (answered) {
        delivery._rememberDeliveryErrorForUserMessage(error, userMessageId);
        // Kept with the message too: memory is gone after a restart, and the
        // cut-off reply must still tell the stop, not a failure.
        spawn(delivery._setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus::none, userMessageId,
                                                              true,
                                                              delivery.deliveryErrorForUserMessage(userMessageId)),
              QStringLiteral("_abortActiveTurn"));
        return;
    }
    spawn(delivery._markPendingUserTurnFailed(scope, error, userMessageId), QStringLiteral("_abortActiveTurn"));
}

} // namespace orvane
