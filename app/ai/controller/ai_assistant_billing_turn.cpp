/*
 * Charges an AI turn to the user's token balance in stages. Before the turn runs, a minimum price
 * (the floor) is estimated from the prompt, checked against the balance and reserved with the back
 * end, unless the user's own key pays. While the turn runs, debits for the floor and for reported
 * usage are queued on the turn's billing chain, so that they run one after another. At the end the
 * chain is awaited, billing is reconciled and the turn is settled. A halt flag per turn links the
 * stages: a refused start or a failed debit sets it, and the debits test it before they charge.
 */
#include "app/ai/activity/ai_cursor_usage_billing_helper.h"
#include "app/ai/activity/ai_turn_progressive_billing_helper.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/core/errors.h"

namespace orvane {

QCoro::Task<bool> AiAssistantBilling::_ensureSufficientBalanceForCursorTurn(TurnScope scope, QString chatId,
                                                                          QList<AiChatContent> contents,
                                                                          QString projectId)
{
    // Once _refuseTurn or _haltTurnAfterFailedDebit has set the flag, a call ends here, before
    // anything is estimated or reserved.
    if (m_core._streamBillingHalted(scope))
        co_return false;
    const std::shared_ptr<TurnSession> session = m_core._ensureTurn(chatId);
    if (!session)
        co_return false;
    TurnSession &turn = m_core._turn(scope);
    // A floor above zero means an earlier call already priced this turn, so a repeated call passes
    // without reserving a second time.
    if (turn.record().estimateBillableFloor > 0)
        co_return true;

    const std::optional<UserModel> user = m_environment.signedInUser();
    // A key made only of spaces counts as no key, and the account pays.
    if (user && !user->personalCursorApiKey.value_or(QString()).trimmed().isEmpty()) {
        // The user's own key pays for the run: nothing is reserved or debited.
        turn.payWithPersonalKey();
        // This path returns before any rates are bound or a floor is held, so it has to clear the
        // unfinished-outgoing store itself; the account path does that after its await.
        m_settlement._clearTurnCredentialSecrets(scope);
        AiUnfinishedOutgoingStore::instance().clear();
        co_return true;
    }
    turn.payWithAccount();

    const AiModelOption model = _turnBillingModel(turn.record());
    _bindTurnBillingRates(turn, model);
    // Without usable rates the price below would be worked out from the zero fallbacks, so the
    // turn is refused here instead.
    if (!_rebindTurnBillingRates(turn, model)) {
        _refuseTurn(scope, QStringLiteral("Billing rates are not configured for this model. Stopping."));
        co_return false;
    }

    QString contentsText;
    for (const AiChatContent &content : std::as_const(contents)) {
        contentsText += content.text();
        contentsText += QLatin1Char('\n');
    }
    // The estimate covers the text of all contents joined by line breaks. The output size is not
    // known yet, so an assumed one is derived from the context size and priced with it.
    const qint64 contextTokens = ConversationContextHelper::instance().estimateTokens(contentsText);
    const qint64 assumedOutput = _assumedOutputTokens(contextTokens);
    const qint64 billing = UserTokenBillingHelper::billingTokensForVertexUsage(
        contextTokens, assumedOutput, turn.record().pendingTurnInputTokenPerCent.value_or(0),
        turn.record().pendingTurnOutputTokenPerCent.value_or(0), 0,
        turn.record().pendingTurnCacheReadTokenPerCent.value_or(0));
    // The floor is at least 1 even if the discount brings the price down to 0, so an account with
    // a balance of 0 is still refused below.
    const qint64 floor = std::max<qint64>(1, UserTokenBillingHelper::applyModelDiscount(billing, _modelDiscountPercent()));

    // This is a check against the locally known balance, and a balance equal to the floor passes:
    // with a floor of 500, 500 goes on and 499 is refused. The session start below can still
    // refuse the turn.
    const qint64 balance = _tokenBalanceForChecks();
    if (balance < floor) {
        _refuseTurn(scope, QStringLiteral("Insufficient tokens to start this AI request. Need ") +
                               ConversationContextHelper::_formatGroupedNumber(floor) + QStringLiteral(" tokens (~") +
                               ConversationContextHelper::_formatGroupedNumber(contextTokens + assumedOutput) +
                               QStringLiteral(" at ") + _billingCostBadge() + QStringLiteral("), but you have ") +
                               ConversationContextHelper::_formatGroupedNumber(balance) + QStringLiteral("."));
        co_return false;
    }

    turn.holdEstimateFloor(floor, contextTokens + assumedOutput);
    // The status callback keeps a shared pointer to the session, so the session stays alive for as
    // long as the callback can be called.
    std::shared_ptr<TurnSession> held = m_core._boundTurn(scope);
    AiAssistantCore &core = m_core;
    // Named before the await: temporaries inside an awaited call are not
    // safe with every compiler this builds on.
    std::function<bool()> isCancelled = [&core, chatId] { return core._isUserAbortedTurn(chatId); };
    std::function<void(const QString &)> onStatus = [&core, held](const QString &status) {
        if (held)
            held->setOutgoingPrepLine(status);
        core._notifyUi();
    };
    QCoro::Task<UserTokenBillingResult> begin = UserTokenBillingHelper::beginAiTurnSession(
        chatId, floor, _billsFastListPrices(), std::move(isCancelled), turn.record().pendingTurnUserMessageId,
        _billingExecutionModel().id, turn.record().pendingTurnModelTier, std::move(onStatus), projectId);
    const UserTokenBillingResult result = co_await std::move(begin);

    // The turn is looked up again because the reference taken before the await may no longer be
    // the right one to use.
    TurnSession &after = m_core._turn(scope);
    // The preparation line was set by the status callback and is removed on success and failure
    // alike, before the result is examined.
    after.setOutgoingPrepLine(std::nullopt);
    AiUnfinishedOutgoingStore::instance().clear();
    if (!result.ok) {
        // A missing or blank message gets the general sentence. The dereference in the other
        // branch is reached only when the message holds text.
        _refuseTurn(scope, result.message.value_or(QString()).trimmed().isEmpty()
                               ? QStringLiteral("Could not start this AI request. Check your token balance.")
                               : result.message->trimmed());
        co_return false;
    }
    // The turn id, run token and reserved amount are recorded before the billing intent is opened
    // for the same turn. A reserved amount of 1 or more later makes
    // _maybeDebitEstimateFloorOnFirstWork skip its own debit.
    after.openBillingTurn(result.turnId, result.runToken, result.reservedBillable);
    if (result.balanceAfter)
        _applyTokenBalance(*result.balanceAfter);
    m_settlement._openBillingIntentForActiveTurn(scope, chatId, floor, contextTokens + assumedOutput, projectId);
    co_return true;
}

// Stops a turn that has not started: it sets the halt flag and shows the message, but aborts
// nothing. For a turn already at work, _haltTurnAfterFailedDebit does the same and aborts as well.
void AiAssistantBilling::_refuseTurn(const TurnScope &scope, const QString &message)
{
    m_core._setStreamBillingHalted(scope, true);
    m_core._setComposerError(scope, message);
}

void AiAssistantBilling::_applyTokenBalance(qint64 balance)
{
    // The account holds the balance the user sees; its own test for an
    // unchanged balance keeps a repeated report from writing again.
    m_environment.applyTokenBalance(balance);
    // The environment is told of every report, but the interface is notified only when the number
    // differs from the last one kept here.
    if (_tokenBalance == balance)
        return;
    _tokenBalance = balance;
    m_core._notifyUi();
}

void AiAssistantBilling::_enqueueBillableWorkFloorDebit(const TurnScope &scope)
{
    TurnSession &turn = m_core._turn(scope);
    // A scope without a chat id falls back on the id in the turn's record, since the queued work
    // needs an id to find the turn again.
    const QString chatId = scope.chatId.isEmpty() ? turn.record().chatId : scope.chatId;
    // Every stream event asks; once the floor is settled or the turn halted
    // there is nothing to queue (the queued check looks again when it runs).
    if (chatId.isEmpty() || turn.record().estimateFloorSettled || m_core._streamBillingHalted(scope))
        return;
    // The alive flag is captured as a value of its own, so it can be read even after this object
    // is gone; the members may be used only once it has been checked.
    m_core._ensureTurn(chatId)->chainBillingDebit([this, alive = m_core.aliveFlag(), chatId]() -> QCoro::Task<void> {
        // A debit waits for the ones before it: the controller may be gone by then.
        if (!*alive)
            co_return;
        // The debit works with the scope that _runWithTurn hands it, not with the caller's, which
        // is only a reference and may have ended by the time the queue gets here.
        std::function<QCoro::Task<void>(TurnScope)> debit = [this](TurnScope bound) {
            return _maybeDebitEstimateFloorOnFirstWork(bound);
        };
        try {
            QCoro::Task<void> run = m_core._runWithTurn<void>(chatId, std::move(debit));
            // A failure is caught and logged inside the queued task, so the exception does not
            // travel on into the billing chain.
            co_await std::move(run);
        } catch (...) {
            AiAssistantCore::logFailure(QStringLiteral("_enqueueBillableWorkFloorDebit"),
                                        errorText(std::current_exception()));
        }
    });
}

void AiAssistantBilling::_enqueueCursorRunBilling(const TurnScope &scope, const std::optional<QString> &runId,
                                                  const AiCursorUsage &usage)
{
    TurnSession &turn = m_core._turn(scope);
    const QString chatId = scope.chatId.isEmpty() ? turn.record().chatId : scope.chatId;
    // The run id and the usage are copied into the task, because the caller's references need not
    // outlive the wait in the queue.
    turn.chainBillingDebit([this, alive = m_core.aliveFlag(), chatId, runId, usage]() -> QCoro::Task<void> {
        // A debit waits for the ones before it: the controller may be gone by then.
        if (!*alive)
            co_return;
        std::function<QCoro::Task<void>(TurnScope)> bill = [this, runId, usage](TurnScope bound) {
            return _billCursorVertexUsage(bound, usage, runId);
        };
        try {
            QCoro::Task<void> run = m_core._runWithTurn<void>(chatId, std::move(bill));
            co_await std::move(run);
        } catch (...) {
            AiAssistantCore::logFailure(QStringLiteral("_enqueueCursorRunBilling"),
                                        errorText(std::current_exception()));
        }
    });
}

QCoro::Task<void> AiAssistantBilling::_maybeFlushStreamBilling(TurnScope scope)
{
    // One usage report of a chat at a time: the queued debits go first.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    // This takes the chain as it stands now: debits queued before this point are awaited, later
    // ones are not.
    QFuture<void> chain = m_core._turn(scope).record().billingChain;
    co_await chain;
    if (!*alive)
        co_return;
    QCoro::Task<void> delta = _flushStreamUsageDelta(scope);
    co_await std::move(delta);
}

QCoro::Task<void> AiAssistantBilling::_flushStreamUsageDelta(TurnScope scope)
{
    // The snapshot is taken before the first await, so the reconcile works from the turn's state
    // at the moment of the flush.
    const AiTurnBillingWorkSnapshot snapshot = m_settlement._captureTurnBillingWorkSnapshot(m_core._turn(scope));
    // A halted turn skips the reconcile but still goes through the final settlement below.
    if (!m_core._streamBillingHalted(scope)) {
        const std::shared_ptr<const bool> alive = m_core.aliveFlag();
        QCoro::Task<void> reconcile = m_settlement._applyBillingReconcile(scope.chatId, snapshot);
        co_await std::move(reconcile);
        if (!*alive)
            co_return;
    }
    QCoro::Task<void> finalize = m_settlement._finalizeTurnBillingSettlement(scope);
    co_await std::move(finalize);
}

void AiAssistantBilling::_clearPendingTurnBilling(TurnSession &turn)
{
    turn.clearPendingBilling();
}

// Charges the estimated floor once, at the first sign of billable work. The floor counts as
// settled when it is reserved, when nothing is left to debit or when the debit succeeds; in the
// other cases it stays open and a later request tries again.
QCoro::Task<void> AiAssistantBilling::_maybeDebitEstimateFloorOnFirstWork(TurnScope scope)
{
    TurnSession &turn = m_core._turn(scope);
    if (m_core._streamBillingHalted(scope) || turn.record().estimateFloorSettled)
        co_return;
    // The back end holds the floor already: only usage is charged.
    if (turn.record().reservedTokens >= 1) {
        turn.settleEstimateFloor();
        co_return;
    }
    const AiTurnBillingProgress progress = AiTurnBillingSettlement::_billingProgressOfTurn(turn);
    // Nothing billable has happened yet, so the floor stays unsettled and the next stream event
    // may ask again.
    if (!AiTurnProgressiveBillingHelper::sessionShowsBillableWork(progress))
        co_return;
    const qint64 delta = AiTurnProgressiveBillingHelper::estimateFloorDebitDelta(progress);
    if (delta > 0) {
        AiTurnDebit debit;
        debit.billableTokens = delta;
        debit.category = TurnBillingCategory::input;
        debit.chatId = scope.chatId;
        // The estimated context size goes with the debit; if it is below 1, the debited amount
        // stands in for it.
        debit.contextTokens = turn.record().estimateContextTokens < 1 ? delta : turn.record().estimateContextTokens;
        debit.note = QStringLiteral("Orvane AI turn — estimate hold");
        QCoro::Task<std::optional<UserTokenBillingResult>> charging = _applyTurnDebit(scope, debit);
        const std::optional<UserTokenBillingResult> result = co_await std::move(charging);
        // No result means the floor is neither settled nor the turn halted, unlike a result that
        // reports a failure.
        if (!result)
            co_return;
        if (!result->ok) {
            _haltTurnAfterFailedDebit(scope, scope.chatId, *result);
            co_return;
        }
    }
    m_core._turn(scope).settleEstimateFloor();
}

// Charges the usage reported for one run. Runs already marked as billed are skipped, and a run is
// marked only once its usage is covered or its debit has succeeded.
QCoro::Task<void> AiAssistantBilling::_billCursorVertexUsage(TurnScope scope, AiCursorUsage usage,
                                                             std::optional<QString> runId,
                                                             TurnBillingCategory category, QString note)
{
    if (m_core._streamBillingHalted(scope))
        co_return;
    TurnSession &turn = m_core._turn(scope);
    const auto billedWithoutRun = [&turn] { return turn.record().billedUsageWithoutRunId; };
    if (!AiCursorUsageBillingHelper::shouldBillRunUsage(turn.record().billedUsageRunIds, billedWithoutRun, runId))
        co_return;
    const AiVertexUsage vertex = usage.toVertexUsage();
    // One positive count is enough to go on; a report with none has nothing to charge and leaves
    // the run unmarked.
    if (usage.inputTokens <= 0 && usage.outputTokens <= 0 && usage.cacheReadTokens <= 0
        && usage.cacheWriteTokens <= 0)
        co_return;
    // Both the input and the output rate must be at least 1, otherwise the usage is left unbilled
    // and the run unmarked.
    if (turn.record().pendingTurnInputTokenPerCent.value_or(0) < 1
        || turn.record().pendingTurnOutputTokenPerCent.value_or(0) < 1)
        co_return;
    const qint64 billable =
        UserTokenBillingHelper::applyModelDiscount(AiCursorUsageBillingHelper::billableTokensForUsage(
                                                       turn.record().pendingTurnCacheReadTokenPerCent.value_or(0),
                                                       turn.record().pendingTurnCacheWriteTokenPerCent.value_or(0),
                                                       turn.record().pendingTurnInputTokenPerCent.value_or(0),
                                                       turn.record().pendingTurnOutputTokenPerCent.value_or(0), vertex),
                                                   _modelDiscountPercent());
    if (billable == 0)
        co_return;
    const qint64 billedUsage = turn.addBilledUsage(billable);
    // The turn is looked up at the time of the call, because this also runs after the await
    // further down.
    const auto markBilled = [this, &scope, &runId] { m_core._turn(scope).markRunUsageBilled(runId); };
    // What was debited already (the floor, for one) covers this usage.
    if (billedUsage <= turn.record().turnBillingAccumulator.totalBilled()) {
        markBilled();
        co_return;
    }
    AiTurnDebit debit;
    debit.billableTokens = billable;
    debit.category = category;
    debit.note = note;
    debit.chatId = scope.chatId;
    // The context size is the sum of all four counts: 1,200 input, 300 output, 5,000 cache read
    // and 0 cache write give 6,500.
    debit.contextTokens = usage.inputTokens + usage.outputTokens + usage.cacheReadTokens + usage.cacheWriteTokens;
    debit.inputTokens = usage.inputTokens;
    debit.outputTokens = usage.outputTokens;
    debit.cacheReadTokens = usage.cacheReadTokens;
    debit.cacheWriteTokens = usage.cacheWriteTokens;
    debit.runId = runId;
    QCoro::Task<std::optional<UserTokenBillingResult>> charging = _applyTurnDebit(scope, debit);
    const std::optional<UserTokenBillingResult> result = co_await std::move(charging);
    if (!result)
        co_return;
    if (result->ok)
        markBilled();
    else
        _haltTurnAfterFailedDebit(scope, scope.chatId, *result);
}

// Ends a running turn whose debit was rejected. The halt flag is set first, so that debits still
// waiting in the queue find it and return without charging; the message and the abort follow.
void AiAssistantBilling::_haltTurnAfterFailedDebit(const TurnScope &scope, const std::optional<QString> &chatId,
                                                   const UserTokenBillingResult &result)
{
    m_core._setStreamBillingHalted(scope, true);
    const QString message = result.message.value_or(QString()).trimmed();
    m_core._setComposerError(scope, message.isEmpty()
                                        ? QStringLiteral("Could not charge tokens for this AI request. Stopping.")
                                        : message);
    _abortTurnAfterBillingHalt(scope, chatId);
}

} // namespace orvane
