#include "app/ai/activity/ai_cursor_usage_billing_helper.h"
#include "app/ai/activity/ai_turn_progressive_billing_helper.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/markup/conversation_context_helper.h"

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
                                                                          QList<AiChatContent> contents,
                                                                          QString projectId)
{
    if (m_core._streamBillingHalted(scope))
        co_return false;
    const std::shared_ptr<AiActiveTurnSession> session = m_core._ensureTurn(chatId);
    if (!session)
        co_return false;
    AiActiveTurnSession &turn = m_core._turn(scope);
    if (turn.estimateBillableFloor > 0)
        co_return true;

    const std::optional<UserModel> user = m_environment.signedInUser();
    if (user && !user->personalCursorApiKey.value_or(QString()).trimmed().isEmpty()) {
        // The user's own key pays for the run: nothing is reserved or debited.
        turn.usesPersonalAgentKey = true;
        turn.estimateBillableFloor = 0;
        turn.estimateFloorSettled = true;
        m_settlement._clearTurnCredentialSecrets(scope);
        AiUnfinishedOutgoingStore::instance().clear();
        co_return true;
    }
    turn.usesPersonalAgentKey = false;

    const AiModelOption model = _turnBillingModel(turn);
    _bindTurnBillingRates(turn, model);
    if (!_rebindTurnBillingRates(turn, model)) {
        _refuseTurn(scope, QStringLiteral("Billing rates are not configured for this model. Stopping."));
        co_return false;
    }

    QString contentsText;
    for (const AiChatContent &content : std::as_const(contents)) {
        contentsText += content.text();
        contentsText += QLatin1Char('\n');
    }
    const qint64 contextTokens = ConversationContextHelper::instance().estimateTokens(contentsText);
    const qint64 assumedOutput = _assumedOutputTokens(contextTokens);
    const qint64 billing = UserTokenBillingHelper::billingTokensForVertexUsage(
        contextTokens, assumedOutput, turn.pendingTurnInputTokenPerCent.value_or(0),
        turn.pendingTurnOutputTokenPerCent.value_or(0), 0, turn.pendingTurnCacheReadTokenPerCent.value_or(0));
    const qint64 floor = std::max<qint64>(1, UserTokenBillingHelper::applyModelDiscount(billing, _modelDiscountPercent()));

    const qint64 balance = _tokenBalanceForChecks();
    if (balance < floor) {
        _refuseTurn(scope, QStringLiteral("Insufficient tokens to start this AI request. Need ") +
                               ConversationContextHelper::_formatGroupedNumber(floor) + QStringLiteral(" tokens (~") +
                               ConversationContextHelper::_formatGroupedNumber(contextTokens + assumedOutput) +
                               QStringLiteral(" at ") + _billingCostBadge() + QStringLiteral("), but you have ") +
                               ConversationContextHelper::_formatGroupedNumber(balance) + QStringLiteral("."));
        co_return false;
    }

    turn.estimateBillableFloor = floor;
    turn.estimateContextTokens = contextTokens + assumedOutput;
    std::shared_ptr<AiActiveTurnSession> held = m_core._boundTurn(scope);
    AiAssistantCore &core = m_core;
    // Named before the await: temporaries inside an awaited call are not
    // safe with every compiler this builds on.
    std::function<bool()> isCancelled = [&core, chatId] { return core._isUserAbortedTurn(chatId); };
    std::function<void(const QString &)> onStatus = [&core, held](const QString &status) {
        if (held)
            held->outgoingPrepLine = status;
        core._notifyUi();
    };
    QCoro::Task<UserTokenBillingResult> begin = UserTokenBillingHelper::beginAiTurnSession(
        chatId, floor, _billsFastListPrices(), std::move(isCancelled), turn.pendingTurnUserMessageId,
        _billingExecutionModel().id, turn.pendingTurnModelTier, std::move(onStatus), projectId);
    const UserTokenBillingResult result = co_await std::move(begin);

    AiActiveTurnSession &after = m_core._turn(scope);
    after.outgoingPrepLine.reset();
    AiUnfinishedOutgoingStore::instance().clear();
    if (!result.ok) {
        _refuseTurn(scope, result.message.value_or(QString()).trimmed().isEmpty()
                               ? QStringLiteral("Could not start this AI request. Check your token balance.")
                               : result.message->trimmed());
        co_return false;
    }
    after.billingTurnId = result.turnId;
    after.runToken = result.runToken;
    after.reservedTokens = result.reservedBillable;
    // A hold of 0 means nothing of the floor was reserved: the floor is
    // still debited on the first billable work.
    if (after.reservedTokens > 0)
        after.estimateFloorSettled = true;
    if (result.balanceAfter)
        _applyTokenBalance(*result.balanceAfter);
    m_settlement._openBillingIntentForActiveTurn(scope, chatId, floor, contextTokens + assumedOutput, projectId);
    co_return true;
}

void AiAssistantBilling::_refuseTurn(const TurnScope &scope, const QString &message)
{
    m_core._setStreamBillingHalted(scope, true);
    m_core._setComposerError(scope, message);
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
