#include "app/ai/model/ai_turn_plan.h"

namespace orvane {

AiTurnPlan AiTurnPlan::empty()
{
    AiTurnPlan plan;
    plan.reason = QStringLiteral("empty user message");
    return plan;
}

AiTurnPlan AiTurnPlan::copyWith(const Changes &changes) const
{
    AiTurnPlan copy = *this;
    if (changes.todo)
        copy.todo = *changes.todo;
    if (changes.acceptance)
        copy.acceptance = *changes.acceptance;
    if (changes.intent)
        copy.intent = *changes.intent;
    if (changes.designBriefRequired)
        copy.designBriefRequired = *changes.designBriefRequired;
    if (changes.reason)
        copy.reason = *changes.reason;
    if (changes.goal)
        copy.goal = *changes.goal;
    return copy;
}

} // namespace orvane
