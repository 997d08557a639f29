#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_turn_plan.h"

#include <QStringList>

#include <optional>

namespace orvane {

// Builds a turn's fallback plan from the user's message alone, without a
// model, and folds the reference lookup's findings into it.
class AiTurnPlanner {
public:
    static AiTurnPlanner &instance();

    AiTurnPlan fallbackPlanFromUserMessage(AiAgentMode effectiveMode, const QString &message) const;
    QStringList todosFromUserMessage(const QString &message, AiTurnIntent intent) const;
    AiTurnPlan applyReferenceLookup(const AiTurnPlan &plan, const QStringList &acceptanceHints,
                                    const QStringList &preferredTodos, bool needsClarification) const;
    QStringList skillIdsFromPlan(const std::optional<AiTurnPlan> &plan, const QStringList &allowedSkillIds) const;

    static AiTurnIntent _guessIntent(const QString &message, AiAgentMode mode);
    static bool _looksLikeQuestion(const QString &text);
    static QString _goalFromMessage(const QString &message);
    static QString _truncate(const QString &text, int maxLength);

private:
    AiTurnPlanner() = default;
};

} // namespace orvane
