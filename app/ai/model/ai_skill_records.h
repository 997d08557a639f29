#pragma once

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

// What a turn asks of the skills; only whether it may write code matters here.
struct AiSkillTurnSignals {
    // Agent, debug or multitask (auto counts as agent).
    bool writesCode = false;

    static AiSkillTurnSignals forMode(const QString &composerModeId);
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
