/*
 * Carries state from one turn of a chat to the next: the steps a reply left open, the chat's
 * stored checkpoint and the latest plan body. The checkpoint is only read or emptied here, never
 * filled. Both the end-of-turn path and the resolving of a new request empty it through the same
 * coroutine, which writes the chat back through m_chat. Plan bodies go into maps held by
 * m_delivery, keyed by chat id.
 */
#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_harness_policy.h"
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/runner/ai_chat_freshness_helper.h"
#include "app/ai/runner/ai_suggestion_confirm_helper.h"
#include "app/platform/precise_date_time.h"

namespace orvane {

QStringList AiAssistantCursorStream::_openHarnessTodosForTurn(const TurnScope &scope)
{
    // Must come before the parse below, which reads streamingLegText from the record.
    core()._turn(scope).materializeWholeStreamingLegText();
    const TurnSession &turn = core()._turn(scope);
    AiChatDisplayHelper::ParseOptions options;
    options.isStreaming = true;
    options.includeDeliveryFallback = false;
    QList<AiStatusStep> steps = AiChatDisplayHelper::parse(turn.record().streamingLegText, options).statusSteps;
    // When the text yields no steps, those already on display stand in, if the turn has a display.
    if (steps.isEmpty() && turn.streamDisplay())
        steps = turn.streamDisplay()->statusSteps;
    return AiCursorHarnessPolicy::openTodosFromStatusSteps(steps);
}

QCoro::Task<void> AiAssistantCursorStream::_persistHarnessCheckpointAfterTurn(QString chatId, QStringList openTodos)
{
    // No checkpoint is ever resumed here, so whatever is open, it goes.
    Q_UNUSED(openTodos);
    QCoro::Task<void> cleared = _clearHarnessCheckpoint(std::move(chatId));
    co_await std::move(cleared);
}

// An unknown chat or an already empty checkpoint returns before the update, so updatedAt moves
// only when something was really cleared.
QCoro::Task<void> AiAssistantCursorStream::_clearHarnessCheckpoint(QString chatId)
{
    const std::optional<ChatSessionModel> chat = m_chat._chatSessionById(chatId);
    if (!chat || chat->harnessCheckpoint.isEmpty())
        co_return;
    ChatSessionModel cleared = *chat;
    cleared.harnessCheckpoint.clear();
    // The clock gives milliseconds and the factory takes microseconds: 1500 ms becomes 1500000.
    cleared.updatedAt = PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
    QCoro::Task<void> update = m_chat._updateChatSession(std::move(cleared));
    co_await std::move(update);
}

void AiAssistantCursorStream::_storePlanBodyAfterTurn(const TurnScope &scope, const QString &reply)
{
    QString body = core()._turn(scope).record().capturedPlanBody.value_or(QString()).trimmed();
    // A body captured during the turn wins; the reply is searched only in plan mode. If both are
    // blank, the chat's earlier plan stays as it was.
    if (body.isEmpty() && m_controller.agentMode() == AiAgentMode::plan)
        body = AiCursorModeContract::planBodyFromAssistantResponse(reply).value_or(QString()).trimmed();
    if (body.isEmpty())
        return;
    AiAssistantDelivery &delivery = m_delivery;
    delivery._planBodiesByChatId.insert(scope.chatId, body);
    // The reply sealed next owns the new plan.
    delivery._planMessageIdsByChatId.remove(scope.chatId);
}

QCoro::Task<std::optional<QString>> AiAssistantCursorStream::_resolveHarnessResumeSection(
    TurnScope scope, std::optional<AiTurnPlan> plan, QString requestText)
{
    const std::optional<QString> overlay = AiSuggestionConfirmHelper::overlayIfAccepting(
        m_send._recentAssistantPlainText(scope), requestText);
    const std::optional<ChatSessionModel> chat = m_chat._chatSessionById(scope.chatId);
    if (!chat)
        co_return overlay;
    const AiHarnessCheckpoint checkpoint = chat->readHarnessCheckpoint();
    if (checkpoint.isEmpty())
        co_return overlay;
    std::optional<QString> section = overlay;
    bool clear = true;
    // The first matching test decides, so an expired checkpoint is cleared without looking at the
    // request, and the overlay stands.
    if (AiChatFreshnessHelper::isCheckpointExpired(checkpoint.updatedAtMs)) {
        section = overlay;
    } else if (AiChatFreshnessHelper::shouldDropCheckpointForUserMessage(requestText)) {
        // Replaces the acceptance overlay, even when there was one.
        section = AiChatFreshnessHelper::freshBaselineOverlay(requestText);
    } else if (AiChatFreshnessHelper::shouldClearCheckpointForUnrelatedGoal(
                   checkpoint.goal, plan ? std::optional<QString>(plan->goal) : std::nullopt, checkpoint.openTodos,
                   requestText)) {
        section = AiChatFreshnessHelper::freshDistinctGoalOverlay(requestText);
    } else {
        // Never resumed, but kept: the next message may still relate to it.
        clear = false;
    }
    // Awaited, so the caller gets its section only after the clearing has finished.
    if (clear) {
        QCoro::Task<void> cleared = _clearHarnessCheckpoint(scope.chatId);
        co_await std::move(cleared);
    }
    co_return section;
}

} // namespace orvane
