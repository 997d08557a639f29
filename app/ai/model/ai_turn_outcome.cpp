#include "app/ai/model/ai_turn_outcome.h"

#include "app/core/map_readers.h"

namespace orvane {

std::optional<AiTurnOutcome> AiTurnOutcome::fromMap(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    AiTurnOutcome outcome;
    const QVariant runId = map.value(QStringLiteral("runId"));
    if (runId.typeId() == QMetaType::QString)
        outcome.runId = runId.toString();
    outcome.filesChanged = readBoolOr(map, QStringLiteral("filesChanged"));
    outcome.skillUsed = readBoolOr(map, QStringLiteral("skillUsed"));
    outcome.verifyUsed = readBoolOr(map, QStringLiteral("verifyUsed"));
    if (const auto tools = integerFromNumber(map.value(QStringLiteral("toolsUsed")), IntegerFromReal::Truncate))
        outcome.toolsUsed = *tools;
    outcome.verifySucceeded = readBool(map, QStringLiteral("verifySucceeded"));
    return outcome;
}

QVariantMap AiTurnOutcome::toMap() const
{
    QVariantMap map{{QStringLiteral("runId"), runId},
                    {QStringLiteral("filesChanged"), filesChanged},
                    {QStringLiteral("toolsUsed"), toolsUsed},
                    {QStringLiteral("skillUsed"), skillUsed},
                    {QStringLiteral("verifyUsed"), verifyUsed}};
    if (verifySucceeded)
        map.insert(QStringLiteral("verifySucceeded"), *verifySucceeded);
    return map;
}

} // namespace orvane
