/*
 * Takes one amount a turn owes to the back end and records the outcome on the turn. A debit first
 * passes the checks that need no request: something to count, no personal key, a signed-in user, a
 * usable rate and a billing turn id. It is then sent with retries, and only an accepted debit is
 * added to the turn, the balance and the settlement. A stop request or a short payment halts
 * billing, sets the composer error and aborts the chat's turn, in that order. The turn session is
 * shared state that can change while the request is under way.
 */
#include "app/ai/activity/ai_turn_billing_settlement_helper.h"
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

namespace orvane {
namespace {

bool debitCountsNothing(const AiTurnDebit &debit)
{
    // Context tokens alone do not make a debit worth sending, but a debit of 0 billable tokens
    // with 40 cache-read tokens still goes out.
    return debit.billableTokens < 1 && debit.inputTokens < 1 && debit.outputTokens < 1 && debit.cacheReadTokens < 1
           && debit.cacheWriteTokens < 1 && debit.imagenCount < 1;
}

QString debitNoteWithRun(const AiTurnDebit &debit)
{
    // A run id of "r1" turns the note "Orvane AI turn" into "Orvane AI turn · r1"; a blank id
    // leaves the note as it is.
    const QString runId = debit.runId.value_or(QString()).trimmed();
    return runId.isEmpty() ? debit.note : debit.note + QStringLiteral(" · ") + runId;
}

} // namespace

QCoro::Task<std::optional<UserTokenBillingResult>> AiAssistantBilling::_applyTurnDebit(TurnScope scope,
                                                                                       AiTurnDebit debit)
{
    if (debitCountsNothing(debit))
        co_return std::nullopt;
    TurnSession &turn = m_core._turn(scope);
    const std::optional<UserModel> user = m_environment.signedInUser();
    // The user's own key pays the agent: nothing is charged, and a key set
    // while a billed turn runs stops its charges at once.
    if (turn.record().usesPersonalAgentKey
        || (user && !user->personalCursorApiKey.value_or(QString()).trimmed().isEmpty()))
        co_return UserTokenBillingResult::nothingToCharge();
    if (!user || m_environment.signedInUserId().isEmpty())
        co_return std::nullopt;

    // The debit's own rate comes first, then the turn's. Rates are bound anew only when neither is
    // set: a rate that is present but 0 skips that and fails the check below. The rate is only a
    // guard here and is not sent with the debit.
    std::optional<qint64> rate = debit.tokenPerCent ? debit.tokenPerCent : turn.record().pendingTurnTokenPerCent;
    if (!rate && _rebindTurnBillingRates(turn, _turnBillingModel(turn.record())))
        rate = turn.record().pendingTurnTokenPerCent;
    if (rate.value_or(0) < 1) {
        m_core._setStreamBillingHalted(scope, true);
        co_return UserTokenBillingResult::failure(QStringLiteral("Billing rates are not configured for this model."));
    }

    const QString turnId = turn.record().billingTurnId.value_or(QString()).trimmed();
    if (turnId.isEmpty()) {
        // Without a billing turn id, a finalised turn or a sealed reply means that the debit came
        // late and owes nothing. In other cases the turn was never opened for billing, so it is
        // halted.
        const std::optional<QString> chatId = debit.chatId ? debit.chatId : m_core._resolvedBoundChatId(scope);
        if (turn.record().turnBillingFinalized || m_core._isAssistantReplySealed(chatId))
            co_return UserTokenBillingResult::nothingToCharge();
        m_core._setStreamBillingHalted(scope, true);
        const QString notReady = QStringLiteral("AI billing session is not ready. Retry your message.");
        co_return UserTokenBillingResult::failure(notReady);
    }

    const std::optional<QString> runToken = turn.record().runToken;
    const QString note = debitNoteWithRun(debit);
    // Everything is captured by value because the operation can run several times, and after this
    // controller is gone.
    AiTurnBillingSettlementHelper::DebitOperation attempt = [turnId, debit, note, runToken] {
        return UserTokenBillingHelper::debitForAiTurn(turnId, debit.billableTokens, debit.cacheReadTokens,
                                                      debit.cacheWriteTokens, debit.contextTokens, debit.imagenCount,
                                                      debit.inputTokens, debit.outputTokens, note, debit.runId,
                                                      runToken);
    };
    // The request ends on its own, also after the chat's window closed: the
    // debit landed then, but nothing of the controller is there to record it.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<UserTokenBillingResult> charging = AiTurnBillingSettlementHelper::debitWithRetry(std::move(attempt));
    const UserTokenBillingResult result = co_await std::move(charging);
    // Checked before any member is used: after the wait, this object may no longer exist.
    if (!*alive)
        co_return std::nullopt;
    // A failed debit adds nothing to the turn's totals and leaves the balance as it was.
    if (!result.ok)
        co_return result;

    // Looked up again rather than reusing the reference from before the wait, during which the
    // sessions may have changed.
    TurnSession &after = m_core._turn(scope);
    after.accumulateDebit(debit.billableTokens, debit.category, debit.contextTokens);
    if (result.balanceAfter)
        _applyTokenBalance(*result.balanceAfter);
    m_settlement._syncBillingIntentAfterDebit(scope);
    // The debit is already recorded at this point, since it was accepted even if it was short. The
    // error must be set before the abort, which reads its sentence from the turn. The result
    // returned below still says ok.
    if (result.stopRun || result.shortPaid) {
        m_core._setStreamBillingHalted(scope, true);
        m_core._setComposerError(scope, QStringLiteral("Insufficient tokens. Add tokens to your account to continue."));
        _abortTurnAfterBillingHalt(scope, debit.chatId);
    }
    co_return result;
}

void AiAssistantBilling::_abortTurnAfterBillingHalt(const TurnScope &scope, const std::optional<QString> &chatId)
{
    // The debit's chat is preferred because the user may have selected another chat since. With no
    // chat at all, or no controller, nothing is aborted.
    const QString chat = chatId ? *chatId : m_chat.selectedChatId().value_or(QString());
    if (chat.isEmpty() || !m_controller)
        return;
    const TurnSession &turn = m_core._turn(scope);
    // Whether streamed text is kept as a sealed reply depends on the provider run having started
    // and on the text so far, so both are read before the abort.
    const bool seal = AiCursorTurnFailureHelper::shouldSealInFlightStream(AiAssistantTurnStop::startedProviderRun(turn),
                                                                          turn.record().currentStreamText);
    m_controller->turnStop()._abortChatTurnAfterFailure(chat, turn.record().composerError.value_or(QString()), true,
                                                        seal);
}

} // namespace orvane
