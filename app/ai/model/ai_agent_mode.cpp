/*
 * Translates agent modes to ids and labels, parses ids back and words the notices about mode
 * changes. Parsing compares against the very ids the writing side returns, so the two directions
 * cannot drift apart.
 */
#include "app/ai/model/ai_agent_mode.h"

namespace orvane {
namespace {

// Parsing walks this list: a mode left out of it would still have an id, but that id would parse
// back as auto.
constexpr AiAgentMode allAgentModes[] = {AiAgentMode::auto_, AiAgentMode::agent,     AiAgentMode::plan,
                                         AiAgentMode::debug, AiAgentMode::multitask, AiAgentMode::ask};

} // namespace

QString AiAgentModeX::id(AiAgentMode mode)
{
    switch (mode) {
    case AiAgentMode::auto_: return QStringLiteral("auto");
    case AiAgentMode::agent: return QStringLiteral("agent");
    case AiAgentMode::plan: return QStringLiteral("plan");
    case AiAgentMode::debug: return QStringLiteral("debug");
    case AiAgentMode::multitask: return QStringLiteral("multitask");
    case AiAgentMode::ask: return QStringLiteral("ask");
    }
    return QStringLiteral("auto");
}

QString AiAgentModeX::label(AiAgentMode mode)
{
    switch (mode) {
    case AiAgentMode::auto_: return QStringLiteral("Auto");
    case AiAgentMode::agent: return QStringLiteral("Agent");
    case AiAgentMode::plan: return QStringLiteral("Plan");
    case AiAgentMode::debug: return QStringLiteral("Debug");
    case AiAgentMode::multitask: return QStringLiteral("Multitask");
    case AiAgentMode::ask: return QStringLiteral("Ask");
    }
    return QStringLiteral("Auto");
}

AiAgentMode AiAgentModeX::fromId(const QString &modeId)
{
    for (AiAgentMode mode : allAgentModes) {
        if (id(mode) == modeId)
            return mode;
    }
    return AiAgentMode::auto_;
}

AiAgentMode AiAgentModeX::fromEffectiveId(const QString &modeId)
{
    const QString trimmed = modeId.trimmed();
    // Blank input and any casing of the word, such as "AUTO", resolve to agent before the exact
    // lookup.
    if (trimmed.isEmpty() || trimmed.toLower() == QLatin1String("auto"))
        return AiAgentMode::agent;
    const AiAgentMode mode = fromId(modeId);
    // The lookup answers auto for an unknown id, so "foo" also ends up as agent, which keeps auto
    // out of the results.
    return mode == AiAgentMode::auto_ ? AiAgentMode::agent : mode;
}

QString AiAgentModeX::autoSwitchNotice(bool autoModeOn, AiAgentMode previous, AiAgentMode next)
{
    // The auto wording takes precedence and ignores the previous mode: next plan gives "Auto →
    // Plan".
    if (autoModeOn)
        return QStringLiteral("Auto → ") + label(next);
    if (next == AiAgentMode::ask)
        return QStringLiteral("Skipped switch to ") + label(previous) + QStringLiteral(" Mode");
    return QStringLiteral("Switched to ") + label(next) + QStringLiteral(" Mode");
}

QString AiAgentModeX::modeSuggestionNotice()
{
    return QStringLiteral("Agent suggests Plan mode");
}

} // namespace orvane
