#pragma once

#include <QString>

namespace orvane {

// What the floor rules read of a running turn's session.
struct AiTurnBillingProgress {
    qint64 estimateBillableFloor = 0;
    bool floorDebited = false;
    // The sum of the turn's billing accumulator.
    qint64 debitedTokens = 0;
    // The total of the agent's token-delta events.
    qint64 streamedTokenCount = 0;
    bool sawToolCall = false;
    // A run's usage was counted (with or without a run id).
    bool mergedRunUsage = false;
    QString replyText;
    QString legBuffer;
    bool wroteFiles = false;
    qint64 shellCommandCount = 0;
};

// The up-front floor of a turn: debited once, as soon as the turn shows
// billable work.
class AiTurnProgressiveBillingHelper {
public:
    static qint64 estimateFloorDebitDelta(const AiTurnBillingProgress &turn);
    static bool sessionShowsBillableWork(const AiTurnBillingProgress &turn);
};

} // namespace orvane
