#pragma once

#include <QtGlobal>

namespace orvane {

// The token figures a draft's balance check is made of.
class AiOutgoingContextEstimate {
public:
    // What the chat sends with the draft: the tokens it sends already and
    // the draft's own, a negative count of either read as none.
    static qint64 tokens(qint64 sentTokens, qint64 draftTokens);
    // The reply assumed for that input: ceil(input × (1 + ratio / 100)) −
    // input, none for an input below one or past what 64 bits hold.
    static qint64 assumedOutputTokens(qint64 inputTokens, int assumedOutputRatioPercent);
};

} // namespace orvane
