/*
 * Sums the token parts of a context and trims the flexible ones to a budget, leaving the original
 * untouched.
 */
#include "app/ai/activity/ai_cursor_context_breakdown.h"

#include <algorithm>

namespace orvane {

qint64 AiCursorContextBreakdown::fixedTokens() const
{
    return systemTokens + toolDefinitionTokens + rulesTokens + skillTokens + mcpTokens + subagentTokens;
}

qint64 AiCursorContextBreakdown::totalTokens() const
{
    return fixedTokens() + summaryTokens + conversationTokens + draftTokens;
}

// Room goes to summary, then conversation, then draft. With 60 fixed, budget 100 and parts 10, 50
// and 5, they become 10, 30 and 0. Fixed parts are not cut, so they alone may exceed the budget.
AiCursorContextBreakdown AiCursorContextBreakdown::fittedToBudget(qint64 budget) const
{
    // A budget of zero or less means no limit.
    if (budget <= 0 || totalTokens() <= budget)
        return *this;
    AiCursorContextBreakdown fitted = *this;
    qint64 room = std::max<qint64>(0, budget - fixedTokens());
    fitted.summaryTokens = std::min(summaryTokens, room);
    room -= fitted.summaryTokens;
    fitted.conversationTokens = std::min(conversationTokens, room);
    room -= fitted.conversationTokens;
    fitted.draftTokens = std::min(draftTokens, room);
    return fitted;
}

} // namespace orvane
