// The block steps of the stream handler: to-dos, sub-agent tasks,
// exploration and shell commands, each kept as one synthesized block.

#include "app/ai/activity/ai_stream_handler.h"

#include "app/ai/markup/ai_cursor_explore_helper.h"
#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_todo_status_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/core/clock.h"
#include "app/ai/model/cursor_stream_event.h"

namespace orvane {
namespace {

constexpr qint64 kShellMeasureFloorMs = 250;
constexpr qint64 kLiveShellFlushMs = 300;
constexpr qsizetype kLiveShellChars = 6000;
constexpr qsizetype kLiveShellLines = 30;

QString blockText(const std::optional<QString> &value) { return value.value_or(QString()); }

QString turnDefaultModel(const AiActiveTurnSession &turn)
{
    const QString label = blockText(turn.modelLabel).trimmed();
    return label.isEmpty() ? blockText(turn.modelId) : label;
}

} // namespace

void AiStreamHandler::_upsertTodoFence(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    if (!blockText(event.toolName).toLower().contains(QLatin1String("todo")))
        return;
    static const QStringList statuses{QStringLiteral("completed"), QStringLiteral("complete"),
                                      QStringLiteral("running"),   QStringLiteral("in_progress"),
                                      QStringLiteral("in-progress"), QStringLiteral("started")};
    if (!statuses.contains(blockText(event.toolStatus).trimmed().toLower()))
        return;
    const auto block = AiCursorTodoStatusHelper::statusFenceFromToolArgs(event.toolArgs.value_or(Json()));
    if (!block)
        return;
    _rewriteLeg(turn, [&](const QString &text) { return AiCursorTodoStatusHelper::upsertSynthesizedFence(text, *block); });
}

void AiStreamHandler::_storeTaskLine(AiActiveTurnSession &turn, const QString &key, const QString &line)
{
    // The lines keep the order in which their tasks first appeared; the map
    // only finds a task's current line.
    const auto existing = turn.taskLinesById.constFind(key);
    const qsizetype at = existing == turn.taskLinesById.constEnd() ? -1 : turn.taskLines.indexOf(*existing);
    if (at >= 0)
        turn.taskLines[at] = line;
    else
        turn.taskLines.append(line);
    turn.taskLinesById.insert(key, line);
    const QString block = AiCursorTaskHelper::activityFenceFromLines(turn.taskLines);
    _rewriteLeg(turn, [&](const QString &text) { return AiCursorTaskHelper::upsertSynthesizedFence(text, block); });
}

void AiStreamHandler::_upsertTaskFence(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    const QString toolName = blockText(event.toolName);
    if (!AiCursorTaskHelper::isTaskTool(toolName) || !AiCursorTaskHelper::shouldRecordStatus(blockText(event.toolStatus)))
        return;
    const QString key = AiCursorTaskHelper::dedupeKey(event.toolArgs, blockText(event.toolArgsSummary),
                                                      blockText(event.toolCallId), toolName);
    const auto line = AiCursorTaskHelper::activityLine(turnDefaultModel(turn), toolName, blockText(event.toolStatus),
                                                       event.toolArgs, blockText(event.toolArgsSummary));
    if (line)
        _storeTaskLine(turn, key, *line);
}

void AiStreamHandler::_upsertTaskMessageFence(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    const QString text = blockText(event.taskText).trimmed();
    if (text.isEmpty())
        return;
    const auto line = AiCursorTaskHelper::activityLine(turnDefaultModel(turn), QStringLiteral("task"),
                                                       event.status.value_or(QStringLiteral("running")),
                                                       std::nullopt, QString(), text);
    if (line)
        _storeTaskLine(turn, QStringLiteral("msg:") + text.toLower(), *line);
}

void AiStreamHandler::_upsertExploreFence(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    const QString toolName = blockText(event.toolName);
    if (AiCursorTaskHelper::isTaskTool(toolName))
        return;
    if (!AiCursorExploreHelper::isExploreTool(toolName)
        || !AiCursorExploreHelper::shouldRecordStatus(blockText(event.toolStatus)))
        return;
    QString key = blockText(event.toolCallId).trimmed();
    if (key.isEmpty())
        key = AiCursorExploreHelper::dedupeKey(event.toolArgs, blockText(event.toolArgsSummary), toolName);
    if (turn.exploreCallIds.contains(key))
        return;
    // A call is listed by the first of its events that yields a line.
    const auto line = AiCursorExploreHelper::exploreLineFromToolCall(event.toolArgs, blockText(event.toolArgsSummary),
                                                                     toolName);
    if (!line)
        return;
    const qint64 now = Clock::instance().nowMs();
    turn.exploreCallIds.insert(key);
    turn.exploreLines.append(*line);
    if (!turn.exploreStartedAt)
        turn.exploreStartedAt = now;
    QStringList lines = turn.exploreLines;
    const qint64 elapsed = now - *turn.exploreStartedAt;
    if (elapsed > 0)
        lines.append(QStringLiteral("duration_ms: ") + QString::number(elapsed));
    const auto block = AiCursorExploreHelper::activityFenceFromLines(lines);
    if (!block)
        return;
    _rewriteLeg(turn, [&](const QString &text) { return AiCursorExploreHelper::upsertSynthesizedFence(text, *block); });
}

void AiStreamHandler::_upsertShellFence(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    const QString toolName = blockText(event.toolName);
    const QString callId = blockText(event.toolCallId).trimmed();
    if (!AiCursorShellHelper::isShellTool(toolName) || !AiCursorShellHelper::shouldRecordStatus(blockText(event.toolStatus))
        || callId.isEmpty())
        return;
    const qint64 now = Clock::instance().nowMs();
    if (!turn.commandStartedAt.contains(callId))
        turn.commandStartedAt.insert(callId, now);
    const qint64 elapsed = now - turn.commandStartedAt.value(callId);
    // A measured time beats the result's own figure, but a few milliseconds
    // between events of one call measure nothing.
    const std::optional<qint64> measured =
        elapsed >= kShellMeasureFloorMs ? std::optional<qint64>(elapsed) : std::nullopt;
    const auto activity = AiCursorShellHelper::activityFromToolCall(event.toolArgs, blockText(event.toolArgsSummary),
                                                                    event.toolResult, callId, toolName,
                                                                    blockText(event.toolStatus), measured);
    if (!activity)
        return;
    if (activity->isRunning) {
        turn.liveShellCommandId = callId;
        turn.runningCommands.insert(callId, *activity);
    } else {
        if (turn.liveShellCommandId == callId)
            turn.liveShellCommandId.reset();
        turn.runningCommands.remove(callId);
        turn.liveShellOutput.remove(callId);
    }
    const auto block = AiCursorShellHelper::commandFenceFromActivity(*activity);
    if (!block)
        return;
    _rewriteLeg(turn, [&](const QString &text) {
        return AiCursorShellHelper::upsertSynthesizedFence(activity->id, text, *block);
    });
}

void AiStreamHandler::_appendLiveShellOutput(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    const QString chunk = blockText(event.text);
    if (chunk.isEmpty())
        return;
    const QString callId = blockText(turn.liveShellCommandId);
    if (callId.isEmpty() || !turn.runningCommands.contains(callId))
        return;
    QString &buffer = turn.liveShellOutput[callId];
    buffer = safeRight(buffer + chunk, kLiveShellChars);
    const qint64 now = Clock::instance().nowMs();
    // Rewriting the block on every delta would redraw the reply for each
    // line; output waits in the buffer until the next rewrite.
    if (now - turn.lastShellOutputPatchAt < kLiveShellFlushMs)
        return;
    turn.lastShellOutputPatchAt = now;
    QStringList lines;
    for (const QString &line : buffer.split(QLatin1Char('\n'))) {
        const QString kept = withoutTrailingSpace(line);
        if (!kept.isEmpty())
            lines.append(kept);
    }
    if (lines.size() > kLiveShellLines)
        lines = lines.mid(lines.size() - kLiveShellLines);
    AiCommandActivity live = turn.runningCommands.value(callId);
    live.outputLines = lines;
    live.isRunning = true;
    live.succeeded = false;
    live.failed = false;
    live.durationMs.reset();
    const auto block = AiCursorShellHelper::commandFenceFromActivity(live);
    if (!block)
        return;
    _rewriteLeg(turn, [&](const QString &text) { return AiCursorShellHelper::upsertSynthesizedFence(live.id, text, *block); });
}

} // namespace orvane
