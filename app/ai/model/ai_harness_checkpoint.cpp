#include "app/ai/model/ai_harness_checkpoint.h"

#include "app/core/errors.h"
#include "app/core/map_readers.h"

namespace orvane {

AiHarnessCheckpoint AiHarnessCheckpoint::fromMap(const QVariantMap &map)
{
    AiHarnessCheckpoint checkpoint;
    if (map.isEmpty())
        return checkpoint;
    const QVariant goal = map.value(QStringLiteral("goal"));
    if (goal.typeId() == QMetaType::QString)
        checkpoint.goal = goal.toString();
    checkpoint.openTodos = readStringList(map, QStringLiteral("openTodos")).value_or(QStringList());

    const QVariant updatedAt = map.value(QStringLiteral("updatedAtMs"));
    if (updatedAt.isValid() && !updatedAt.isNull()) {
        if (!isNumberVariant(updatedAt))
            throw OrvaneError(OrvaneError::Kind::Argument,
                              QStringLiteral("AiHarnessCheckpoint.fromMap: \"updatedAtMs\" must be a number"));
        const auto ms = integerFromNumber(updatedAt, IntegerFromReal::Round);
        if (!ms)
            throw OrvaneError(OrvaneError::Kind::Argument,
                              QStringLiteral("AiHarnessCheckpoint.fromMap: \"updatedAtMs\" is not finite "
                                             "or out of range"));
        checkpoint.updatedAtMs = *ms;
    }
    return checkpoint;
}

} // namespace orvane
