#include "app/ai/composer/ai_context_budget_helper.h"

#include "app/ai/activity/ai_cursor_context_estimator.h"

#include <algorithm>
#include <cmath>

namespace orvane {

qint64 AiContextBudgetHelper::baselineOverheadTokens(const QStringList &toolDefinitions, const QString &workingFolder)
{
    return AiCursorContextEstimator::estimateFixedOverheadTokens(toolDefinitions, 0, workingFolder, false);
}

bool AiContextBudgetHelper::baselineExceedsBudget(qint64 budget, const QStringList &toolDefinitions,
                                                  const QString &workingFolder)
{
    if (budget < 1)
        return false;
    return baselineOverheadTokens(toolDefinitions, workingFolder) >= budget;
}

qint64 AiContextBudgetHelper::messageReserveTokens(qint64 budget)
{
    if (budget < 1)
        return 0;
    return std::clamp<qint64>(messageReserve, 0, budget);
}

qint64 AiContextBudgetHelper::orvaneSkillBudgetForTurn(qint64 budget, const QStringList &toolDefinitions,
                                                       bool designHeavy, const QString &workingFolder)
{
    if (budget < 1)
        return 0;
    const qint64 room = std::max<qint64>(
        0, budget - baselineOverheadTokens(toolDefinitions, workingFolder) - messageReserveTokens(budget));
    const auto share = static_cast<qint64>(std::round(double(budget) * 0.2));
    return std::min({room, share, designHeavy ? designHeavySkillCap : ordinarySkillCap});
}

} // namespace orvane
