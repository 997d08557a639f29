#pragma once

#include "app/ai/model/ai_agent_mode.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

// The built-in skill families.
enum class OrvaneSkillProfile { flutterApp, flutterGame, flutterGame3d, web };

// One skill document of a tier, shipped under "assets/skills/".
struct OrvaneSkillTierAssetEntry {
    QString tier;
    QString assetPath;

    friend bool operator==(const OrvaneSkillTierAssetEntry &, const OrvaneSkillTierAssetEntry &) = default;
};

enum class AiCustomSkillKind { design, structure };

struct AiCustomSkillKindX {
    static QString label(AiCustomSkillKind kind);
    // Trimmed and lower-cased: design words, structure words, else none.
    static std::optional<AiCustomSkillKind> tryParse(const QString &text);
};

// A user's skill: a folder of its own under ".cursor/skills" with "SKILL.md".
struct AiCustomSkill {
    QString folderName;
    // "user:" and the folder name.
    QString id;
    QString name;
    QString description;
    AiCustomSkillKind kind = AiCustomSkillKind::design;

    friend bool operator==(const AiCustomSkill &, const AiCustomSkill &) = default;
};

// What the skill loader is told about a turn.
struct AiSkillTurnSignals {
    // Agent, debug or multitask (auto counts as agent): the project type's
    // standing card joins the skill context.
    bool writesCode = false;
    // The composer's mode, auto given as agent.
    AiAgentMode mode = AiAgentMode::agent;
    QString projectTypeId;
    // Files the assistant holds for the project.
    qint64 fileCount = 0;
    // Both follow the composer's MAX setting.
    bool maxMode = false;
    bool maxContextMode = false;
    QStringList skillIds;

    static AiSkillTurnSignals forMode(const QString &composerModeId);
    // MAX stays only with a skill budget over 4,000 tokens and a context
    // budget that is unset (below 1) or at least 40,000; otherwise both MAX
    // flags are cleared.
    AiSkillTurnSignals forBudget(qint64 skillTokenBudget, qint64 contextTokenBudget) const;

    friend bool operator==(const AiSkillTurnSignals &, const AiSkillTurnSignals &) = default;
};

// A project's skill choices, kept in the local key-value store.
struct AiProjectSkillSettings {
    bool orvaneSkillEnabled = true;
    QStringList enabledCustomSkillIds;

    // Off only for the boolean false; ids are the trimmed, non-empty texts.
    static AiProjectSkillSettings fromStorage(const QVariant &stored);
    QVariantMap toMap() const;

    friend bool operator==(const AiProjectSkillSettings &, const AiProjectSkillSettings &) = default;
};

} // namespace orvane
