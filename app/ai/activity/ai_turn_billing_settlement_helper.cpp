/*
 * Runs the debit until a result ends the loop and returns that last result, success or failure.
 * The wait comes after the exit test, so no delay follows a success, a final failure or the last
 * attempt.
 */
#include "app/ai/activity/ai_turn_billing_settlement_helper.h"

#include "app/core/clock.h"

namespace orvane {
namespace {

// Matches fragments of the lowercased message, so "Please Sign In again" is final. A missing
// message is not. The fragments have to follow the wording of the messages.
bool settlementFailureIsFinal(const UserTokenBillingResult &result)
{
    const QString message = result.message.value_or(QString()).toLower();
    return message.contains(QLatin1String("insufficient tokens")) || message.contains(QLatin1String("sign in")) ||
           message.contains(QLatin1String("not configured"));
}

} // namespace

// The operation is taken by value so the coroutine owns it across its suspensions and can call it
// again.
QCoro::Task<UserTokenBillingResult> AiTurnBillingSettlementHelper::debitWithRetry(DebitOperation debit)
{
    UserTokenBillingResult result;
    for (int attempt = 1; attempt <= maxDebitAttempts; ++attempt) {
        QCoro::Task<UserTokenBillingResult> call = debit();
        result = co_await std::move(call);
        // A debit that reached the back end may have been charged: sending it
        // again could charge twice.
        if (result.ok || !result.retryable || settlementFailureIsFinal(result) || attempt == maxDebitAttempts)
            break;
        const qint64 waitMs = attempt == 1 ? 250 : 500;
        co_await Clock::delay(waitMs);
    }
    co_return result;
}

} // namespace orvane
