// The blocks the system writes into a reply for exploration, sub-agent
// tasks, to-dos and questions. Each kind has one block per reply, found by
// its marker and rewritten where it first appeared.

#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/markup/ai_cursor_explore_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_todo_status_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_synthesized_fence.h"

namespace orvane {
namespace {

const QString kActivityOpener = QStringLiteral("```orvane-activity");

QString activityFence(const QString &marker, const QStringList &lines)
{
    return QStringLiteral("\n```orvane-activity\n") + marker + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n```\n");
}

QString statusPrefix(const QString &status)
{
    const QString s = status.trimmed().toLower();
    if (s == QLatin1String("completed") || s == QLatin1String("complete") || s == QLatin1String("done"))
        return QStringLiteral("done");
    if (s == QLatin1String("in_progress") || s == QLatin1String("in-progress") || s == QLatin1String("active")
        || s == QLatin1String("running"))
        return QStringLiteral("active");
    if (s == QLatin1String("cancelled") || s == QLatin1String("canceled") || s == QLatin1String("skipped"))
        return QStringLiteral("skipped");
    return QStringLiteral("pending");
}

const Json &todoList(const Json &args)
{
    static const Json none;
    if (args.is_array())
        return args;
    if (!args.is_object())
        return none;
    for (const char *key : {"todos", "TodoWrite", "items"}) {
        if (args.contains(key))
            return args.at(key);
    }
    return none;
}

} // namespace

const QString &AiCursorExploreHelper::marker()
{
    static const QString text = QStringLiteral("<!-- orvane-cursor-explore -->");
    return text;
}

std::optional<QString> AiCursorExploreHelper::activityFenceFromLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    return activityFence(marker(), lines);
}

QString AiCursorExploreHelper::upsertSynthesizedFence(const QString &text, const QString &block)
{
    return AiSynthesizedFence::upsert(text, block, marker(), kActivityOpener);
}

const QString &AiCursorTaskHelper::marker()
{
    static const QString text = QStringLiteral("<!-- orvane-cursor-tasks -->");
    return text;
}

QString AiCursorTaskHelper::activityFenceFromLines(const QStringList &lines)
{
    return activityFence(marker(), lines);
}

QString AiCursorTaskHelper::upsertSynthesizedFence(const QString &text, const QString &block)
{
    return AiSynthesizedFence::upsert(text, block, marker(), kActivityOpener);
}

const QString &AiCursorTodoStatusHelper::marker()
{
    static const QString text = QStringLiteral("<!-- orvane-cursor-todos -->");
    return text;
}

QStringList AiCursorTodoStatusHelper::statusLinesFromToolArgs(const Json &args)
{
    QStringList lines;
    const Json &todos = todoList(args);
    if (!todos.is_array())
        return lines;
    for (const Json &todo : todos) {
        if (!todo.is_object())
            continue;
        const QString content = jsonText(todo, "content");
        if (content.isEmpty())
            continue;
        lines.append(statusPrefix(jsonText(todo, "status")) + QStringLiteral(": ") + content);
    }
    return lines;
}

std::optional<QString> AiCursorTodoStatusHelper::statusFenceFromToolArgs(const Json &args)
{
    const QStringList lines = statusLinesFromToolArgs(args);
    if (lines.isEmpty())
        return std::nullopt;
    return QStringLiteral("\n```orvane-status\n") + marker() + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n```\n");
}

QString AiCursorTodoStatusHelper::upsertSynthesizedFence(const QString &text, const QString &block)
{
    return AiSynthesizedFence::upsert(text, block, marker(), QStringLiteral("```orvane-status"));
}

QString AiAskBridgeHelper::fence(const AiQuestionPrompt &question)
{
    Json options = Json::array();
    for (const auto &option : question.options) {
        Json entry = Json::object();
        entry["id"] = option.id.toStdString();
        entry["label"] = option.label.toStdString();
        if (option.description && !option.description->trimmed().isEmpty())
            entry["description"] = option.description->toStdString();
        if (option.recommended)
            entry["recommended"] = true;
        options.push_back(std::move(entry));
    }
    Json map = Json::object();
    map["id"] = question.id.toStdString();
    map["prompt"] = question.prompt.toStdString();
    map["options"] = std::move(options);
    map["allowCustom"] = question.allowCustom;
    map["multiSelect"] = question.multiSelect;
    QString json = QString::fromStdString(map.dump(2, ' ', false, Json::error_handler_t::replace));
    // Three backticks inside would close the block early.
    json.replace(QStringLiteral("```"), AiCursorToolPayloadHelper::fenceTicksEscape());
    return QStringLiteral("```orvane-question\n") + json + QStringLiteral("\n```");
}

QString AiAskBridgeHelper::answerKey(const QString &messageId, const QString &questionId)
{
    return messageId + QLatin1Char(':') + questionId;
}

QString AiAskBridgeHelper::combinedUserAnswerPrompt(const QHash<QString, QString> &answers,
                                                    const QList<AiQuestionPrompt> &questions)
{
    QStringList blocks;
    for (const auto &question : questions) {
        const QString answer = answers.value(question.id).trimmed();
        if (answer.isEmpty())
            continue;
        blocks.append(QStringLiteral("[Answer] ") + question.prompt + QStringLiteral("\n\u2192 ") + answer);
    }
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace orvane
