/*
 * Turns a chat's resume point into a variant map and back, and two enums into fixed words.
 * fromJson goes through the two local readers, and a missing or blank run id is the one thing that
 * makes it give up. toJson writes the same keys without the chat id, so the caller of fromJson has
 * to supply it again.
 */
#include "app/workspace/ai_cursor_durable_checkpoint.h"

#include "app/core/map_readers.h"

namespace orvane {

namespace {
// An integer as it is, another number truncated toward zero, anything else
// parsed from its text; 0 when missing or unparsable.
qint64 checkpointLenientInt(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    // Needed because the text route rejects a fraction: 12.9 becomes 12 here, while the text
    // "12.9" would give 0. A real that integerFromReal cannot convert also ends as 0.
    case QMetaType::Double:
    case QMetaType::Float:
        return integerFromReal(value.toDouble(), IntegerFromReal::Truncate).value_or(0);
    default:
        break;
    }
    bool ok = false;
    const qint64 parsed = value.toString().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

// Keeps a missing or null value (no result) apart from one that is present but blank (an empty
// string), so the caller picks the fallback.
std::optional<QString> checkpointTrimmedText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString().trimmed();
}
} // namespace

std::optional<AiCursorDurableCheckpoint> AiCursorDurableCheckpoint::fromJson(const QString &chatId,
                                                                             const QVariantMap &map)
{
    const auto runId = checkpointTrimmedText(map, QStringLiteral("runId"));
    if (!runId || runId->isEmpty())
        return std::nullopt;
    AiCursorDurableCheckpoint checkpoint;
    checkpoint.chatId = chatId.trimmed();
    checkpoint.runId = *runId;
    checkpoint.projectId = checkpointTrimmedText(map, QStringLiteral("projectId")).value_or(QString());
    checkpoint.afterSeq = checkpointLenientInt(map.value(QStringLiteral("afterSeq")));
    checkpoint.updatedAtMs = checkpointLenientInt(map.value(QStringLiteral("updatedAtMs")));
    const auto agentId = checkpointTrimmedText(map, QStringLiteral("agentId"));
    // A blank agent id stays unset instead of becoming an empty string. toJson leaves out both, so
    // a checkpoint read here compares equal after a round trip.
    if (agentId && !agentId->isEmpty())
        checkpoint.agentId = agentId;
    return checkpoint;
}

QVariantMap AiCursorDurableCheckpoint::toJson() const
{
    QVariantMap map{
        {QStringLiteral("runId"), runId},
        {QStringLiteral("afterSeq"), afterSeq},
        {QStringLiteral("projectId"), projectId},
        {QStringLiteral("updatedAtMs"), updatedAtMs},
    };
    if (agentId && !agentId->isEmpty())
        map.insert(QStringLiteral("agentId"), *agentId);
    return map;
}

QString toWire(AiCursorRunLifecycle lifecycle)
{
    // No default label, so a compiler that checks enum switches can point at a missing enumerator.
    // The empty string below is for a value outside the enum.
    switch (lifecycle) {
    case AiCursorRunLifecycle::running: return QStringLiteral("running");
    case AiCursorRunLifecycle::recoverable: return QStringLiteral("recoverable");
    case AiCursorRunLifecycle::finished: return QStringLiteral("finished");
    case AiCursorRunLifecycle::unknown: return QStringLiteral("unknown");
    }
    return QString();
}

QString toWire(AiCursorCheckpointClearReason reason)
{
    switch (reason) {
    case AiCursorCheckpointClearReason::terminalSuccess: return QStringLiteral("terminalSuccess");
    case AiCursorCheckpointClearReason::terminalFinished: return QStringLiteral("terminalFinished");
    case AiCursorCheckpointClearReason::newOutgoingSend: return QStringLiteral("newOutgoingSend");
    case AiCursorCheckpointClearReason::deadRunFreshSend: return QStringLiteral("deadRunFreshSend");
    case AiCursorCheckpointClearReason::staleAge: return QStringLiteral("staleAge");
    }
    return QString();
}

} // namespace orvane
