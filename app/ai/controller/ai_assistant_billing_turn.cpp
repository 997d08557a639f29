#include "app/ai/activity/ai_cursor_usage_billing_helper.h"
#include "app/ai/activity/ai_turn_progressive_billing_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"

namespace orvane {
namespace {

AiTurnBillingProgress billingProgressOfTurn(const AiActiveTurnSession &turn)
{
    AiTurnBillingProgress progress;
    progress.estimateBillableFloor = turn.estimateBillableFloor;
    progress.floorDebited = turn.estimateFloorSettled;
    progress.debitedTokens = turn.turnBillingAccumulator.totalBilled();
    progress.streamedTokenCount = turn.tokenDeltaTotal;
    progress.sawToolCall = turn.sawToolCall;
    progress.mergedRunUsage = !turn.mergedUsageRunIds.isEmpty() || turn.mergedUsageWithoutRunId;
    progress.replyText = turn.streamingLegText;
    progress.legBuffer = turn.streamingLegBuffer;
    progress.wroteFiles = !turn.streamAppliedFilePaths.isEmpty();
    progress.shellCommandCount = turn.shellCommandCount;
    return progress;
}

} // namespace

QCoro::Task<bool> AiAssistantBilling::_ensureSufficientBalanceForCursorTurn(TurnScope scope, QString chatId,
                                                                          QList<MessageModel> contents,
                                                                          QString projectId)
{
    Q_UNUSED(contents);
    Q_UNUSED(projectId);
    if (m_core._streamBillingHalted(scope))
        co_return false;
    const std::shared_ptr<AiActiveTurnSession> session = m_core._ensureTurn(chatId);
    if (!session)
        co_return false;
    // Reserving the turn on the back end (estimate, balance test and the
    // durable intent) is not wired in yet: until it is, the turn runs
    // without a floor and is billed by its reported usage only.
    co_return true;
}

void AiAssistantBilling::_applyTokenBalance(qint64 balance)
{
    if (_tokenBalance == balance)
        return;
    _tokenBalance = balance;
    m_core._notifyUi();
}

void AiAssistantBilling::_enqueueBillableWorkFloorDebit(const TurnScope &scope)
{
    AiActiveTurnSession &turn = m_core._turn(scope);
    const AiTurnBillingProgress progress = billingProgressOfTurn(turn);
    if (!AiTurnProgressiveBillingHelper::sessionShowsBillableWork(progress))
        return;
    const qint64 delta = AiTurnProgressiveBillingHelper::estimateFloorDebitDelta(progress);
    if (delta <= 0)
        return;
    // Marked at once: the next event must not queue the same floor again.
    turn.estimateFloorSettled = true;
    std::shared_ptr<AiActiveTurnSession> held = m_core._boundTurn(scope);
    turn.chainBillingDebit([held, delta, contextTokens = turn.estimateContextTokens]() -> QCoro::Task<void> {
        if (held)
            held->turnBillingAccumulator.record(delta, TurnBillingCategory::output, contextTokens);
        co_return;
    });
}

void AiAssistantBilling::_billCursorVertexUsage(const TurnScope &scope, const AiCursorUsage &usage,
                                                const std::optional<QString> &runId)
{
    AiActiveTurnSession &turn = m_core._turn(scope);
    const auto billedWithoutRun = [&turn] { return turn.billedUsageWithoutRunId; };
    if (!AiCursorUsageBillingHelper::shouldBillRunUsage(turn.billedUsageRunIds, billedWithoutRun, runId))
        return;
    AiCursorUsageBillingHelper::markRunUsageBilled(turn.billedUsageRunIds, runId,
                                                   [&turn](bool billed) { turn.billedUsageWithoutRunId = billed; });
    const qint64 billable = AiCursorUsageBillingHelper::billableTokensForUsage(
        turn.pendingTurnCacheReadTokenPerCent.value_or(0), turn.pendingTurnCacheWriteTokenPerCent.value_or(0),
        turn.pendingTurnInputTokenPerCent.value_or(0), turn.pendingTurnOutputTokenPerCent.value_or(0),
        usage.toVertexUsage());
    // Reconciling this against the floor debited up front is the
    // settlement's work, at the end of the turn.
    turn.turnBillingAccumulator.record(billable, TurnBillingCategory::output, usage.inputTokens + usage.outputTokens);
    turn.usageBilledTokens += billable;
}

} // namespace orvane
