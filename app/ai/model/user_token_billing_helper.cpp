#include "app/ai/model/user_token_billing_helper.h"

#include <limits>


namespace orvane {
namespace {

// ceil(rate × count / 100) in whole numbers, without a real's rounding.
qint64 billingTokensFor(qint64 count, qint64 tokenPerCent)
{
    if (count <= 0 || tokenPerCent <= 0)
        return 0;
    // Counts come from the agent; a product past the range bills the most.
    if (count > std::numeric_limits<qint64>::max() / tokenPerCent)
        return std::numeric_limits<qint64>::max() / 100;
    const qint64 product = count * tokenPerCent;
    return product / 100 + (product % 100 != 0 ? 1 : 0);
}

} // namespace

qint64 UserTokenBillingHelper::billingTokensForVertexUsage(qint64 inputTokens, qint64 outputTokens,
                                                           qint64 inputTokenPerCent, qint64 outputTokenPerCent,
                                                           qint64 cacheReadTokens, qint64 cacheReadTokenPerCent,
                                                           qint64 cacheWriteTokens, qint64 cacheWriteTokenPerCent)
{
    return billingTokensFor(inputTokens, inputTokenPerCent) + billingTokensFor(outputTokens, outputTokenPerCent) +
           billingTokensFor(cacheReadTokens, cacheReadTokenPerCent) +
           billingTokensFor(cacheWriteTokens, cacheWriteTokenPerCent);
}

} // namespace orvane
