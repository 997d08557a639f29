#pragma once

#include "app/core/ordered_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

enum class AiTurnIntent { newFeature, edit, scaffold, bugfix, commentOnly, uiPolish, question, unknown };

// "new_feature", "edit", ... "unknown".
QString toWire(AiTurnIntent intent);
// Unknown texts give `unknown`.
AiTurnIntent aiTurnIntentFromWire(const QString &wire);

enum class AiTurnPlanSource { deterministicFallback };
QString toWire(AiTurnPlanSource source);

// A skill a plan asks the agent to use, with the sections it needs.
struct AiTurnPlanSkill {
    QString id;
    QStringList sections;

    Json toJson() const;

    friend bool operator==(const AiTurnPlanSkill &, const AiTurnPlanSkill &) = default;
};

// The plan of one agent turn. Plans are made here, never read back, so the
// file list stays empty and the source is always the deterministic one.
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
        std::optional<QList<AiTurnPlanSkill>> skills;
    };

    static AiTurnPlan empty();
    AiTurnPlan copyWith(const Changes &changes) const;

    bool isUsable() const;
    bool isEmpty() const { return !isUsable(); }

    // Keys in the order the agent reads them: goal, intent, files, skills,
    // todo, acceptance, designBriefRequired, source, reason.
    Json toJson() const;
    // The plan's text form: toJson() as compact JSON.
    QString toJsonText() const;

    friend bool operator==(const AiTurnPlan &, const AiTurnPlan &) = default;
};

} // namespace orvane
