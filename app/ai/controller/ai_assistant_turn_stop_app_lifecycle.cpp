/*
 * Handles the app leaving and regaining the front, plus a few cloud steps around closing the app
 * and ending a turn. Resume and window focus arm one shared timer; when it fires, a stale selected
 * chat is resynced, a busy turn gets a checkpoint resume attempt, and queued prompts are handed
 * off. The pause flag decides whether that pass does any work. The coroutines at the end wait for
 * an in-flight text prompt to start its run, flush a deferred save, and write a turn's streamed
 * files to disk.
 */
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"

#include "app/ai/composer/ai_project_coordinator.h"
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_live_reply_checkpoints.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"

namespace orvane {

// Qt repaints on demand and a window coming back gets its paint from the
// system, so these handlers ask for no frame of their own.

void AiAssistantTurnStop::onAppLifecyclePaused()
{
    // A repeated pause without a resume in between keeps the first timestamp and does not pin the
    // stream again.
    if (_appPausedAt)
        return;
    _appPausedAt = Clock::instance().nowMs();
    noteAppNotInFront();
    m_controller.turnRunner().units().checkpoints.pinLiveStreamIntoTranscript();
}

// Sets the flag without a pause time, so the catch-up is held back while a later
// onAppLifecyclePaused still runs in full.
void AiAssistantTurnStop::noteAppNotInFront() { _appNotInFront = true; }

void AiAssistantTurnStop::onAppLifecycleResumed()
{
    _appPausedAt.reset();
    // The flag must be down by the time the timer fires, or _runForegroundCatchUp returns without
    // doing anything.
    _appNotInFront = false;
    _scheduleForegroundCatchUp();
}

// Focus does not clear _appNotInFront, so a pass scheduled here while the app still counts as
// paused ends at once.
void AiAssistantTurnStop::onWindowFocusGained() { _scheduleForegroundCatchUp(); }

void AiAssistantTurnStop::releaseQuitKeepsCloudTurn() { _keepCloudTurnOnQuit = false; }

void AiAssistantTurnStop::_scheduleForegroundCatchUp()
{
    // Restarting the single timer merges a resume and a focus gain close behind it into one pass,
    // counted from the later of the two.
    _foregroundCatchUpTimer.cancel();
    _foregroundCatchUpTimer = Clock::instance().singleShot(kForegroundCatchUpDelayMs, m_core.timerContext(),
                                                           [this] { _runForegroundCatchUp(); });
}

void AiAssistantTurnStop::_runForegroundCatchUp()
{
    _foregroundCatchUpTimer = TimerHandle();
    // The app may have left the front again during the delay; the next resume schedules a new
    // pass.
    if (_appNotInFront)
        return;
    AiAssistantChat &chat = m_chat;
    const QString selected = chat.selectedChatId().value_or(QString());
    if (!selected.isEmpty()) {
        AiAssistantTranscript &transcript = m_transcript;
        if (transcript._messages.isEmpty() || _visibleChatNeedsResync || transcript._selectedChatHasOrphanUserTurn())
            m_controller.streamDisplay()._resyncVisibleChatUiAfterForeground();
        const std::shared_ptr<TurnSession> session = m_core._turnOrNull(selected);
        if (session && session->record().isBusy())
            _catchUpCloudRunAfterForeground();
    }
    // Covers the queues of every chat, so it runs even when no chat is selected.
    if (m_promptQueue->_hasQueuedPromptsAnywhere())
        spawn(m_promptQueue->_publishPromptQueueHandoff(false),
              QStringLiteral("ControllerAiAssistant._publishPromptQueueHandoff"));
}

void AiAssistantTurnStop::_catchUpCloudRunAfterForeground()
{
    const qint64 now = Clock::instance().nowMs();
    if (_lastCloudRunCatchUpAt && now - *_lastCloudRunCatchUpAt < kCloudRunCatchUpSpacingMs)
        return;
    // Stamped before the attempt starts, so a failed attempt also counts towards the spacing. The
    // first call has no stored time and passes.
    _lastCloudRunCatchUpAt = now;
    const QString selected = m_chat.selectedChatId().value_or(QString());
    if (!selected.isEmpty())
        spawn(m_controller.delivery()._tryAutoResumeDurableCheckpoint(selected),
              QStringLiteral("ControllerAiAssistant._tryAutoResumeDurableCheckpoint"));
}

QCoro::Task<void> AiAssistantTurnStop::letInFlightTextPromptReachTheProjectComputer()
{
    AiUnfinishedOutgoingStore records(m_chat.storage());
    const std::optional<AiUnfinishedOutgoing> first = records.peek();
    if (!first || first->uploading)
        co_return;
    Clock &clock = Clock::instance();
    // Running out of time ends the wait but leaves the stored record in place.
    const qint64 deadline = clock.nowMs() + kInFlightPromptWaitMs;
    // The record can disappear between two polls while its run is still starting; this id lets the
    // loop go on asking about the same chat.
    const QString rememberedChatId = first->chatId;
    // The close goes ahead whatever happens here.
    try {
        // The send pipeline runs between the polls and may start the run.
        while (clock.nowMs() < deadline) {
            const std::optional<AiUnfinishedOutgoing> record = records.peek();
            if (record && record->uploading)
                co_return;
            QString chatId = record ? record->chatId.trimmed() : QString();
            if (chatId.isEmpty())
                chatId = rememberedChatId.trimmed();
            if (m_controller.delivery()._cloudRunStartedForChat(chatId)) {
                records.clear();
                co_return;
            }
            // A prompt already answered (a record an instant reply or a
            // crash left behind) has no run to wait for.
            if (record && !m_core.anyAgentWorkBusy()
                && m_controller.delivery().hasAssistantReplyAfterUserMessage(record->userMessageId)) {
                records.clear();
                co_return;
            }
            // A missing record alone does not end the wait: while agent work is busy, the run may
            // still be about to start.
            if (!record && !m_core.anyAgentWorkBusy())
                co_return;
            co_await Clock::delay(kInFlightPromptPollMs);
        }
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("letInFlightTextPromptReachTheProjectComputer"),
                                    errorText(std::current_exception()));
    }
}

QCoro::Task<void> AiAssistantTurnStop::_maybeFlushDeferredAssistantCloudSave()
{
    QCoro::Task<void> flushing = m_core._engine().saveCoordinator().maybeFlush();
    co_await std::move(flushing);
}

QCoro::Task<void> AiAssistantTurnStop::_finalizeAssistantTurnCloudSave(TurnScope scope)
{
    AiAssistantProjectFiles &files = m_controller.projectFiles();
    std::vector<QCoro::Task<void>> writes;
    for (ParsedAiFile &file : files._streamAppliedFilesForCloudFlush(scope))
        writes.push_back(files._persistParsedFileToDisk(std::move(file)));
    if (!writes.empty())
        co_await whenAll(std::move(writes));
    // Queued after the writes have been awaited, so the refresh can see the new files. It is
    // queued even when the turn had none to write.
    if (m_environment.ide().isCloudAutoSaveEnabled())
        m_core._engine().saveCoordinator().queueGitStatusRefresh();
}

} // namespace orvane
