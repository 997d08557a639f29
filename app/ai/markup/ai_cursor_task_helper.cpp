#include "app/ai/markup/ai_cursor_task_helper.h"

#include <QStringList>

namespace orvane {
namespace {

QString defaultTaskDetail(const QString &status)
{
    if (status == QLatin1String("done"))
        return QStringLiteral("Completed");
    if (status == QLatin1String("failed"))
        return QStringLiteral("Failed");
    if (status == QLatin1String("cancelled"))
        return QStringLiteral("Cancelled");
    return QStringLiteral("Working\u2026");
}

} // namespace

std::optional<AiCursorTaskPayload> AiCursorTaskHelper::parseActivityPayload(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // "[<status>] <rest>": the status holds at least one character and no
    // "]"; anything else is a running task described by the whole value.
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (!trimmed.startsWith(QLatin1Char('[')) || close < 2 || trimmed.indexOf(QLatin1Char('\n'), close) >= 0)
        return AiCursorTaskPayload{QStringLiteral("Working\u2026"), QStringLiteral("Agent"), QStringLiteral("running"), trimmed};
    AiCursorTaskPayload payload;
    payload.status = trimmed.mid(1, close - 1).trimmed().toLower();
    const QStringList parts = trimmed.mid(close + 1).split(QStringLiteral("|||"));
    payload.description = parts.value(0).trimmed();
    if (payload.description.isEmpty())
        return std::nullopt;
    const QString detail = parts.value(1).trimmed();
    payload.detail = detail.isEmpty() ? defaultTaskDetail(payload.status) : detail;
    const QString agent = parts.value(2).trimmed();
    payload.agent = agent.isEmpty() ? QStringLiteral("Agent") : agent;
    return payload;
}

} // namespace orvane
