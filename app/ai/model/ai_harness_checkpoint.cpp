#include "app/ai/model/ai_harness_checkpoint.h"

#include "app/core/errors.h"
#include "app/core/map_readers.h"

#include <cmath>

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
        if (isIntegerVariant(updatedAt)) {
            checkpoint.updatedAtMs = updatedAt.toLongLong();
        } else {
            const double ms = updatedAt.toDouble();
            if (!std::isfinite(ms) || std::fabs(ms) >= 9e18)
                throw OrvaneError(OrvaneError::Kind::Argument,
                                  QStringLiteral("AiHarnessCheckpoint.fromMap: \"updatedAtMs\" is not finite"));
            checkpoint.updatedAtMs = static_cast<qint64>(std::round(ms));
        }
    }
    return checkpoint;
}

} // namespace orvane
