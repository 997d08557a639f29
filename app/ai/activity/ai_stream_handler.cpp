/*
 * Translates the events of an agent stream into turn events for a sink, and reads the sink's
 * record to decide what still applies. applyEvent drops replays by sequence number and sends
 * messages on by type; a tool call sets the phase label, is reported to the turn and then passes
 * through the block steps. The thinking block spans several events: the first thought opens it,
 * and it has to be closed before reply text, a tool's block or the end of the run is written. The
 * stop rules are shared by the whole process and have to be installed before a failure can be
 * explained through them.
 */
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
    // Created on first use, so installing and reading work in either order. The later assignment
    // takes no lock, so it has to be over before other threads read the rules.
    static AiStreamHandler::AgentStopRules rules;
    return rules;
}

} // namespace

void AiStreamHandler::installAgentStopRules(AgentStopRules rules) { agentStopRules() = std::move(rules); }

const AiStreamHandler::AgentStopRules &AiStreamHandler::installedAgentStopRules() { return agentStopRules(); }

std::optional<QString> AiStreamHandler::applyEvent(const CursorStreamEvent &event, TurnEventSink &turn) const
{
    const AiActiveTurnSession &seen = turn.record();
    // With 12 as the last applied number, events 12 and 9 are repeats and 13 is new. An event with
    // no number, or with zero, is not treated as a repeat and is applied whenever it arrives.
    const bool repeat = event.seq && *event.seq > 0 && *event.seq <= seen.lastAppliedEventSeq;
    switch (event.kind) {
    case CursorStreamEventKind::agent: {
        const QString agentId = streamText(event.agentId).trimmed();
        // Agent events skip the repeat check and leave the sequence where it is, so a replay can
        // still supply the id.
        if (!agentId.isEmpty())
            turn.apply(TurnRunAdvanced{agentId, std::nullopt, std::nullopt});
        return std::nullopt;
    }
    case CursorStreamEventKind::run: {
        // A resumed run replays its run event; the id still counts.
        const QString runId = streamText(event.runId).trimmed();
        if (!runId.isEmpty())
            turn.apply(TurnRunAdvanced{std::nullopt, runId, std::nullopt});
        if (!repeat)
            _applyOrvaneSeq(event, turn);
        return std::nullopt;
    }
    case CursorStreamEventKind::message:
        if (repeat)
            return std::nullopt;
        // The number is recorded before the type is looked at, so a message type that
        // _applyMessage does not handle still moves the sequence on.
        _applyOrvaneSeq(event, turn);
        _applyMessage(event, turn);
        return std::nullopt;
    case CursorStreamEventKind::done: {
        if (repeat)
            return std::nullopt;
        _applyOrvaneSeq(event, turn);
        // Closed before the result is considered, or a result appended below would become part of
        // the thinking block.
        _closeThinkingFence(turn);
        const QString result = streamText(event.result).trimmed();
        const bool failed = _runFailed(event);
        if (!result.isEmpty() && !failed) {
            // When the leg already holds text, the result is not appended a second time. It
            // becomes the summary, provided none is noted and the leg lacks it, ignoring case:
            // after "All tests pass. Done." the result "done." adds nothing.
            if (!seen.streamingLegBuffer.trimmed().isEmpty()) {
                if (streamText(seen.runSummaryText).trimmed().isEmpty()
                    && !seen.streamingLegBuffer.toLower().contains(result.toLower()))
                    turn.apply(TurnSummaryNoted{result});
            } else {
                // The leg is blank, so the final result is the reply itself.
                _appendReply(turn, result);
            }
        }
        if (failed) {
            const QString failure = _failureMessage(event);
            // The explanation goes into the reply text before the turn is told that it failed.
            _noteAgentStopped(turn, failure);
            turn.apply(TurnFailed{failure});
            return failure;
        }
        // A zero or negative duration is passed on as unknown.
        turn.apply(TurnFinished{event.durationMs && *event.durationMs > 0 ? event.durationMs : std::nullopt});
        return std::nullopt;
    }
    case CursorStreamEventKind::error: {
        if (repeat)
            return std::nullopt;
        _applyOrvaneSeq(event, turn);
        _closeThinkingFence(turn);
        // The fixed text stands in for an absent message alone; a present but empty one is
        // returned as it is, and still counts as a failure because the optional holds a value.
        const QString failure = event.errorMessage.value_or(QStringLiteral("agent_run_failed"));
        _noteAgentStopped(turn, failure);
        turn.apply(TurnFailed{failure});
        return failure;
    }
    }
    return std::nullopt;
}

void AiStreamHandler::_applyOrvaneSeq(const CursorStreamEvent &event, TurnEventSink &turn)
{
    // The sequence moves forward and not back: a late event 9 leaves a recorded 12 in place.
    if (event.seq && *event.seq > 0 && *event.seq > turn.record().lastAppliedEventSeq)
        turn.apply(TurnRunAdvanced{std::nullopt, std::nullopt, event.seq});
}

void AiStreamHandler::_appendReply(TurnEventSink &turn, const QString &text)
{
    turn.apply(TurnTextAppended{text, TurnTextKind::reply, std::nullopt});
}

void AiStreamHandler::_setPhase(TurnEventSink &turn, std::optional<QString> label)
{
    turn.apply(TurnPhaseChanged{std::move(label)});
}

void AiStreamHandler::_applyMessage(const CursorStreamEvent &event, TurnEventSink &turn)
{
    const QString type = streamText(event.messageType);
    if (type == QLatin1String("assistant")) {
        // Ends the thoughts first so that the answer starts outside their block. The answer's text
        // is not trimmed, which keeps the spaces between streamed pieces.
        _closeThinkingFence(turn);
        _appendReply(turn, streamText(event.text));
    } else if (type == QLatin1String("thinking")) {
        _applyThinking(event, turn);
    } else if (type == QLatin1String("tool_call")) {
        _applyToolCall(event, turn);
    } else if (type == QLatin1String("status")) {
        const auto label = AiCursorTurnPhaseHelper::labelForCursorRunStatus(event.text, event.status);
        // A status without a usable label sends nothing, whereas a task message below passes its
        // label on even when there is none.
        if (label && !label->isEmpty())
            _setPhase(turn, label);
    } else if (type == QLatin1String("transport")) {
        const QString label = streamText(event.text).trimmed();
        if (!label.isEmpty())
            _setPhase(turn, label);
    } else if (type == QLatin1String("task")) {
        _setPhase(turn, _taskLabel(event.status, event.taskText));
        _upsertTaskMessageFence(event, turn);
    } else if (type == QLatin1String("system")) {
        if (!event.tools.isEmpty())
            _setPhase(turn, QStringLiteral("Tools: ") + QString::number(event.tools.size()));
    } else if (type == QLatin1String("shell_output_delta")) {
        _appendLiveShellOutput(event, turn);
    } else if (type == QLatin1String("token_delta")) {
        // Each event carries an increment, and zero or negative ones are dropped.
        if (event.tokenDelta && *event.tokenDelta > 0)
            turn.apply(TurnUsageReported{std::nullopt, *event.tokenDelta});
    } else if (type == QLatin1String("summary")) {
        const QString summary = streamText(event.text).trimmed();
        if (!summary.isEmpty())
            turn.apply(TurnSummaryNoted{summary});
    }
}

std::optional<QString> AiStreamHandler::_taskLabel(const std::optional<QString> &status,
                                                   const std::optional<QString> &taskText)
{
    // The task's own text wins over its status; with no text, a status of "running" reads "Task:
    // running".
    const QString text = streamText(taskText).trimmed();
    if (!text.isEmpty())
        return text;
    const QString state = streamText(status).trimmed();
    if (!state.isEmpty())
        return QStringLiteral("Task: ") + state;
    return std::nullopt;
}

void AiStreamHandler::_applyThinking(const CursorStreamEvent &event, TurnEventSink &turn)
{
    QString text = streamText(event.text).trimmed();
    const std::optional<qint64> reported =
        event.thinkingDurationMs && *event.thinkingDurationMs > 0 ? event.thinkingDurationMs : std::nullopt;
    if (text.isEmpty()) {
        // A duration that arrives without text is still reported, but does not open a block.
        if (reported)
            turn.apply(TurnTextAppended{QString(), TurnTextKind::thinking, reported});
        return;
    }
    // Later thoughts find the block open and add just their text, so one block gathers them until
    // something closes it.
    if (!turn.record().thinkingFenceOpen)
        turn.apply(TurnTextAppended{QStringLiteral("\n```orvane-thinking\n"), TurnTextKind::thinkingOpened, std::nullopt});
    if (text.contains(QLatin1Char('\n')))
        text = AiChatDisplayHelper::flowThinkingProseForDisplay(text);
    // Thinking text can never close its own block.
    text = AiMarkupFence::withoutFenceTicks(text);
    // Removing backticks can leave nothing. The opening line has been written by then, so the
    // block stays open for the next thought or for closing.
    if (text.isEmpty()) {
        if (reported)
            turn.apply(TurnTextAppended{QString(), TurnTextKind::thinking, reported});
        return;
    }
    // Trimming took away the space between two chunks, so one is put back: "check" and "the path"
    // become "check the path". Right after the line break of the opening line none is needed.
    const QString chunk = turn.record().legEndsWithWhitespace ? text : QLatin1Char(' ') + text;
    turn.apply(TurnTextAppended{chunk, TurnTextKind::thinking, reported});
}

std::optional<qint64> AiStreamHandler::_durationForThisThought(const AiActiveTurnSession &turn)
{
    // From 250 ms of measured time on, the reported figure may exceed the measured one by at most
    // 1500. With 2000 measured, 3400 reported is kept, while 9000 gives 2000.
    std::optional<qint64> measured;
    if (turn.thinkingStartedAt)
        measured = Clock::instance().nowMs() - *turn.thinkingStartedAt;
    const qint64 reported = turn.thinkingDurationMs.value_or(0);
    // The agent's own figure wins unless it is far beyond what was seen.
    if (measured && *measured >= 250)
        return reported > 0 && reported <= *measured + 1500 ? reported : *measured;
    // Without a measurement, or with one under 250 ms, the reported figure is taken unchecked: 40
    // measured and 1800 reported give 1800.
    if (reported > 0)
        return reported;
    // With nothing reported, even a short measurement such as 40 is used. A clock set back can
    // make it negative, which gives no duration.
    if (measured && *measured > 0)
        return measured;
    return std::nullopt;
}

void AiStreamHandler::_closeThinkingFence(TurnEventSink &turn)
{
    const AiActiveTurnSession &seen = turn.record();
    // Callers need not check for an open block themselves; without one this writes nothing.
    if (!seen.thinkingFenceOpen)
        return;
    const auto duration = _durationForThisThought(seen);
    // Readers end the block at the first backticks and take the duration
    // line off its end, so the backticks follow the last text directly.
    QString closing;
    if (duration && *duration > 0)
        closing = QStringLiteral("\nduration_ms: ") + QString::number(*duration);
    closing += QStringLiteral("```\n");
    turn.apply(TurnTextAppended{closing, TurnTextKind::thinkingClosed, std::nullopt});
}

bool AiStreamHandler::_runFailed(const CursorStreamEvent &event)
{
    // Status is compared without regard to case or outer spaces. An error code or message also
    // means failure, whatever the status says.
    const QString status = streamText(event.runStatus).trimmed().toLower();
    if (status == QLatin1String("error") || status == QLatin1String("cancelled") || status == QLatin1String("expired"))
        return true;
    return !streamText(event.errorCode).trimmed().isEmpty() || !streamText(event.errorMessage).trimmed().isEmpty();
}

QString AiStreamHandler::_failureMessage(const CursorStreamEvent &event)
{
    // The most specific text wins: message, then result, then status, as in "agent_run_failed
    // (expired)". An error code makes a run fail but does not appear in this text.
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

void AiStreamHandler::_noteAgentStopped(TurnEventSink &turn, const QString &failure)
{
    const AgentStopRules &rules = agentStopRules();
    // Both rules must be present before either is called, since calling an empty std::function
    // throws. Other failures add no sentence to the reply.
    if (!rules.isAgentProcessDeath || !rules.userMessageFor || !rules.isAgentProcessDeath(failure))
        return;
    const QString sentence = rules.userMessageFor(failure);
    // An error event and a failed done event both come through here, so the same sentence could
    // otherwise appear twice in one leg.
    if (turn.record().streamingLegBuffer.contains(sentence))
        return;
    _appendReply(turn, QStringLiteral("\n\n") + sentence + QLatin1Char('\n'));
}

void AiStreamHandler::_applyToolCall(const CursorStreamEvent &event, TurnEventSink &turn)
{
    // Must come before the block steps at the end, or their blocks would be written inside the
    // thoughts.
    _closeThinkingFence(turn);
    const QString toolName = event.toolName.value_or(QStringLiteral("tool"));
    // These defaults serve the label. The file diff step reads the event's own status, so a call
    // without one gets a label but no diff block.
    const QString status = event.toolStatus.value_or(QStringLiteral("running"));
    const QString lowerName = toolName.toLower();
    const std::optional<QString> summary =
        lowerName.contains(QLatin1String("todo")) ? std::nullopt : event.toolArgsSummary;
    std::optional<QString> label = AiCursorToolLabelHelper::progressLabel(toolName, status, event.toolArgs, summary);
    // Matches any name containing "task" and replaces the label made above; a summary of "write
    // tests" gives "Task: write tests".
    if (lowerName.contains(QLatin1String("task"))) {
        const QString taskSummary = streamText(event.toolArgsSummary).trimmed();
        label = taskSummary.isEmpty() ? AiCursorToolLabelHelper::progressLabel(QStringLiteral("Task"), status)
                                      : QStringLiteral("Task: ") + taskSummary;
    }
    _setPhase(turn, std::move(label));
    TurnToolCalled called;
    const Json args = event.toolArgs.value_or(Json());
    const Json result = event.toolResult.value_or(Json());
    if (auto body = AiCursorModeContract::planBodyFromToolCall(args, result, event.toolName); body && !body->isEmpty())
        called.planBody = std::move(body);
    if (auto target = AiCursorModeContract::switchModeTargetFromToolCall(args, result, event.toolName);
        target && !target->isEmpty())
        called.modeSwitch = std::move(target);
    // Sent for every tool call, even when it holds neither a plan nor a mode switch.
    turn.apply(called);
    _upsertTodoFence(event, turn);
    _upsertTaskFence(event, turn);
    _upsertExploreFence(event, turn);
    _upsertFileDiffFence(event, turn);
    _upsertShellFence(event, turn);
}

void AiStreamHandler::_upsertFileDiffFence(const CursorStreamEvent &event, TurnEventSink &turn)
{
    // Failed edits are listed too, so they can still show a block; an unlisted or missing status
    // ends the step.
    static const QStringList editStatuses{QStringLiteral("running"),   QStringLiteral("in_progress"),
                                          QStringLiteral("completed"), QStringLiteral("complete"),
                                          QStringLiteral("success"),   QStringLiteral("error")};
    if (!AiCursorEditPathsHelper::isFileEditTool(event.toolName)
        || !editStatuses.contains(event.toolStatus.value_or(QString()).trimmed().toLower()))
        return;
    // The baselines are gathered before any change below is applied, so all cards of one call are
    // built from the same earlier contents.
    AiFileContents baselines;
    const QMap<QString, QString> &seen = turn.streamBaselines();
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        baselines.append({it.key(), it.value()});
    const QList<AiFileDiffActivity> cards = AiCursorFileDiffHelper::activitiesFromToolCall(
        event.toolArgs, baselines, event.toolResult, event.toolName, event.toolStatus);
    // One verdict for the whole call, shared by all its files.
    const bool applied = AiCursorEditPathsHelper::shouldRecordToolStatus(event.toolStatus);
    for (const AiFileDiffActivity &card : cards) {
        if (card.pathHint.trimmed().isEmpty())
            continue;
        TurnFileChanged changed;
        changed.path = card.pathHint;
        changed.block = AiCursorFileDiffHelper::fileDiffFenceFromActivity(card);
        // Empty old contents are left unset, so the turn cannot tell them from unknown ones.
        if (card.oldContent && !card.oldContent->isEmpty())
            changed.oldContent = card.oldContent;
        changed.applied = applied;
        // One event per file: a call that edits three files with known paths sends three.
        turn.apply(changed);
    }
}

} // namespace orvane
