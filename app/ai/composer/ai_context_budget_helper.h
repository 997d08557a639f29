#pragma once

#include <QStringList>

namespace orvane {

// Sizes a turn's context against the user's context token budget: the fixed
// overhead, the room kept for the message, and what built-in skills may use.
class AiContextBudgetHelper {
public:
    static constexpr qint64 messageReserve = 18000;
    static constexpr qint64 designHeavySkillCap = 16000;
    static constexpr qint64 ordinarySkillCap = 12000;

    static qint64 baselineOverheadTokens(const QStringList &toolDefinitions, const QString &workingFolder);
    static bool baselineExceedsBudget(qint64 budget, const QStringList &toolDefinitions, const QString &workingFolder);
    static qint64 messageReserveTokens(qint64 budget);
    static qint64 orvaneSkillBudgetForTurn(qint64 budget, const QStringList &toolDefinitions, bool designHeavy,
                                           const QString &workingFolder);
};

} // namespace orvane
