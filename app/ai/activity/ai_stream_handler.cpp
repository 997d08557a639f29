#include "app/ai/activity/ai_stream_handler.h"

#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_cursor_turn_phase_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/clock.h"
#include "app/ai/model/cursor_stream_event.h"

#include <QStringList>

namespace orvane {
namespace {

QString streamText(const std::optional<QString> &value) { return value.value_or(QString()); }

AiStreamHandler::AgentStopRules &agentStopRules()
{
    static AiStreamHandler::AgentStopRules rules;
    return rules;
}

} // namespace

void AiStreamHandler::installAgentStopRules(AgentStopRules rules) { agentStopRules() = std::move(rules); }

const AiStreamHandler::AgentStopRules &AiStreamHandler::installedAgentStopRules() { return agentStopRules(); }

std::optional<QString> AiStreamHandler::applyEvent(const CursorStreamEvent &event, AiActiveTurnSession &turn) const
{
    const bool repeat = event.seq && *event.seq > 0 && *event.seq <= turn.lastAppliedEventSeq;
    switch (event.kind) {
    case CursorStreamEventKind::agent: {
        const QString agentId = streamText(event.agentId).trimmed();
        if (!agentId.isEmpty())
            turn.agentId = agentId;
        return std::nullopt;
    }
    case CursorStreamEventKind::run: {
        // A resumed run replays its run event; the id still counts.
        const QString runId = streamText(event.runId).trimmed();
        if (!runId.isEmpty())
            turn.runId = runId;
        if (!repeat)
            _applyOrvaneSeq(event, turn);
        return std::nullopt;
    }
    case CursorStreamEventKind::message:
        if (repeat)
            return std::nullopt;
        _applyOrvaneSeq(event, turn);
        _applyMessage(event, turn);
        return std::nullopt;
    case CursorStreamEventKind::done: {
        if (repeat)
            return std::nullopt;
        _applyOrvaneSeq(event, turn);
        _closeThinkingFence(turn);
        const QString result = streamText(event.result).trimmed();
        const bool failed = _runFailed(event);
        if (!result.isEmpty() && !failed) {
            if (!turn.streamingLegBuffer.trimmed().isEmpty()) {
                if (streamText(turn.runSummaryText).trimmed().isEmpty()
                    && !turn.streamingLegBuffer.toLower().contains(result.toLower()))
                    turn.runSummaryText = result;
            } else {
                _appendAndMaterialize(turn, result);
            }
        }
        if (failed) {
            turn.runId.reset();
            const QString failure = _failureMessage(event);
            _noteAgentStopped(turn, failure);
            return failure;
        }
        if (event.durationMs && *event.durationMs > 0)
            turn.cachedStreamingStatusLabel = QStringLiteral("Finished in ")
                + QString::number(double(*event.durationMs) / 1000.0, 'f', 1) + QLatin1Char('s');
        turn.runId.reset();
        return std::nullopt;
    }
    case CursorStreamEventKind::error: {
        if (repeat)
            return std::nullopt;
        _applyOrvaneSeq(event, turn);
        _closeThinkingFence(turn);
        turn.runId.reset();
        const QString failure = event.errorMessage.value_or(QStringLiteral("agent_run_failed"));
        _noteAgentStopped(turn, failure);
        return failure;
    }
    }
    return std::nullopt;
}

void AiStreamHandler::_applyOrvaneSeq(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    if (event.seq && *event.seq > 0 && *event.seq > turn.lastAppliedEventSeq)
        turn.lastAppliedEventSeq = *event.seq;
}

void AiStreamHandler::_applyMessage(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    const QString type = streamText(event.messageType);
    if (type == QLatin1String("assistant")) {
        _closeThinkingFence(turn);
        _appendAndMaterialize(turn, streamText(event.text));
    } else if (type == QLatin1String("thinking")) {
        _applyThinking(event, turn);
    } else if (type == QLatin1String("tool_call")) {
        _applyToolCall(event, turn);
    } else if (type == QLatin1String("status")) {
        const auto label = AiCursorTurnPhaseHelper::labelForCursorRunStatus(event.text, event.status);
        if (label && !label->isEmpty())
            turn.cachedStreamingStatusLabel = label;
    } else if (type == QLatin1String("transport")) {
        const QString label = streamText(event.text).trimmed();
        if (!label.isEmpty())
            turn.cachedStreamingStatusLabel = label;
    } else if (type == QLatin1String("task")) {
        turn.cachedStreamingStatusLabel = _taskLabel(event.status, event.taskText);
        _upsertTaskMessageFence(event, turn);
    } else if (type == QLatin1String("system")) {
        if (!event.tools.isEmpty())
            turn.cachedStreamingStatusLabel = QStringLiteral("Tools: ") + QString::number(event.tools.size());
    } else if (type == QLatin1String("shell_output_delta")) {
        _appendLiveShellOutput(event, turn);
    } else if (type == QLatin1String("token_delta")) {
        if (event.tokenDelta && *event.tokenDelta > 0)
            turn.tokenDeltaTotal += *event.tokenDelta;
    } else if (type == QLatin1String("summary")) {
        const QString summary = streamText(event.text).trimmed();
        if (!summary.isEmpty())
            turn.runSummaryText = summary;
    }
}

std::optional<QString> AiStreamHandler::_taskLabel(const std::optional<QString> &status,
                                                   const std::optional<QString> &taskText)
{
    const QString text = streamText(taskText).trimmed();
    if (!text.isEmpty())
        return text;
    const QString state = streamText(status).trimmed();
    if (!state.isEmpty())
        return QStringLiteral("Task: ") + state;
    return std::nullopt;
}

void AiStreamHandler::_applyThinking(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    QString text = streamText(event.text).trimmed();
    if (event.thinkingDurationMs && *event.thinkingDurationMs > 0)
        turn.thinkingDurationMs = *event.thinkingDurationMs;
    if (text.isEmpty())
        return;
    turn.sawThinking = true;
    if (!turn.thinkingFenceOpen) {
        turn.appendStreamingChunk(QStringLiteral("\n```orvane-thinking\n"));
        turn.thinkingFenceOpen = true;
        turn.thinkingStartedAt = Clock::instance().nowMs();
        turn.clearLiveThinking();
    }
    if (text.contains(QLatin1Char('\n')))
        text = AiChatDisplayHelper::flowThinkingProseForDisplay(text);
    // Thinking text can never close its own block.
    text = AiMarkupFence::withoutFenceTicks(text);
    if (text.isEmpty())
        return;
    const QString chunk = turn.legEndsWithWhitespace ? text : QLatin1Char(' ') + text;
    turn.appendStreamingChunk(chunk);
    turn.pushLiveThinking(chunk);
    turn.materializeStreamingLegText();
}

std::optional<qint64> AiStreamHandler::_durationForThisThought(const AiActiveTurnSession &turn)
{
    std::optional<qint64> measured;
    if (turn.thinkingStartedAt)
        measured = Clock::instance().nowMs() - *turn.thinkingStartedAt;
    const qint64 reported = turn.thinkingDurationMs.value_or(0);
    // The agent's own figure wins unless it is far beyond what was seen.
    if (measured && *measured >= 250)
        return reported > 0 && reported <= *measured + 1500 ? reported : *measured;
    if (reported > 0)
        return reported;
    if (measured && *measured > 0)
        return measured;
    return std::nullopt;
}

void AiStreamHandler::_closeThinkingFence(AiActiveTurnSession &turn)
{
    if (!turn.thinkingFenceOpen)
        return;
    const auto duration = _durationForThisThought(turn);
    if (duration && *duration > 0)
        turn.appendStreamingChunk(QStringLiteral("\nduration_ms: ") + QString::number(*duration));
    // Readers end the block at the first backticks and take the duration
    // line off its end, so the backticks follow the last text directly.
    turn.appendStreamingChunk(QStringLiteral("```\n"));
    turn.thinkingFenceOpen = false;
    turn.thinkingStartedAt.reset();
    turn.thinkingDurationMs.reset();
    turn.materializeStreamingLegText();
}

bool AiStreamHandler::_runFailed(const CursorStreamEvent &event)
{
    const QString status = streamText(event.runStatus).trimmed().toLower();
    if (status == QLatin1String("error") || status == QLatin1String("cancelled") || status == QLatin1String("expired"))
        return true;
    return !streamText(event.errorCode).trimmed().isEmpty() || !streamText(event.errorMessage).trimmed().isEmpty();
}

QString AiStreamHandler::_failureMessage(const CursorStreamEvent &event)
{
    const QString message = streamText(event.errorMessage).trimmed();
    if (!message.isEmpty())
        return message;
    const QString result = streamText(event.result).trimmed();
    if (!result.isEmpty())
        return result;
    const QString status = streamText(event.runStatus).trimmed();
    if (!status.isEmpty())
        return QStringLiteral("agent_run_failed (") + status + QLatin1Char(')');
    return QStringLiteral("agent_run_failed");
}

void AiStreamHandler::_noteAgentStopped(AiActiveTurnSession &turn, const QString &failure)
{
    const AgentStopRules &rules = agentStopRules();
    if (!rules.isAgentProcessDeath || !rules.userMessageFor || !rules.isAgentProcessDeath(failure))
        return;
    const QString sentence = rules.userMessageFor(failure);
    if (turn.streamingLegBuffer.contains(sentence))
        return;
    _appendAndMaterialize(turn, QStringLiteral("\n\n") + sentence + QLatin1Char('\n'));
}

void AiStreamHandler::_applyToolCall(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    _closeThinkingFence(turn);
    turn.sawToolCall = true;
    const QString toolName = event.toolName.value_or(QStringLiteral("tool"));
    const QString status = event.toolStatus.value_or(QStringLiteral("running"));
    const QString lowerName = toolName.toLower();
    const std::optional<QString> summary =
        lowerName.contains(QLatin1String("todo")) ? std::nullopt : event.toolArgsSummary;
    turn.cachedStreamingStatusLabel = AiCursorToolLabelHelper::progressLabel(toolName, status, event.toolArgs, summary);
    if (lowerName.contains(QLatin1String("task"))) {
        const QString taskSummary = streamText(event.toolArgsSummary).trimmed();
        turn.cachedStreamingStatusLabel = taskSummary.isEmpty()
            ? AiCursorToolLabelHelper::progressLabel(QStringLiteral("Task"), status)
            : QStringLiteral("Task: ") + taskSummary;
    }
    _captureCreatePlan(event, turn);
    _captureSdkModeSwitch(event, turn);
    _upsertTodoFence(event, turn);
    _upsertTaskFence(event, turn);
    _upsertExploreFence(event, turn);
    _upsertFileDiffFence(event, turn);
    _upsertShellFence(event, turn);
}

void AiStreamHandler::_captureCreatePlan(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    const auto body = AiCursorModeContract::planBodyFromToolCall(event.toolArgs.value_or(Json()),
                                                                 event.toolResult.value_or(Json()), event.toolName);
    if (body && !body->isEmpty())
        turn.capturedPlanBody = body;
}

void AiStreamHandler::_captureSdkModeSwitch(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    const auto target = AiCursorModeContract::switchModeTargetFromToolCall(
        event.toolArgs.value_or(Json()), event.toolResult.value_or(Json()), event.toolName);
    if (target && !target->isEmpty())
        turn.pendingModeSwitch = target;
}

void AiStreamHandler::_upsertFileDiffFence(const CursorStreamEvent &event, AiActiveTurnSession &turn)
{
    static const QStringList editStatuses{QStringLiteral("running"),   QStringLiteral("in_progress"),
                                          QStringLiteral("completed"), QStringLiteral("complete"),
                                          QStringLiteral("success"),   QStringLiteral("error")};
    if (!AiCursorEditPathsHelper::isFileEditTool(event.toolName)
        || !editStatuses.contains(event.toolStatus.value_or(QString()).trimmed().toLower()))
        return;
    AiFileContents baselines;
    for (auto it = turn.streamBaselineFiles.cbegin(); it != turn.streamBaselineFiles.cend(); ++it)
        baselines.append({it.key(), it.value()});
    const QList<AiFileDiffActivity> cards = AiCursorFileDiffHelper::activitiesFromToolCall(
        event.toolArgs, baselines, event.toolResult, event.toolName, event.toolStatus);
    if (cards.isEmpty())
        return;
    const bool applied = AiCursorEditPathsHelper::shouldRecordToolStatus(event.toolStatus);
    _rewriteLeg(turn, [&](QString text) {
        for (const AiFileDiffActivity &card : cards) {
            const QString path = card.pathHint.trimmed();
            if (path.isEmpty())
                continue;
            if (const auto block = AiCursorFileDiffHelper::fileDiffFenceFromActivity(card))
                text = AiCursorFileDiffHelper::upsertSynthesizedFence(text, *block, card.pathHint);
            // The first text seen before a file's edit is its baseline for
            // the whole turn; later edits start from the agent's own writes.
            if (card.oldContent && !card.oldContent->isEmpty() && !turn.streamBaselineFiles.contains(card.pathHint))
                turn.streamBaselineFiles.insert(card.pathHint, *card.oldContent);
            if (applied)
                turn.streamAppliedFilePaths.insert(card.pathHint);
        }
        return text;
    });
}

void AiStreamHandler::_appendAndMaterialize(AiActiveTurnSession &turn, const QString &chunk)
{
    turn.appendStreamingChunk(chunk);
    turn.materializeStreamingLegText();
}

} // namespace orvane
