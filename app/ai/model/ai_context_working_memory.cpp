/*
 * Converts a chat's working memory and its file touches to and from QVariantMap, and formats a
 * touch as one line of text. Writing leaves out empty parts, and reading fills them in again as
 * empty, so a missing key and an empty value mean the same. Cleaning of lists happens on reading:
 * toMap writes them as they stand, while fromMap trims and removes repeats.
 */
#include "app/ai/model/ai_context_working_memory.h"

#include "app/core/map_readers.h"

#include <QSet>

namespace orvane {
namespace {

QString memoryText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

// Keeps the first of equal texts, in stored order: [" a", "b", "a "] gives ["a", "b"]. The
// comparison is case-sensitive. Items without a text form convert to an empty string and are
// dropped with the blank ones.
QStringList distinctTrimmedTexts(const QVariantMap &map, const QString &key)
{
    QStringList out;
    for (const QVariant &item : readList(map, key).value_or(QVariantList())) {
        const QString text = item.toString().trimmed();
        if (!text.isEmpty() && !out.contains(text))
            out << text;
    }
    return out;
}

} // namespace

// Path and tool are written even when empty, and untrimmed.
QVariantMap AiContextLastTouch::toMap() const
{
    QVariantMap map{{QStringLiteral("path"), path}, {QStringLiteral("tool"), tool}};
    if (!detail.trimmed().isEmpty())
        map.insert(QStringLiteral("detail"), detail.trimmed());
    return map;
}

AiContextLastTouch AiContextLastTouch::fromMap(const QVariantMap &map)
{
    return {memoryText(map, "path"), memoryText(map, "tool"), memoryText(map, "detail")};
}

// The detail takes precedence: when a touch has both a detail and a tool, the tool is not shown.
QString AiContextLastTouch::formatLine() const
{
    const QString p = path.trimmed();
    const QString t = tool.trimmed();
    const QString d = detail.trimmed();
    if (p.isEmpty())
        return QString();
    if (!d.isEmpty())
        return p + QStringLiteral(" — ") + d;
    if (!t.isEmpty())
        return p + QStringLiteral(" (") + t + QLatin1Char(')');
    return p;
}

QVariantMap AiContextWorkingMemory::toMap() const
{
    QVariantMap map;
    if (!activeGoal.trimmed().isEmpty())
        map.insert(QStringLiteral("activeGoal"), activeGoal.trimmed());
    if (!editedPaths.isEmpty())
        map.insert(QStringLiteral("editedPaths"), editedPaths);
    if (!lastTouches.isEmpty()) {
        QVariantList touches;
        for (const auto &touch : lastTouches)
            touches << touch.toMap();
        map.insert(QStringLiteral("lastTouches"), touches);
    }
    if (!facts.isEmpty())
        map.insert(QStringLiteral("facts"), facts);
    if (!constraints.isEmpty())
        map.insert(QStringLiteral("constraints"), constraints);
    if (!composerTargets.isEmpty())
        map.insert(QStringLiteral("composerTargets"), composerTargets);
    if (!openFilePath.trimmed().isEmpty())
        map.insert(QStringLiteral("openFilePath"), openFilePath.trimmed());
    // A time of 0 or less is left out, which reads back as 0, the unknown time.
    if (updatedAtMs > 0)
        map.insert(QStringLiteral("updatedAtMs"), updatedAtMs);
    return map;
}

AiContextWorkingMemory AiContextWorkingMemory::fromMap(const QVariantMap &map)
{
    AiContextWorkingMemory memory;
    memory.activeGoal = memoryText(map, "activeGoal");
    memory.openFilePath = memoryText(map, "openFilePath");
    memory.editedPaths = distinctTrimmedTexts(map, QStringLiteral("editedPaths"));
    memory.facts = distinctTrimmedTexts(map, QStringLiteral("facts"));
    memory.constraints = distinctTrimmedTexts(map, QStringLiteral("constraints"));
    memory.composerTargets = distinctTrimmedTexts(map, QStringLiteral("composerTargets"));
    QSet<QString> seenTouches;
    for (const QVariant &item : readList(map, QStringLiteral("lastTouches")).value_or(QVariantList())) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const AiContextLastTouch touch = AiContextLastTouch::fromMap(item.toMap());
        if (touch.path.trimmed().isEmpty())
            continue;
        // The tool is not part of the key, so two touches with the same path and detail but
        // different tools count as one, and the earlier in the list stays.
        const QString key = touch.path + QLatin1Char('|') + touch.detail;
        if (seenTouches.contains(key))
            continue;
        seenTouches.insert(key);
        memory.lastTouches << touch;
    }
    // A stored time without an integer value (not finite, out of range) is unknown.
    memory.updatedAtMs = integerFromNumber(map.value(QStringLiteral("updatedAtMs")), IntegerFromReal::Round).value_or(0);
    return memory;
}

// The time is ignored: a memory that holds nothing but updatedAtMs is empty, even though toMap
// still writes that key. Blank texts count as empty, in line with what toMap leaves out.
bool AiContextWorkingMemory::isEmpty() const
{
    return activeGoal.trimmed().isEmpty() && openFilePath.trimmed().isEmpty() && editedPaths.isEmpty() &&
           lastTouches.isEmpty() && facts.isEmpty() && constraints.isEmpty() && composerTargets.isEmpty();
}

} // namespace orvane
