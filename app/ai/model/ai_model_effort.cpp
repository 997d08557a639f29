#include "app/ai/model/ai_model_effort.h"

namespace orvane {

QString AiModelEffortX::id(AiModelEffort effort)
{
    switch (effort) {
    case AiModelEffort::low: return QStringLiteral("low");
    case AiModelEffort::medium: return QStringLiteral("medium");
    case AiModelEffort::high: return QStringLiteral("high");
    case AiModelEffort::extraHigh: return QStringLiteral("extraHigh");
    case AiModelEffort::max: return QStringLiteral("max");
    }
    return QStringLiteral("medium");
}

QString AiModelEffortX::agentLabel(AiModelEffort effort)
{
    switch (effort) {
    case AiModelEffort::low: return QStringLiteral("low");
    case AiModelEffort::medium: return QStringLiteral("medium");
    case AiModelEffort::high: return QStringLiteral("high");
    case AiModelEffort::extraHigh: return QStringLiteral("xhigh");
    case AiModelEffort::max: return QStringLiteral("max");
    }
    return QStringLiteral("medium");
}

AiModelEffort AiModelEffortX::fromId(const QString &id)
{
    if (id == QLatin1String("low"))
        return AiModelEffort::low;
    if (id == QLatin1String("high"))
        return AiModelEffort::high;
    if (id == QLatin1String("extraHigh") || id == QLatin1String("xhigh"))
        return AiModelEffort::extraHigh;
    if (id == QLatin1String("max"))
        return AiModelEffort::max;
    return AiModelEffort::medium;
}

} // namespace orvane
