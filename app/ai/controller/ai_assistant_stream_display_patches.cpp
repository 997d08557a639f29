/*
 * Changes the live display of a streaming reply without parsing its text again. A patch stores the
 * new phase label on the turn, takes the current display or an empty streaming one, builds a
 * changed version and puts that back on the turn before asking for a redraw. The step helpers read
 * the turn's record and return new values, so they leave the turn itself untouched.
 */
#include "app/ai/controller/ai_assistant_stream_display.h"

#include "app/ai/activity/ai_cursor_turn_phase_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_active_turn_session.h"

namespace orvane {

// ---- Patches of the live reply -------------------------------------------------------------

void AiAssistantStreamDisplay::_notifyStreamSurface(const TurnScope &scope)
{
    const std::shared_ptr<TurnSession> bound = m_core._boundTurn(scope);
    _notifyStreamSurface(bound ? bound->record().chatId : m_core._turn(scope).record().chatId);
}

void AiAssistantStreamDisplay::_patchStreamDisplayForTurnPhase(const TurnScope &scope, const QString &phase)
{
    TurnSession &turn = m_core._turn(scope);
    turn.setPhaseLabel(phase);
    const ParsedAiChatDisplay previous = turn.streamDisplay().value_or(ParsedAiChatDisplay::empty(true));
    // Computed after the label is stored, so the steps are derived from the turn's record as it
    // stands in the new phase.
    const QList<AiStatusStep> steps =
        _orchestrationStatusSteps(turn.record(), previous.activities, previous.statusSteps);
    // With no steps, no plan and no orchestration shown, the stored display stays as it was and
    // just the redraw is requested. With a plan or orchestration, even an empty step list is
    // written to the display.
    if (steps.isEmpty() && !turn.record().activeTurnPlan && !turn.record().cursorOrchestrationDisplayActive) {
        _notifyStreamSurface(scope);
        return;
    }
    ParsedAiChatDisplay next = previous;
    next.statusSteps = steps;
    next.streamingStatusLabel = phase;
    next.isStreaming = true;
    turn.replaceStreamDisplay(next);
    _notifyStreamSurface(scope);
}

QList<AiStatusStep> AiAssistantStreamDisplay::_statusStepsForStreamDisplay(const AiActiveTurnSession &turn,
                                                                          const QList<AiStatusStep> &steps)
{
    // Steps already present win over the label: a display holding two steps gets those two back
    // whatever the phase is now. The label and plan are consulted for an empty list.
    if (!steps.isEmpty())
        return steps;
    // Points into the turn's own optional, so it is valid only while the turn keeps that plan;
    // null stands for no plan.
    const AiTurnPlan *plan = turn.activeTurnPlan ? &*turn.activeTurnPlan : nullptr;
    return AiCursorTurnPhaseHelper::buildStatusSteps(turn.cachedStreamingStatusLabel.value_or(QString()), plan);
}

QList<AiStatusStep> AiAssistantStreamDisplay::_orchestrationStatusSteps(const AiActiveTurnSession &turn,
                                                                       const AiActivityItemList &activities,
                                                                       const QList<AiStatusStep> &steps)
{
    if (!turn.cursorOrchestrationDisplayActive)
        return _statusStepsForStreamDisplay(turn, steps);
    const AiTurnPlan *plan = turn.activeTurnPlan ? &*turn.activeTurnPlan : nullptr;
    return AiCursorTurnPhaseHelper::mergeOrchestrationStatusSteps(
        activities, turn.isStreaming, steps, turn.cachedStreamingStatusLabel.value_or(QString()), plan);
}

ParsedAiChatDisplay AiAssistantStreamDisplay::_applyOrchestrationStatusSteps(const AiActiveTurnSession &turn,
                                                                            const ParsedAiChatDisplay &display)
{
    if (!turn.cursorOrchestrationDisplayActive)
        return display;
    const QList<AiStatusStep> steps = _orchestrationStatusSteps(turn, display.activities, display.statusSteps);
    // An empty merge result must not wipe the steps the display came with.
    if (steps.isEmpty())
        return display;
    ParsedAiChatDisplay next = display;
    next.statusSteps = steps;
    if (turn.cachedStreamingStatusLabel && !turn.cachedStreamingStatusLabel->isEmpty())
        next.streamingStatusLabel = *turn.cachedStreamingStatusLabel;
    return next;
}

void AiAssistantStreamDisplay::_patchOutgoingPrepDisplay(const TurnScope &scope, const QString &label)
{
    TurnSession &turn = m_core._turn(scope);
    const QString line = label.trimmed();
    // Checked before anything is stored: a label of blanks, or a turn that no longer streams,
    // leaves both phase label and display unchanged.
    if (!turn.record().isStreaming || line.isEmpty())
        return;
    turn.setPhaseLabel(line);
    const ParsedAiChatDisplay previous = turn.streamDisplay().value_or(ParsedAiChatDisplay::empty(true));
    // Starts from a fresh display, not a copy, so a field that is not carried over below falls
    // back to its default. A new field that must survive this patch has to be added here.
    ParsedAiChatDisplay next;
    next.thinkingBlocks = previous.thinkingBlocks;
    next.openThinking = previous.openThinking;
    next.isThinkingOpen = previous.isThinkingOpen;
    next.statusSteps = previous.statusSteps;
    next.timeline = previous.timeline;
    next.mermaidDiagrams = previous.mermaidDiagrams;
    next.streamingStatusLabel = line;
    next.activities = AiCursorTurnPhaseHelper::mergePrepActivities(previous.activities, line);
    next.isStreaming = true;
    turn.replaceStreamDisplay(next);
    _notifyStreamSurface(scope);
}

} // namespace orvane
