/*
 * Chooses the fast and thinking parameters of an agent turn from the composer choices and the
 * model's definition, and lists them as id and value pairs. A model without a definition gets no
 * parameters at all.
 */
#include "app/ai/model/ai_cursor_turn_model_params.h"

#include "app/ai/model/cursor_model_definition.h"

namespace orvane {

QList<QMap<QString, QString>> AiCursorTurnModelParams::toSdkParams() const
{
    QList<QMap<QString, QString>> params;
    if (fast)
        params.append({{QStringLiteral("id"), QStringLiteral("fast")}, {QStringLiteral("value"), QStringLiteral("true")}});
    const QString id = thinkingParameterId.value_or(QString()).trimmed();
    const QString value = thinkingValue.value_or(QString()).trimmed();
    // A parameter needs both halves, so an id whose value is missing or blank is left out.
    if (!id.isEmpty() && !value.isEmpty())
        params.append({{QStringLiteral("id"), id}, {QStringLiteral("value"), value}});
    return params;
}

bool AiCursorTurnModelParams::isEmpty() const
{
    return !fast && !thinkingValue;
}

AiCursorTurnModelParams AiCursorTurnModelParamsResolver::resolve(bool fastMode, bool maxMode,
                                                                 const QString &modelId,
                                                                 AiModelEffort effort, bool thinkingEnabled)
{
    const auto definition = CursorModelCatalogHelper::definitionFor(modelId);
    if (!definition)
        return {};
    AiCursorTurnModelParams params;
    // Max mode rules out fast mode, even when the user chose it and the model supports it.
    params.fast = !maxMode && fastMode && definition->supportsFast();
    const auto thinking = definition->thinkingParameter();
    if (thinking && !thinking->values.isEmpty()) {
        std::optional<QString> value;
        // Max mode comes first, so it takes the highest value even with thinking switched off. The
        // effort matters only in the last case, where its label is matched to the nearest value
        // the model offers.
        if (maxMode)
            value = thinking->highestValue();
        else if (!thinkingEnabled)
            value = thinking->offValue();
        else
            value = thinking->nearestValue(AiModelEffortX::agentLabel(effort));
        params.thinkingParameterId = thinking->id;
        params.thinkingValue = value;
    }
    return params;
}

} // namespace orvane
