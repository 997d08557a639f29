#include "app/ai/model/ai_harness_checkpoint.h"

#include "app/core/map_readers.h"

#include <QSet>

namespace orvane {

AiHarnessCheckpoint AiHarnessCheckpoint::fromMap(const QVariantMap &map)
{
    AiHarnessCheckpoint checkpoint;
    if (map.isEmpty())
        return checkpoint;
    const QVariant goal = map.value(QStringLiteral("goal"));
    if (goal.typeId() == QMetaType::QString)
        checkpoint.goal = goal.toString();

    if (const auto todos = readList(map, QStringLiteral("openTodos"))) {
        QSet<QString> seen;
        for (const QVariant &item : *todos) {
            // A non-text item keeps its text form (7 reads "7").
            const QString text = item.toString().trimmed();
            // The first occurrence wins and the order is kept: " a", "b", "a" gives "a", "b".
            if (text.isEmpty() || seen.contains(text))
                continue;
            seen.insert(text);
            checkpoint.openTodos << text;
        }
    }

    checkpoint.updatedAtMs =
        integerFromNumber(map.value(QStringLiteral("updatedAtMs")), IntegerFromReal::Round).value_or(0);
    return checkpoint;
}

QVariantMap AiHarnessCheckpoint::toMap() const
{
    QVariantMap map;
    if (!goal.trimmed().isEmpty())
        map.insert(QStringLiteral("goal"), goal);
    if (!openTodos.isEmpty())
        map.insert(QStringLiteral("openTodos"), openTodos);
    if (updatedAtMs != 0 && !map.isEmpty())
        map.insert(QStringLiteral("updatedAtMs"), updatedAtMs);
    return map;
}

} // namespace orvane
