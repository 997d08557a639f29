#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_turn_phase_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_send.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/ai/markup/ai_stream_activity_seal_helper.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

namespace orvane {
namespace {

// The full parse of a reply this long is the refresh's job; the quick
// process-log patch would cost more than it saves.
constexpr qsizetype kPrepProcessLogFullRefreshLength = 24576;

const QString &prepWorkspaceDroppedMessage()
{
    static const QString text = QStringLiteral("The workspace dropped. Tap Retry when it is back.");
    return text;
}

// Which files the parse may draw diffs for: a marker, never the contents.
AiFileContents prepBaselineMarkers(const QMap<QString, QString> &baselines)
{
    AiFileContents markers;
    for (auto it = baselines.begin(); it != baselines.end(); ++it)
        markers.append({it.key(), it.value().isEmpty() ? QString() : QStringLiteral("\u0001")});
    return markers;
}

} // namespace

QList<AiStatusStep> AiAssistantCursorStream::_orchestrationStatusSteps(const AiActiveTurnSession &turn,
                                                                      const AiActivityItemList &activities,
                                                                      const QList<AiStatusStep> &steps) const
{
    const QString label = turn.cachedStreamingStatusLabel.value_or(QString());
    const AiTurnPlan *plan = turn.activeTurnPlan ? &*turn.activeTurnPlan : nullptr;
    if (!turn.cursorOrchestrationDisplayActive) {
        if (!steps.isEmpty())
            return steps;
        return AiCursorTurnPhaseHelper::buildStatusSteps(label, plan);
    }
    return AiCursorTurnPhaseHelper::mergeOrchestrationStatusSteps(activities, turn.isStreaming, steps, label, plan);
}

void AiAssistantCursorStream::_patchOutgoingPrepDisplay(const TurnScope &scope, const QString &label)
{
    AiActiveTurnSession &turn = core()._turn(scope);
    const QString line = label.trimmed();
    if (!turn.isStreaming || line.isEmpty())
        return;
    turn.cachedStreamingStatusLabel = line;
    const ParsedAiChatDisplay previous = turn.streamDisplayCache.value_or(ParsedAiChatDisplay::empty(true));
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
    turn.streamDisplayCache = next;
    _notifyStreamSurface(scope);
}

void AiAssistantCursorStream::_patchStreamDisplayForTurnPhase(const TurnScope &scope, const QString &phase)
{
    AiActiveTurnSession &turn = core()._turn(scope);
    turn.cachedStreamingStatusLabel = phase;
    const ParsedAiChatDisplay previous = turn.streamDisplayCache.value_or(ParsedAiChatDisplay::empty(true));
    const QList<AiStatusStep> steps = _orchestrationStatusSteps(turn, previous.activities, previous.statusSteps);
    if (steps.isEmpty() && !turn.activeTurnPlan && !turn.cursorOrchestrationDisplayActive) {
        _notifyStreamSurface(scope);
        return;
    }
    ParsedAiChatDisplay next = previous;
    next.statusSteps = steps;
    next.streamingStatusLabel = phase;
    next.isStreaming = true;
    turn.streamDisplayCache = next;
    _notifyStreamSurface(scope);
}

void AiAssistantCursorStream::_patchLiveProcessLogDisplay(const TurnScope &scope)
{
    AiActiveTurnSession &turn = core()._turn(scope);
    if (!turn.isStreaming)
        return;
    _materializeStreamingLegText(scope);
    const QString text = turn.currentStreamText;
    if (text.trimmed().isEmpty())
        return;
    if (text.size() >= kPrepProcessLogFullRefreshLength) {
        m_controller.streamDisplay()._refreshStreamDisplayCache(scope);
        return;
    }
    const AiFileContents baselines = prepBaselineMarkers(turn.streamBaselineFiles);
    AiFileDiffCache diffCache = turn.streamFileDiffCache;
    const std::optional<ParsedAiChatDisplay> live = turn.streamDisplayCache;
    ParsedAiChatDisplay next = AiStreamDisplayFastPath::mergeProcessLogUpdate(
        live.value_or(ParsedAiChatDisplay::empty(true)), text, baselines, baselines, core()._selectedProjectTypeId(),
        &diffCache);
    turn.streamFileDiffCache = diffCache;
    if (live)
        next = AiStreamActivitySealHelper::mergeDisplay(next, live);
    const QList<AiStatusStep> steps = _orchestrationStatusSteps(turn, next.activities, next.statusSteps);
    if (turn.cursorOrchestrationDisplayActive && !steps.isEmpty()) {
        next.statusSteps = steps;
        if (turn.cachedStreamingStatusLabel && !turn.cachedStreamingStatusLabel->isEmpty())
            next.streamingStatusLabel = *turn.cachedStreamingStatusLabel;
    }
    turn.streamDisplayCache = next;
    m_controller.streamDisplay()._commitStreamDisplayIfChanged(scope, next);
    core()._notifyUsageChip();
}

void AiAssistantCursorStream::_armStartAttachTimeout(const TurnScope &scope)
{
    AiActiveTurnSession &turn = core()._turn(scope);
    const QString chatId = scope.isBound() ? scope.chatId : turn.chatId;
    if (chatId.isEmpty())
        return;
    turn.startAttachTimer.cancel();
    // The timer carries the chat, not the session: a later turn of the chat
    // re-arms it, and a finished one has cancelled it.
    turn.startAttachTimer = Clock::instance().singleShot(
        AiCursorTurnFailureHelper::startAttachTimeoutMs(), core().timerContext(), [this, chatId] {
            const std::shared_ptr<AiActiveTurnSession> session = core()._turnOrNull(chatId);
            if (!session || !session->isBusy() || !session->runId.value_or(QString()).trimmed().isEmpty())
                return;
            session->startAttachTimer = TimerHandle();
            AiAbortOptions options;
            options.failureMessage = QStringLiteral("The AI assistant did not start. Try again.");
            options.asUserInterrupt = false;
            m_controller.turnStop()._abortActiveTurn(chatId, true, options);
            spawn(cancelActiveCursorRun(chatId), QStringLiteral("cancelActiveCursorRun"));
        });
}

void AiAssistantCursorStream::_resetAgentToolState(const TurnScope &scope) { core()._turn(scope).resetToolState(); }

void AiAssistantCursorStream::_resetStreamBaselinesForTurn(const TurnScope &scope)
{
    AiActiveTurnSession &turn = core()._turn(scope);
    const QMap<QString, QString> &overlay = m_controller.toolsSend()._fileContentOverlay;
    QList<QPair<QString, QString>> files;
    for (auto it = overlay.begin(); it != overlay.end(); ++it)
        files.append({it.key(), it.value()});
    QMap<QString, QString> baselines;
    for (const QPair<QString, QString> &file : AiProtectedPathsHelper::filterFileMap(files))
        baselines.insert(file.first, file.second);
    turn.streamBaselineFiles = baselines;
    _invalidateStreamBaselinesCache(scope);
}

void AiAssistantCursorStream::_stopTurnBecauseWorkspaceDropped(const QString &chatId,
                                                               const std::optional<QString> &userMessageId)
{
    const QString chat = chatId.trimmed();
    if (chat.isEmpty())
        return;
    std::optional<QString> messageId;
    core()._runWithTurnSync(chat, [&](const TurnScope &scope) {
        _setCursorComposerError(scope, QStringLiteral("workspace_gateway_unreachable"));
        AiActiveTurnSession &turn = core()._turn(scope);
        messageId = userMessageId;
        if (!messageId || messageId->isEmpty())
            messageId = turn.pendingTurnUserMessageId;
        core()._setIsStreaming(scope, false);
        core()._setStreamingChatId(scope, std::nullopt);
        core()._setActiveTurnChatId(scope, std::nullopt);
        turn.cachedStreamingStatusLabel.reset();
        turn.streamDisplayCache.reset();
        m_controller.streamDisplay()._clearStreamDisplayCache(scope);
        if (messageId && !messageId->isEmpty()) {
            QCoro::Task<void> failed =
                m_controller.delivery()._markPendingUserTurnFailed(scope, prepWorkspaceDroppedMessage(), messageId);
            spawn(std::move(failed), QStringLiteral("_markPendingUserTurnFailed"));
        }
        _notifyStreamSurface(scope);
    });
    core()._notifyUi();
}

} // namespace orvane
