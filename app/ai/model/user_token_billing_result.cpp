/*
 * Builds two ready-made results from the defaults, each setting one field, so a failure keeps `ok`
 * and `retryable` false.
 */
#include "app/ai/model/user_token_billing_result.h"

namespace orvane {

UserTokenBillingResult UserTokenBillingResult::nothingToCharge()
{
    UserTokenBillingResult result;
    result.ok = true;
    return result;
}

UserTokenBillingResult UserTokenBillingResult::failure(const QString &message)
{
    UserTokenBillingResult result;
    result.message = message;
    return result;
}

} // namespace orvane
