#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

enum class AiTurnIntent { newFeature, edit, scaffold, bugfix, commentOnly, uiPolish, question, unknown };

enum class AiTurnPlanSource { deterministicFallback };

// A skill a plan asks the agent to use.
struct AiTurnPlanSkill {
    QString id;

    friend bool operator==(const AiTurnPlanSkill &, const AiTurnPlanSkill &) = default;
};

// The plan of one agent turn.
struct AiTurnPlan {
    QString goal;
    AiTurnIntent intent = AiTurnIntent::unknown;
    QStringList files;
    QList<AiTurnPlanSkill> skills;
    QStringList todo;
    QStringList acceptance;
    bool designBriefRequired = false;
    AiTurnPlanSource source = AiTurnPlanSource::deterministicFallback;
    QString reason;

    // The fields copyWith replaces; the unset ones are copied.
    struct Changes {
        std::optional<QStringList> todo;
        std::optional<QStringList> acceptance;
        std::optional<AiTurnIntent> intent;
        std::optional<bool> designBriefRequired;
        std::optional<QString> reason;
        std::optional<QString> goal;
    };

    static AiTurnPlan empty();
    AiTurnPlan copyWith(const Changes &changes) const;

    friend bool operator==(const AiTurnPlan &, const AiTurnPlan &) = default;
};

} // namespace orvane
