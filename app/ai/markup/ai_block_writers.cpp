// The blocks the system writes into a reply for exploration, sub-agent
// tasks and to-dos. Each kind has one block per reply, found by
// its marker and rewritten where it first appeared.

#include "app/ai/markup/ai_cursor_explore_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_todo_status_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_synthesized_fence.h"

namespace orvane {
namespace {

// Exploration and task blocks share this opener, so only their markers tell them apart.
const QString kActivityOpener = QStringLiteral("```orvane-activity");

// The marker takes the first line of the body, where a later upsert can find it. The line breaks
// around the block keep both fences at the start of a line, whatever text it is put into.
QString activityFence(const QString &marker, const QStringList &lines)
{
    return QStringLiteral("\n```orvane-activity\n") + marker + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n```\n");
}

// Reduces the spellings of a tool's status to the four words AiChatDisplayHelper::parseStatusLine
// reads back. " In-Progress " gives "active"; an empty or unknown status gives "pending", so the
// to-do is still listed.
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

// Returns a reference into args, or to the static null below, so args must outlive the result. The
// first key present wins even if its value is no array; the caller then gets no lines.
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

// No lines give no block, so the caller can tell that there is nothing to insert.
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

// Unlike the exploration block, this one is written for an empty list too: the marker followed by
// a blank line.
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
        QString content;
        // The first key with text that is not blank gives the content, so a blank "content" falls
        // through to "title". A to-do without text under any of these keys is left out.
        for (const char *key : {"content", "title", "label", "text", "description"}) {
            content = jsonText(todo, key).trimmed();
            if (!content.isEmpty())
                break;
        }
        if (content.isEmpty())
            continue;
        // One line per to-do: its text can neither break the line nor close
        // the block.
        lines.append(statusPrefix(jsonText(todo, "status")) + QStringLiteral(": ")
                     + AiMarkupFence::asBlockLine(content));
    }
    return lines;
}

// Without a single usable to-do there is no block, rather than one holding just the marker.
std::optional<QString> AiCursorTodoStatusHelper::statusFenceFromToolArgs(const Json &args)
{
    const QStringList lines = statusLinesFromToolArgs(args);
    if (lines.isEmpty())
        return std::nullopt;
    // To-dos go into a status block, not an activity block, because their "word: text" lines are
    // meant for the status line reader.
    return QStringLiteral("\n```orvane-status\n") + marker() + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n```\n");
}

QString AiCursorTodoStatusHelper::upsertSynthesizedFence(const QString &text, const QString &block)
{
    // The opener must be the one statusFenceFromToolArgs writes, which differs from that of the
    // exploration and task blocks.
    return AiSynthesizedFence::upsert(text, block, marker(), QStringLiteral("```orvane-status"));
}

} // namespace orvane
