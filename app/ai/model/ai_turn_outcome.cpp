/*
 * Reads and writes a turn's outcome as a variant map, and works out two facts from raw material:
 * whether files changed, by comparing workspace texts obtained through the caller's callbacks, and
 * the verify verdict, by inspecting the tool's result. The verdict has three states throughout,
 * and the unknown one must not be folded into false.
 */
#include "app/ai/model/ai_turn_outcome.h"

#include "app/core/map_readers.h"

namespace orvane {
namespace {

// Finds the phrase anywhere in the text, ignoring case. The true form is tested first, so a text
// holding both reads as true; "success:true" without the space matches neither.
std::optional<bool> verifyVerdictOfText(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("success: true")))
        return true;
    if (lower.contains(QLatin1String("success: false")))
        return false;
    return std::nullopt;
}

bool isAbsentVariant(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

std::optional<AiTurnOutcome> AiTurnOutcome::fromMap(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    AiTurnOutcome outcome;
    const QVariant runId = map.value(QStringLiteral("runId"));
    // A run id of another type, such as a number, is not converted; the id stays empty.
    if (runId.typeId() == QMetaType::QString)
        outcome.runId = runId.toString();
    outcome.filesChanged = readBoolOr(map, QStringLiteral("filesChanged"));
    outcome.skillUsed = readBoolOr(map, QStringLiteral("skillUsed"));
    outcome.verifyUsed = readBoolOr(map, QStringLiteral("verifyUsed"));
    // A count beyond the integer range (1e30) is no count at all.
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
    // An unknown verdict gets no key, so the stored map keeps it apart from a failed one.
    if (verifySucceeded)
        map.insert(QStringLiteral("verifySucceeded"), *verifySucceeded);
    return map;
}

// Stops at the first path that counts as changed. Each callback may be empty: without a baseline
// source no path has a baseline, and without a content source the current text is empty, so with
// both left out only a pending review can report a change.
bool AiTurnOutcome::filesChangedFromWorkspace(
    const std::function<std::optional<QString>(const QString &)> &baselineFor,
    const std::function<QString(const QString &)> &currentContentFor, const QStringList &paths,
    const std::function<bool(const QString &)> &hasPendingReview)
{
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        if (path.isEmpty())
            continue;
        if (hasPendingReview && hasPendingReview(path))
            return true;
        const std::optional<QString> baseline = baselineFor ? baselineFor(path) : std::nullopt;
        const QString current = currentContentFor ? currentContentFor(path) : QString();
        // With a baseline "a", an emptied file is a change. Without one, a file holding text
        // counts as new, and an empty or absent text does not.
        if (baseline ? current != *baseline : !current.isEmpty())
            return true;
    }
    return false;
}

std::optional<bool> AiTurnOutcome::verifySucceededFromResult(const QVariant &result)
{
    if (result.typeId() == QMetaType::QString)
        return verifyVerdictOfText(result.toString());
    if (result.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = result.toMap();
    const QVariant success = map.value(QStringLiteral("success"));
    // A boolean wins over any text. A "success" of another type, such as the text "true", is
    // passed over and the text decides.
    if (success.typeId() == QMetaType::Bool)
        return success.toBool();
    QVariant text = map.value(QStringLiteral("text"));
    // "output" is tried only when "text" is absent or null; a present text without a verdict gives
    // none and "output" is not looked at.
    if (isAbsentVariant(text))
        text = map.value(QStringLiteral("output"));
    if (text.typeId() != QMetaType::QString)
        return std::nullopt;
    return verifyVerdictOfText(text.toString());
}

} // namespace orvane
