/*
 * Adds debits into slots indexed by the category's enum value, so the categories must keep the
 * values 0 to 2 to fit the arrays.
 */
#include "app/ai/model/ai_turn_billing.h"

namespace orvane {

void AiTurnBillingAccumulator::record(qint64 billedTokens, TurnBillingCategory category, qint64 contextTokens)
{
    // A refused debit drops its context tokens too: record(0, input, 500) changes neither sum.
    if (billedTokens <= 0)
        return;
    m_billed[index(category)] += billedTokens;
    m_context[index(category)] += contextTokens;
}

void AiTurnBillingAccumulator::clear()
{
    *this = AiTurnBillingAccumulator();
}

qint64 AiTurnBillingAccumulator::totalBilled() const
{
    return m_billed[0] + m_billed[1] + m_billed[2];
}

qint64 AiTurnBillingAccumulator::totalContextTokens() const
{
    return m_context[0] + m_context[1] + m_context[2];
}

} // namespace orvane
