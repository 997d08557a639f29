/*
 * Turns a sub-agent tool call into one line of text and reads such a line back. activityLine is
 * the writing side: it takes description, status token, detail and model from the call's loosely
 * shaped arguments, each with its own fallback, and joins them with "|||". parseActivityPayload is
 * the reading side and splits on the same separator in the same field order, so the two must
 * change together. No state is kept between calls.
 */
#include "app/ai/markup/ai_cursor_task_helper.h"

#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/model/ai_text_cut.h"

#include <QStringList>

namespace orvane {
namespace {

// Each call here passes a keep three below its limit. With 160 and 157, a text of 160 units passes
// unchanged, while one of 161 goes through safeLeft with 157 and gains one ellipsis character.
QString taskEllipsize(const QString &text, qsizetype limit, qsizetype keep)
{
    return text.size() <= limit ? text : safeLeft(text, keep) + QStringLiteral("\u2026");
}

bool taskIsInherit(const QString &text) { return text.compare(QLatin1String("inherit"), Qt::CaseInsensitive) == 0; }

} // namespace

bool AiCursorTaskHelper::isTaskTool(const QString &toolName)
{
    const QString name = toolName.trimmed().toLower();
    return !name.isEmpty() && (name == QLatin1String("subagent") || name.contains(QLatin1String("task")));
}

bool AiCursorTaskHelper::shouldRecordStatus(const QString &toolStatus)
{
    // A blank status is not in the list and so is not recorded, although _statusToken would read
    // it as running.
    static const QStringList statuses{QStringLiteral("running"),   QStringLiteral("in_progress"),
                                      QStringLiteral("completed"), QStringLiteral("complete"),
                                      QStringLiteral("success"),   QStringLiteral("error"),
                                      QStringLiteral("failed"),    QStringLiteral("cancelled")};
    return statuses.contains(toolStatus.trimmed().toLower());
}

// Folds the spellings into four tokens, which statusDetail compares exactly. A blank status counts
// as running, and an unknown one passes through trimmed and lower-cased: " Success " gives "done",
// "Queued" gives "queued".
QString AiCursorTaskHelper::_statusToken(const QString &status)
{
    const QString s = status.trimmed().toLower();
    if (s == QLatin1String("completed") || s == QLatin1String("complete") || s == QLatin1String("success"))
        return QStringLiteral("done");
    if (s == QLatin1String("error") || s == QLatin1String("failed"))
        return QStringLiteral("failed");
    if (s == QLatin1String("cancelled") || s == QLatin1String("canceled"))
        return QStringLiteral("cancelled");
    if (s == QLatin1String("running") || s == QLatin1String("in_progress") || s.isEmpty())
        return QStringLiteral("running");
    return s;
}

std::optional<QString> AiCursorTaskHelper::descriptionFromArgs(const std::optional<Json> &args)
{
    if (!args || !args->is_object())
        return std::nullopt;
    const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(*args);
    if (const auto text = AiCursorShellHelper::_firstNonEmpty(map, {"description", "prompt", "task", "text", "title"}))
        return taskEllipsize(*text, 160, 157);
    // Reached only when all five text keys are blank. A kind "a" with a name "b" gives "a/b"; one
    // of them alone stands without the slash.
    const Json &subagent = jsonMember(*args, "subagentType");
    if (subagent.is_object()) {
        QStringList parts;
        for (const char *key : {"kind", "name"}) {
            const QString part = jsonText(subagent, key).trimmed();
            if (!part.isEmpty())
                parts.append(part);
        }
        if (!parts.isEmpty())
            return parts.join(QLatin1Char('/'));
    }
    return std::nullopt;
}

std::optional<QString> AiCursorTaskHelper::modelFromArgs(const std::optional<Json> &args)
{
    if (!args || !args->is_object())
        return std::nullopt;
    // The first pass takes plain values only and steps over objects, which the second pass below
    // opens. A plain "modelId" therefore wins over an object under "model".
    for (const char *key : {"model", "modelId", "model_name", "modelName"}) {
        const Json &value = jsonMember(*args, key);
        if (value.is_object())
            continue;
        const QString text = jsonValueText(value).trimmed();
        if (!text.isEmpty() && !taskIsInherit(text))
            return text;
    }
    const Json &model = jsonMember(*args, "model");
    if (model.is_object()) {
        const QString name = jsonText(model, "name").trimmed();
        if (!name.isEmpty())
            return name;
        const QString id = jsonText(model, "id").trimmed();
        if (!id.isEmpty() && !taskIsInherit(id))
            return id;
    }
    return std::nullopt;
}

// An explicit message wins, then a progress text from the arguments, then a fixed word for the
// token. Any token but the three tested, running included, ends in "Working…", so the result is
// never empty.
QString AiCursorTaskHelper::statusDetail(const QString &statusToken, const std::optional<Json> &args,
                                         const QString &taskMessageText)
{
    QString text = taskMessageText.trimmed();
    if (text.isEmpty() && args && args->is_object()) {
        const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(*args);
        text = AiCursorShellHelper::_firstNonEmpty(map, {"statusMessage", "progress", "detail"}).value_or(QString());
    }
    if (!text.isEmpty())
        return taskEllipsize(text, 120, 117);
    if (statusToken == QLatin1String("done"))
        return QStringLiteral("Completed");
    if (statusToken == QLatin1String("failed"))
        return QStringLiteral("Failed");
    if (statusToken == QLatin1String("cancelled"))
        return QStringLiteral("Cancelled");
    return QStringLiteral("Working\u2026");
}

std::optional<QString> AiCursorTaskHelper::activityLine(const QString &defaultModel, const QString &toolName,
                                                        const QString &status, const std::optional<Json> &args,
                                                        const QString &argsSummary, const QString &taskMessageText)
{
    const QString message = taskMessageText.trimmed();
    if (!isTaskTool(toolName) && message.isEmpty())
        return std::nullopt;
    const auto fromArgs = descriptionFromArgs(args);
    const QString summary = argsSummary.trimmed();
    // The arguments come first, then the caller's summary, and the message only when both are
    // blank.
    QString description = fromArgs ? *fromArgs : !summary.isEmpty() ? summary : message;
    if (description.isEmpty())
        return std::nullopt;
    // statusDetail must get this token, not the raw status: a raw "success" matches none of its
    // words and would read "Working…" on a finished task.
    const QString token = _statusToken(status);
    description = taskEllipsize(description, 100, 97);
    // The message serves as detail only beside a description from the arguments that differs from
    // it, so one text does not stand twice on the line. The comparison uses *fromArgs because
    // description has already been cut to 100 units.
    const QString detailMessage = fromArgs && !message.isEmpty() && message != *fromArgs ? message : QString();
    const QString detail = statusDetail(token, args, detailMessage);
    // The caller's default applies when the arguments name no model, and "Agent" when that is
    // blank too.
    QString model = modelFromArgs(args).value_or(defaultModel).trimmed();
    if (model.isEmpty())
        model = QStringLiteral("Agent");
    // One line per task, whatever the agent wrote into its texts.
    return QStringLiteral("task: [") + AiMarkupFence::asBlockLine(token) + QStringLiteral("] ")
        + AiMarkupFence::asBlockLine(description) + QStringLiteral("|||") + AiMarkupFence::asBlockLine(detail)
        + QStringLiteral("|||") + AiMarkupFence::asBlockLine(model);
}

QString AiCursorTaskHelper::dedupeKey(const std::optional<Json> &args, const QString &argsSummary,
                                      const QString &callId, const QString &toolName)
{
    // A call id is the whole key. Without one, calls with the same tool name and description share
    // a key: "Task" with "Fix Tests" gives "task|fix tests".
    if (!callId.trimmed().isEmpty())
        return callId.trimmed();
    QString name = toolName.trimmed().toLower();
    if (name.isEmpty())
        name = QStringLiteral("task");
    const auto description = descriptionFromArgs(args);
    return name + QLatin1Char('|') + (description ? description->toLower() : argsSummary.trimmed());
}

std::optional<AiCursorTaskPayload> AiCursorTaskHelper::parseActivityPayload(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // "[<status>] <rest>": the status holds at least one character and no
    // "]"; anything else is a running task described by the whole value.
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    // indexOf gives -1 for a missing bracket and 1 for "[]", so the one test for less than 2 turns
    // both away.
    if (!trimmed.startsWith(QLatin1Char('[')) || close < 2 || trimmed.indexOf(QLatin1Char('\n'), close) >= 0)
        return AiCursorTaskPayload{QStringLiteral("Working\u2026"), QStringLiteral("Agent"), QStringLiteral("running"), trimmed};
    AiCursorTaskPayload payload;
    payload.status = trimmed.mid(1, close - 1).trimmed().toLower();
    // value() gives an empty string past the end of the list, so short lines need no size check:
    // "[done] Build" yields the description "Build", the detail "Completed" and the agent "Agent".
    const QStringList parts = trimmed.mid(close + 1).split(QStringLiteral("|||"));
    payload.description = parts.value(0).trimmed();
    if (payload.description.isEmpty())
        return std::nullopt;
    const QString detail = parts.value(1).trimmed();
    payload.detail = detail.isEmpty() ? statusDetail(payload.status) : detail;
    const QString agent = parts.value(2).trimmed();
    payload.agent = agent.isEmpty() ? QStringLiteral("Agent") : agent;
    return payload;
}

} // namespace orvane
