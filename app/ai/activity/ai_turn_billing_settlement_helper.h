#pragma once

#include "app/ai/model/user_token_billing_result.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// Retries a failed token debit a little before giving up.
class AiTurnBillingSettlementHelper {
public:
    using DebitOperation = std::function<QCoro::Task<UserTokenBillingResult>()>;

    static constexpr int maxDebitAttempts = 3;

    // Up to three attempts, 250 ms and then 500 ms apart, for a failure that
    // never reached the back end (`retryable`); any other failure, and one
    // that no retry can mend (no tokens left, signed out, not configured),
    // ends at once, and an exception of the debit passes through at once.
    static QCoro::Task<UserTokenBillingResult> debitWithRetry(DebitOperation debit);
};

} // namespace orvane
