/*
 * Adds up a draft's input tokens and estimates the reply's extra tokens in plain arithmetic,
 * keeping no state.
 */
#include "app/ai/controller/ai_outgoing_context_estimate.h"

#include <algorithm>
#include <cmath>

namespace orvane {

qint64 AiOutgoingContextEstimate::tokens(qint64 sentTokens, qint64 draftTokens)
{
    return std::max<qint64>(0, sentTokens) + std::max<qint64>(0, draftTokens);
}

qint64 AiOutgoingContextEstimate::assumedOutputTokens(qint64 inputTokens, int assumedOutputRatioPercent)
{
    if (inputTokens < 1)
        return 0;
    const double ratio = double(assumedOutputRatioPercent);
    // Rounded up before the input is taken off: 10 tokens at 25 percent give 12.5, then 13, so 3.
    const double total = std::ceil(double(inputTokens) * (1.0 + ratio / 100.0));
    if (!std::isfinite(total) || total >= 9.2e18)
        return 0;
    return std::max<qint64>(0, qint64(total) - inputTokens);
}

} // namespace orvane
