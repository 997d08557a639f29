/*
 * Turns the values a model's thinking parameter accepts into an on/off switch, a list of efforts,
 * or neither. capabilitiesFor does the work and the two supports methods each read its answer, so
 * they agree with it; every call looks the definition up anew.
 */
#include "app/ai/model/cursor_model_thinking_helper.h"

#include "app/ai/model/cursor_model_definition.h"

namespace orvane {
namespace {

// Expects a trimmed, lower-case word. Off words such as "minimal" give none, so they never count
// as an effort.
std::optional<AiModelEffort> effortFromAgentWord(const QString &word)
{
    if (word == QLatin1String("low"))
        return AiModelEffort::low;
    if (word == QLatin1String("medium") || word == QLatin1String("med"))
        return AiModelEffort::medium;
    if (word == QLatin1String("high"))
        return AiModelEffort::high;
    if (word == QLatin1String("extra_high") || word == QLatin1String("xhigh"))
        return AiModelEffort::extraHigh;
    if (word == QLatin1String("max"))
        return AiModelEffort::max;
    return std::nullopt;
}

} // namespace

QList<AiModelEffort> CursorModelThinkingHelper::effortLevelsFromApiValues(const QStringList &values)
{
    QList<AiModelEffort> levels;
    for (const QString &value : values) {
        const auto effort = effortFromAgentWord(value.trimmed().toLower());
        // Two spellings of one effort, such as "med" and "medium", leave one entry.
        if (effort && !levels.contains(*effort))
            levels << *effort;
    }
    return levels;
}

bool CursorModelThinkingHelper::_hasOffValue(const QStringList &values)
{
    for (const QString &value : values) {
        if (CursorModelParameter::offWords().contains(value.trimmed().toLower()))
            return true;
    }
    return false;
}

CursorModelThinkingCapabilities CursorModelThinkingHelper::capabilitiesFor(const AiModelOption &model)
{
    const auto definition = CursorModelCatalogHelper::definitionFor(model.firebaseModelId);
    const auto parameter = definition ? definition->thinkingParameter() : std::nullopt;
    if (!parameter || parameter->values.isEmpty())
        return {};
    const bool off = _hasOffValue(parameter->values);
    const QList<AiModelEffort> levels = effortLevelsFromApiValues(parameter->values);
    // Values such as "false" and "true" name no effort, so an off word alone makes a plain switch.
    if (levels.isEmpty())
        return off ? CursorModelThinkingCapabilities{true, false, {}} : CursorModelThinkingCapabilities{};
    // With "none" and "high" the only choice is off or on, which the switch already expresses, so
    // the level is left out.
    if (levels.size() == 1 && off)
        return {true, false, {}};
    // "low", "medium", "high" give no switch, always on and three levels; adding "off" gives the
    // switch as well.
    return {off, !off, levels};
}

bool CursorModelThinkingHelper::supportsThinkingToggle(const AiModelOption &model)
{
    return capabilitiesFor(model).supportsThinkingToggle;
}

bool CursorModelThinkingHelper::supportsEffort(const AiModelOption &model)
{
    return capabilitiesFor(model).effortLevels.size() > 1;
}

} // namespace orvane
