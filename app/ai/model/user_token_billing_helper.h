#pragma once

#include <QtGlobal>

namespace orvane {

// The arithmetic that turns model usage into billing tokens. A rate is the
// number of billing tokens charged per 100 model tokens of one kind; 0 means
// no rate is configured.
class UserTokenBillingHelper {
public:
    static qint64 billingTokensForVertexUsage(qint64 inputTokens, qint64 outputTokens, qint64 inputTokenPerCent,
                                              qint64 outputTokenPerCent, qint64 cacheReadTokens = 0,
                                              qint64 cacheReadTokenPerCent = 0, qint64 cacheWriteTokens = 0,
                                              qint64 cacheWriteTokenPerCent = 0);
};

} // namespace orvane
