/*
 * Works out how much of a turn's up-front floor is still owed and whether the turn has done
 * billable work; neither function changes the progress record it reads.
 */
#include "app/ai/activity/ai_turn_progressive_billing_helper.h"

namespace orvane {

qint64 AiTurnProgressiveBillingHelper::estimateFloorDebitDelta(const AiTurnBillingProgress &turn)
{
    if (turn.floorDebited || turn.estimateBillableFloor <= 0)
        return 0;
    if (turn.debitedTokens >= turn.estimateBillableFloor)
        return 0;
    // With a floor of 500 and 200 already debited, 300 remains.
    return turn.estimateBillableFloor - turn.debitedTokens;
}

bool AiTurnProgressiveBillingHelper::sessionShowsBillableWork(const AiTurnBillingProgress &turn)
{
    return turn.streamedTokenCount > 499 || turn.debitedTokens > 0 || turn.sawToolCall || turn.mergedRunUsage ||
           !turn.replyText.trimmed().isEmpty() || !turn.legBuffer.trimmed().isEmpty() || turn.wroteFiles ||
           turn.shellCommandCount > 0;
}

} // namespace orvane
