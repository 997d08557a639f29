/*
 * Turns loose input, such as mode ids, free words and stored variants, into the skill records,
 * falling back to defaults where it does not fit. forMode starts a turn's signals from the mode
 * alone, and forBudget then derives a copy that fits the token budgets.
 */
#include "app/ai/model/ai_skill_records.h"

#include "app/core/map_readers.h"

#include "app/ai/model/ai_agent_mode.h"

namespace orvane {

AiSkillTurnSignals AiSkillTurnSignals::forMode(const QString &composerModeId)
{
    AiSkillTurnSignals turnSignals;
    turnSignals.mode = AiAgentModeX::fromEffectiveId(composerModeId);
    // Must come before writesCode is worked out, which tests for agent and not for auto.
    if (turnSignals.mode == AiAgentMode::auto_)
        turnSignals.mode = AiAgentMode::agent;
    turnSignals.writesCode = turnSignals.mode == AiAgentMode::agent || turnSignals.mode == AiAgentMode::debug
        || turnSignals.mode == AiAgentMode::multitask;
    return turnSignals;
}

AiSkillTurnSignals AiSkillTurnSignals::forBudget(qint64 skillTokenBudget, qint64 contextTokenBudget) const
{
    // With a context budget of 0, a skill budget of 4001 keeps the flags and 4000 clears them;
    // 8000 with a context of 39999 clears them too.
    const bool roomy = skillTokenBudget > 4000 && (contextTokenBudget < 1 || contextTokenBudget >= 40000);
    if (roomy)
        return *this;
    AiSkillTurnSignals copy = *this;
    copy.maxMode = false;
    copy.maxContextMode = false;
    return copy;
}

QString AiCustomSkillKindX::label(AiCustomSkillKind kind)
{
    return kind == AiCustomSkillKind::design ? QStringLiteral("Design") : QStringLiteral("Structure");
}

// The whole text must be one listed word: " UX " gives design, "ux design" gives none.
std::optional<AiCustomSkillKind> AiCustomSkillKindX::tryParse(const QString &text)
{
    static const QStringList designWords{"design", "visual", "ux", "ui", "brand", "branding", "style", "look"};
    static const QStringList structureWords{"structure", "architecture", "architect", "scaffold", "mvc", "folders"};
    const QString word = text.trimmed().toLower();
    if (word.isEmpty())
        return std::nullopt;
    if (designWords.contains(word))
        return AiCustomSkillKind::design;
    if (structureWords.contains(word))
        return AiCustomSkillKind::structure;
    return std::nullopt;
}

AiProjectSkillSettings AiProjectSkillSettings::fromStorage(const QVariant &stored)
{
    AiProjectSkillSettings settings;
    if (stored.typeId() != QMetaType::QVariantMap)
        return settings;
    const QVariantMap map = stored.toMap();
    const QVariant enabled = map.value(QStringLiteral("orvaneSkillEnabled"));
    // A missing value, or the text "false", leaves the skill on.
    settings.orvaneSkillEnabled = !(enabled.typeId() == QMetaType::Bool && !enabled.toBool());
    for (const QVariant &item : readList(map, QStringLiteral("enabledCustomSkillIds")).value_or(QVariantList())) {
        if (item.typeId() != QMetaType::QString)
            continue;
        const QString id = item.toString().trimmed();
        if (!id.isEmpty())
            settings.enabledCustomSkillIds << id;
    }
    return settings;
}

QVariantMap AiProjectSkillSettings::toMap() const
{
    // These keys must stay the ones fromStorage reads, or saved choices fall back to the defaults.
    return {{QStringLiteral("orvaneSkillEnabled"), orvaneSkillEnabled},
            {QStringLiteral("enabledCustomSkillIds"), enabledCustomSkillIds}};
}

} // namespace orvane
