// The block steps of the stream handler: to-dos, sub-agent tasks,
// exploration and shell commands, each told to the turn as one entry of its
// synthesized block.

#include "app/ai/activity/ai_stream_handler.h"

#include "app/ai/markup/ai_cursor_explore_helper.h"
#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_todo_status_helper.h"
#include "app/core/clock.h"
#include "app/ai/model/cursor_stream_event.h"

namespace orvane {
namespace {

// Shortest gap between a command's recorded start and the current event that counts as a duration:
// 249 ms is passed on as no measurement, 250 ms as 250.
constexpr qint64 kShellMeasureFloorMs = 250;

QString blockText(const std::optional<QString> &value) { return value.value_or(QString()); }

// Prefers the label unless it is blank after trimming, then falls back to the model id as it
// stands. With neither set the result is an empty string.
QString turnDefaultModel(const AiActiveTurnSession &turn)
{
    const QString label = blockText(turn.modelLabel).trimmed();
    return label.isEmpty() ? blockText(turn.modelId) : label;
}

} // namespace

void AiStreamHandler::_upsertTodoFence(const CursorStreamEvent &event, TurnEventSink &turn)
{
    if (!blockText(event.toolName).toLower().contains(QLatin1String("todo")))
        return;
    // Running and finished spellings are both accepted, so the list can show when a call starts
    // and again when it ends. Any other status, an empty one included, leaves the block as it was.
    static const QStringList statuses{QStringLiteral("completed"), QStringLiteral("complete"),
                                      QStringLiteral("running"),   QStringLiteral("in_progress"),
                                      QStringLiteral("in-progress"), QStringLiteral("started")};
    if (!statuses.contains(blockText(event.toolStatus).trimmed().toLower()))
        return;
    const auto block = AiCursorTodoStatusHelper::statusFenceFromToolArgs(event.toolArgs.value_or(Json()));
    if (!block)
        return;
    // The key stays empty because a to-do change carries no call identity, unlike the task,
    // explore and command entries below.
    turn.apply(TurnActivityChanged{TurnActivityKind::todos, QString(), *block, std::nullopt, 0});
}

void AiStreamHandler::_upsertTaskFence(const CursorStreamEvent &event, TurnEventSink &turn)
{
    const QString toolName = blockText(event.toolName);
    if (!AiCursorTaskHelper::isTaskTool(toolName) || !AiCursorTaskHelper::shouldRecordStatus(blockText(event.toolStatus)))
        return;
    // The status is not an input of the key, though it is one of the line, so a start and an end
    // event with the same arguments, summary, call id and name give one key with two possible
    // texts.
    const QString key = AiCursorTaskHelper::dedupeKey(event.toolArgs, blockText(event.toolArgsSummary),
                                                      blockText(event.toolCallId), toolName);
    const auto line = AiCursorTaskHelper::activityLine(turnDefaultModel(turn.record()), toolName,
                                                       blockText(event.toolStatus), event.toolArgs,
                                                       blockText(event.toolArgsSummary));
    if (line)
        turn.apply(TurnActivityChanged{TurnActivityKind::task, key, *line, std::nullopt, 0});
}

void AiStreamHandler::_upsertTaskMessageFence(const CursorStreamEvent &event, TurnEventSink &turn)
{
    // These messages carry no tool call, so the trimmed text is both the content and the source of
    // the key. A blank message is dropped, as it would give neither.
    const QString text = blockText(event.taskText).trimmed();
    if (text.isEmpty())
        return;
    // Reads the event's own status, not the tool status used by _upsertTaskFence. Only an unset
    // status becomes "running"; one that is set but empty is passed on as it is.
    const auto line = AiCursorTaskHelper::activityLine(turnDefaultModel(turn.record()), QStringLiteral("task"),
                                                       event.status.value_or(QStringLiteral("running")),
                                                       std::nullopt, QString(), text);
    // Lowercasing makes repeats share an entry key: " Scan Tests " and "scan tests" both give
    // "msg:scan tests". The prefix marks keys that were made from message text.
    if (line)
        turn.apply(TurnActivityChanged{TurnActivityKind::task, QStringLiteral("msg:") + text.toLower(), *line,
                                       std::nullopt, 0});
}

void AiStreamHandler::_upsertExploreFence(const CursorStreamEvent &event, TurnEventSink &turn)
{
    const QString toolName = blockText(event.toolName);
    // Task tools belong to _upsertTaskFence. Leaving first keeps such a call out of the explore
    // list even if its name would also pass the explore test.
    if (AiCursorTaskHelper::isTaskTool(toolName))
        return;
    if (!AiCursorExploreHelper::isExploreTool(toolName)
        || !AiCursorExploreHelper::shouldRecordStatus(blockText(event.toolStatus)))
        return;
    // The call id is the preferred key; the one derived from arguments, summary and name only
    // stands in when the id is blank. The same key is used for the check and for the change below.
    QString key = blockText(event.toolCallId).trimmed();
    if (key.isEmpty())
        key = AiCursorExploreHelper::dedupeKey(event.toolArgs, blockText(event.toolArgsSummary), toolName);
    if (turn.record().exploreCallIds.contains(key))
        return;
    // A call is listed by the first of its events that yields a line.
    const auto line = AiCursorExploreHelper::exploreLineFromToolCall(event.toolArgs, blockText(event.toolArgsSummary),
                                                                     toolName);
    // Leaving before the change is applied means this event does not hand its key to the turn, so
    // a later event of the call with fuller arguments can still supply the line.
    if (!line)
        return;
    turn.apply(TurnActivityChanged{TurnActivityKind::explore, key, *line, std::nullopt, Clock::instance().nowMs()});
}

void AiStreamHandler::_upsertShellFence(const CursorStreamEvent &event, TurnEventSink &turn)
{
    const QString toolName = blockText(event.toolName);
    const QString callId = blockText(event.toolCallId).trimmed();
    // The call id is required because it looks up the start time and keys the entry. An event
    // without one cannot be tied to a command and is dropped.
    if (!AiCursorShellHelper::isShellTool(toolName) || !AiCursorShellHelper::shouldRecordStatus(blockText(event.toolStatus))
        || callId.isEmpty())
        return;
    const qint64 now = Clock::instance().nowMs();
    // The first event of a call finds no recorded start and uses the current time, which makes its
    // elapsed time 0 and its measurement unset.
    const qint64 startedAt = turn.record().commandStartedAt.value(callId, now);
    // With a start at 10000, an event at 12400 measures 2400 ms, while one at 10100 gives 100,
    // below the floor, and so no measurement. A negative gap, after the clock was set back, is
    // dropped the same way.
    const qint64 elapsed = now - startedAt;
    // A measured time beats the result's own figure, but a few milliseconds
    // between events of one call measure nothing.
    const std::optional<qint64> measured =
        elapsed >= kShellMeasureFloorMs ? std::optional<qint64>(elapsed) : std::nullopt;
    const auto activity = AiCursorShellHelper::activityFromToolCall(event.toolArgs, blockText(event.toolArgsSummary),
                                                                    event.toolResult, callId, toolName,
                                                                    blockText(event.toolStatus), measured);
    // Sends the start and not the current time, so later events of the call repeat the start they
    // found. The text is empty because the content travels in the activity.
    turn.apply(TurnActivityChanged{TurnActivityKind::command, callId, QString(), activity, startedAt});
}

void AiStreamHandler::_appendLiveShellOutput(const CursorStreamEvent &event, TurnEventSink &turn)
{
    // The chunk is not trimmed: spaces and line breaks are part of the output, and a chunk of only
    // a newline still counts.
    const QString chunk = blockText(event.text);
    if (chunk.isEmpty())
        return;
    const AiActiveTurnSession &seen = turn.record();
    // Output is assigned to the command the turn marks as live, not to an id from the event. The
    // id is a copy, so it stays valid while the turn's record changes in apply.
    const QString callId = blockText(seen.liveShellCommandId);
    // Both conditions must hold: a live command is named and it is still among the running ones.
    // Output that arrives after the command has left that set is dropped.
    if (callId.isEmpty() || !seen.runningCommands.contains(callId))
        return;
    turn.apply(TurnActivityChanged{TurnActivityKind::commandOutput, callId, chunk, std::nullopt,
                                   Clock::instance().nowMs()});
}

} // namespace orvane
