/*
 * Turns a reply's growing text into the parsed display the chat shows, with full parses spaced
 * wider as the text gets longer. Stream events are throttled into an immediate refresh or the
 * session's timer; both reach _runStreamDisplayRefresh, which skips, patches the cached display's
 * live tip, or starts a full parse whose hooks report back later. The display, timer and parse
 * marks live in the chat's TurnSession. Before the seal one more parse covers text not yet parsed,
 * and after a pause the visible chat is caught up or reloaded from its local copy. Code that
 * resumes after a wait tests m_alive first.
 */
#include "app/ai/controller/ai_assistant_stream_display.h"

#include "app/ai/activity/ai_cursor_turn_phase_helper.h"
#include "app/ai/composer/ai_app_lifecycle_turn_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_chat_selection.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/controller/ai_live_reply_checkpoints.h"
#include "app/ai/controller/ai_turn_start_display.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_command_status_label.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/markup/ai_stream_display_refresh_decision.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"
#include "app/remote/ai_chat_local_transcript_store.h"

#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace orvane {

AiAssistantStreamDisplay::AiAssistantStreamDisplay(ControllerAiAssistant &controller, AiAssistantCore &core,
                                                   const AiChatSelection &chats, AiTurnFileBaselines &baselines)
    : m_controller(controller), m_core(core), m_chats(chats), m_baselines(baselines),
      m_alive(std::make_shared<bool>(true))
{
}

// Least time between two full parses of a reply with this many UTF-16 units. The bounds are
// inclusive: 20,000 gives 0, which means no spacing, 20,001 gives 2,000, and anything above
// 200,000 stays at 8,000.
qint64 AiAssistantStreamDisplay::fullParseIntervalMs(qsizetype length)
{
    if (length <= 20'000)
        return 0;
    if (length <= 40'000)
        return 2'000;
    if (length <= 80'000)
        return 3'000;
    if (length <= 120'000)
        return 4'500;
    if (length <= 200'000)
        return 6'000;
    return 8'000;
}

qint64 AiAssistantStreamDisplay::remainingFullParseWaitMs(qsizetype length, qint64 sinceLastFullParseMs)
{
    const qint64 interval = fullParseIntervalMs(length);
    if (interval == 0)
        return 0;
    // For 50,000 units the interval is 3,000 ms: 1,200 ms after the last parse 1,800 remain, and
    // after 5,000 ms the clamp turns -2,000 into 0. The upper bound matters when the clock has
    // gone back, as a negative elapsed time would otherwise give a wait longer than the interval.
    return std::clamp(interval - sinceLastFullParseMs, qint64(0), interval);
}

// True for a blank label and for one that opens with a word of completion, so that callers look on
// for a label naming work in progress. The word has to end there: "Saved 2 files" and "Done"
// match, "Saving" and "Completely" do not.
bool AiAssistantStreamDisplay::_isTurnStripMetaStatusLabel(const QString &label)
{
    static const QRegularExpression meta(QStringLiteral("^(saved?|optimized?|complete(d)?|done|finished)\\b"));
    const QString lower = label.trimmed().toLower();
    return lower.isEmpty() || meta.match(lower).hasMatch();
}

// ---- Throttle and timers ------------------------------------------------------------

void AiAssistantStreamDisplay::_notifyStreamUiThrottled(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    const std::shared_ptr<TurnSession> session = m_core._ensureTurn(chatId);
    const qint64 now = Clock::instance().nowMs();
    // The first event after a quiet interval is shown at once. Later ones within the interval
    // share one timer, so the end of a burst still gets its refresh.
    if (now - session->lastStreamUiNotifyAt() >= kRefreshIntervalMs) {
        session->noteStreamUiRefreshed(now);
        _refreshStreamDisplayCacheForChat(chatId);
        return;
    }
    // The armed timer, throttle or deferral alike, already covers this event.
    if (!session->streamNotifyTimer().isActive())
        _armRefreshTimer(TurnScope{chatId, session}, kRefreshIntervalMs);
}

std::optional<QString> AiAssistantStreamDisplay::_targetChatId(const TurnScope &scope) const
{
    // The scope's own chat wins, then the streaming chat, then the selected one. Only an unset id
    // passes on to the next source; an empty one ends the search with none.
    std::optional<QString> chatId = AiTurnBinding::boundChatIdFromZone(scope);
    if (!chatId)
        chatId = m_core._streamingChatId(scope);
    if (!chatId)
        chatId = m_chats.selectedChatId();
    if (!chatId || chatId->isEmpty())
        return std::nullopt;
    return chatId;
}

void AiAssistantStreamDisplay::_scheduleDeferredStreamDisplayRefresh(const TurnScope &scope, qint64 delayMs)
{
    const std::optional<QString> chatId = _targetChatId(scope);
    if (!chatId)
        return;
    const std::shared_ptr<TurnSession> session = m_core._ensureTurn(*chatId);
    // A timer already running is kept whatever time it has left, so delayMs counts only when none
    // is active.
    if (!session->streamNotifyTimer().isActive())
        _armRefreshTimer(TurnScope{*chatId, session}, delayMs);
}

void AiAssistantStreamDisplay::_armRefreshTimer(const TurnScope &scope, qint64 delayMs)
{
    // The scope is captured by value, since the callback runs long after the caller's reference
    // has ended. The firing is noted before the refresh, because that refresh may want to arm the
    // next timer, and it arms one only if none is active.
    scope.session->armStreamNotifyTimer(Clock::instance().singleShot(delayMs, m_core.timerContext(), [this, scope] {
        m_core._turn(scope).noteStreamNotifyTimerFired(Clock::instance().nowMs());
        _refreshStreamDisplayCacheForChat(scope.chatId);
    }));
}

// ---- Refresh pass ---------------------------------------------------------------------

void AiAssistantStreamDisplay::_refreshStreamDisplayCacheForChat(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    // The pass works with the scope handed in here for this chat, not with one the caller happened
    // to hold.
    m_core._runWithTurnSync(chatId, [this](const TurnScope &scope) { _runStreamDisplayRefresh(scope); });
}

void AiAssistantStreamDisplay::_refreshStreamDisplayCache(const TurnScope &scope)
{
    if (const std::optional<QString> chatId = _targetChatId(scope))
        _refreshStreamDisplayCacheForChat(*chatId);
}

void AiAssistantStreamDisplay::_runStreamDisplayRefresh(const TurnScope &scope)
{
    // A late timer for a chat that has no session any more ends here.
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(scope.chatId);
    if (!session)
        return;
    TurnSession &turn = *session;
    // A turn that is busy but not streaming keeps its display; only one that is neither has its
    // cache cleared.
    if (!turn.record().isStreaming) {
        if (!turn.record().isBusy())
            _clearStreamDisplayCache(scope);
        return;
    }
    // Comes before the reads of currentStreamText below, so the decision and the copy in text see
    // the same state.
    turn.materializeStreamingLegText();
    // Points into the session's own optional, so it must not be used after replaceStreamDisplay;
    // the patch below builds its result as a separate object first.
    const ParsedAiChatDisplay *display = turn.streamDisplay() ? &*turn.streamDisplay() : nullptr;
    if (AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(display, turn.record().cachedStreamingStatusLabel,
                                                                    turn.record().currentStreamText,
                                                                    turn.record().cursorOrchestrationDisplayActive))
        return;
    const QString text = turn.record().currentStreamText;
    // The cached display already covers exactly this text. Without a display the pass goes on even
    // if the text is unchanged.
    if (display && turn.lastStreamDisplayParsedText() == text)
        return;
    // One parse runs at a time for a session. A request that comes meanwhile is only queued, and
    // the runQueuedRefresh hook takes it up afterwards.
    if (turn.streamDisplayParseInFlight()) {
        turn.queueStreamDisplayRefresh();
        return;
    }
    const qint64 interval = fullParseIntervalMs(text.size());
    const qint64 since = Clock::instance().nowMs() - turn.lastStreamDisplayFullParseAt();
    const AiStreamDisplayRefreshKind kind = AiStreamDisplayRefreshDecision::decide(
        text, interval, display != nullptr, turn.lastStreamDisplayParsedText(), since);
    if (kind == AiStreamDisplayRefreshKind::noop)
        return;
    const bool fastPath =
        kind == AiStreamDisplayRefreshKind::liveTip || kind == AiStreamDisplayRefreshKind::deferFullParse;
    // Both kinds patch an existing display, so without one the pass falls through to a full parse.
    if (fastPath && display) {
        const ParsedAiChatDisplay next = AiStreamDisplayFastPath::applyLiveTip(*display, text);
        turn.replaceStreamDisplay(next);
        // Only a live tip marks the text as parsed. A deferred parse leaves the old mark, so the
        // timer's later pass is not stopped by the equality test above. With 50,000 units and
        // 1,000 ms since the last full parse, the timer is asked for 3,000 - 1,000 = 2,000 ms.
        if (kind == AiStreamDisplayRefreshKind::liveTip)
            turn.noteStreamDisplayParsed(text);
        else
            _scheduleDeferredStreamDisplayRefresh(scope, std::clamp(interval - since, qint64(1), interval));
        _commitStreamDisplayIfChanged(scope, next);
        return;
    }
    _startFullParse(scope, session);
}

// Used by the spaced full parse and by the one before the seal, so both parse with inputs chosen
// the same way.
AiStreamDisplayParseRequest AiAssistantStreamDisplay::_fullParseRequest(const TurnScope &scope,
                                                                        const TurnSession &session)
{
    AiStreamDisplayParseRequest request = AiStreamDisplayParseSequencer::streamingRequest(
        session, m_core._selectedProjectTypeId(), _streamFileDiffCacheForParse(session));
    // The worker only learns whether a file had a before text, never the
    // text itself: the runner's map holds markers for the paths the reply names.
    const QMap<QString, QString> markers =
        m_baselines.lightweightStreamBaselinesForParse(scope, request.content);
    request.existingFiles.clear();
    for (auto it = markers.cbegin(); it != markers.cend(); ++it)
        request.existingFiles.append({it.key(), it.value()});
    // Copied after the loop, so that both lists hold the same finished set of markers.
    request.fileBaselines = request.existingFiles;
    return request;
}

void AiAssistantStreamDisplay::_startFullParse(const TurnScope &scope,
                                               const std::shared_ptr<TurnSession> &session)
{
    AiStreamDisplayParseRequest request = _fullParseRequest(scope, *session);

    // The hooks run after the worker finishes: the controller may be gone by
    // then, and the chat's session may have been replaced.
    const std::weak_ptr<bool> alive = m_alive;
    // Held weakly so that a running parse does not keep a replaced session alive. The chat id is
    // copied because the scope reference does not outlast this call.
    const std::weak_ptr<TurnSession> weakSession = session;
    const QString chatId = scope.chatId;
    AiStreamDisplayParseHooks hooks;
    // Asks about the turn the UI shows, and answers false once the controller is gone.
    hooks.isInternalPhase = [this, alive] {
        if (alive.expired())
            return false;
        const AiActiveTurnSession &visible = m_core._uiTurn().record();
        return visible.cursorOrchestrationDisplayActive
            || AiCursorTurnPhaseHelper::isInternalPhaseLabel(visible.cachedStreamingStatusLabel);
    };
    // An orchestrated turn keeps its phase label; one derived from the parsed activities would
    // overwrite it.
    hooks.accepted = [weakSession](const ParsedAiChatDisplay &parsed) {
        const std::shared_ptr<TurnSession> turn = weakSession.lock();
        if (turn && !turn->record().cursorOrchestrationDisplayActive)
            turn->setPhaseLabel(_statusLabelForDisplay(turn->record(), parsed));
    };
    // The parse knows nothing of the turn's plan: an orchestrated turn's
    // steps and phase go onto what it found, as the cheap patches put them.
    hooks.applyOrchestrationSteps = [weakSession](const ParsedAiChatDisplay &parsed) {
        const std::shared_ptr<TurnSession> turn = weakSession.lock();
        return turn ? _applyOrchestrationStatusSteps(turn->record(), parsed) : parsed;
    };
    // The display passed in is ignored: this only signals the surface, and the visible turn's
    // display is read through streamDisplay().
    hooks.publish = [this, alive, chatId](const ParsedAiChatDisplay &) {
        if (!alive.expired())
            _notifyStreamSurface(chatId);
    };
    hooks.runQueuedRefresh = [this, alive, weakSession, chatId] {
        const std::shared_ptr<TurnSession> turn = weakSession.lock();
        if (alive.expired() || !turn)
            return;
        // The text may have grown while the worker ran, so the wait is worked out from its present
        // length. At 90,000 units and 500 ms since the last full parse, 4,500 - 500 leaves 4,000
        // ms for the timer; a wait below 1 refreshes at once.
        const qint64 wait = remainingFullParseWaitMs(turn->record().currentStreamText.size(),
                                                     Clock::instance().nowMs() - turn->lastStreamDisplayFullParseAt());
        if (wait < 1)
            _refreshStreamDisplayCacheForChat(chatId);
        else if (!turn->streamNotifyTimer().isActive())
            _armRefreshTimer(TurnScope{chatId, turn}, wait);
    };
    hooks.parse = parse;
    AiStreamDisplayParseSequencer::start(session, std::move(request), std::move(hooks));
}

// ---- Before the seal -------------------------------------------------------------------

QCoro::Task<void> AiAssistantStreamDisplay::_settleStreamDisplayForSeal(TurnScope scope)
{
    // Copied before the wait, after which this object may be gone. The scope is a parameter by
    // value for the same reason: it has to stay valid across the co_await.
    const std::weak_ptr<bool> alive = m_alive;
    TurnSession &turn = m_core._turn(scope);
    // Only a display that a parse has already produced is brought up to date; a turn without one
    // is left as it is.
    if (!turn.streamDisplay() || !turn.lastStreamDisplayParsedText())
        co_return;
    turn.materializeWholeStreamingLegText();
    const QString text = turn.record().currentStreamText;
    // Nothing is left to catch up on when the reply is blank or the last parse covered all of it.
    if (text.trimmed().isEmpty() || *turn.lastStreamDisplayParsedText() == text)
        co_return;
    // A parse still running is of an earlier part of the reply.
    turn.supersedeStreamDisplayParse();
    // Not the streaming runner: this parse is the seal's, not one of the
    // spaced refreshes.
    QCoro::Task<AiStreamDisplayParseResult> parsing = runAiChatDisplayParseForStream(_fullParseRequest(scope, turn));
    const AiStreamDisplayParseResult result = co_await std::move(parsing);
    if (alive.expired())
        co_return;
    // Looked up again instead of reusing the reference from before the wait. accept gets the very
    // text this parse was made from, not whatever the turn holds by now.
    TurnSession &settled = m_core._turn(scope);
    AiStreamDisplayParseSequencer::accept(settled, result, text, [&settled](const ParsedAiChatDisplay &parsed) {
        return _applyOrchestrationStatusSteps(settled.record(), parsed);
    });
    settled.noteStreamDisplayFullParse(Clock::instance().nowMs());
}

// ---- Commit and clear -----------------------------------------------------------------

void AiAssistantStreamDisplay::_commitStreamDisplayIfChanged(const TurnScope &scope,
                                                             const ParsedAiChatDisplay &display)
{
    TurnSession &turn = m_core._turn(scope);
    // Recording and comparing the fingerprint is one call. A patch that leaves it unchanged ends
    // here, without a surface notification or a new checkpoint.
    if (!turn.noteStreamDisplayFingerprint(AiStreamDisplayFastPath::fingerprint(display)))
        return;
    _notifyStreamSurface(turn.record().chatId);
    m_controller.turnRunner().units().checkpoints.scheduleInFlightTranscriptCheckpoint(scope);
}

void AiAssistantStreamDisplay::_clearStreamDisplayCache(const TurnScope &scope)
{
    TurnSession &turn = m_core._turn(scope);
    turn.stopStreamDisplayRefresh();
    // Notified before the live display is cleared, so a listener that runs at once still finds it.
    m_core.editorSurface.notifyListeners();
    turn.clearLiveDisplay();
}

void AiAssistantStreamDisplay::_ensureMinimumStreamingChrome(TurnSession &turn)
{
    // The placeholder is a last resort: an idle turn, a status label, any reply text or a display
    // with something visible each ends the method without a change.
    if (!turn.record().isBusy())
        return;
    if (turn.record().cachedStreamingStatusLabel && !turn.record().cachedStreamingStatusLabel->trimmed().isEmpty())
        return;
    if (!turn.record().currentStreamText.trimmed().isEmpty())
        return;
    if (!AiAppLifecycleTurnHelper::isStreamChromeVisuallyEmpty(turn.streamDisplay()))
        return;
    const QString working = QStringLiteral("Working…");
    // The label is set on the turn and in the placeholder display, so that both places where it
    // can be read agree.
    turn.setPhaseLabel(working);
    ParsedAiChatDisplay placeholder = ParsedAiChatDisplay::empty(true);
    placeholder.streamingStatusLabel = working;
    turn.replaceStreamDisplay(placeholder);
}

void AiAssistantStreamDisplay::_notifyStreamSurface(const QString &chatId)
{
    // The session's display is kept current for background chats too; the selection only decides
    // whether the surface hears of it.
    if (AiTurnBinding::shouldNotifyStreamSurface(m_chats.selectedChatId(), chatId))
        m_core.streamSurface.notifyListeners();
}

// ---- The visible chat after a pause ---------------------------------------------------

void AiAssistantStreamDisplay::_catchUpVisibleStreamSurface(const std::optional<QString> &chatId)
{
    // Without an argument the selected chat is meant. An empty id, or one that is not the selected
    // chat, changes nothing and notifies nobody.
    const std::optional<QString> selected = m_chats.selectedChatId();
    const QString chat = chatId.value_or(selected.value_or(QString()));
    if (chat.isEmpty() || chat != selected)
        return;
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chat);
    if (session && session->record().isBusy()) {
        _ensureMinimumStreamingChrome(*session);
        AiTurnStartDisplay &startDisplay = m_controller.turnRunner().units().startDisplay;
        m_core._runWithTurnSync(chat, [this, &startDisplay](const TurnScope &scope) {
            TurnSession &turn = m_core._turn(scope);
            // The whole text is brought in first, because the next test asks whether any has
            // arrived while the display still looks empty.
            turn.materializeWholeStreamingLegText();
            if (!turn.record().currentStreamText.trimmed().isEmpty()
                && AiAppLifecycleTurnHelper::isStreamChromeVisuallyEmpty(turn.streamDisplay()))
                startDisplay.patchLiveProcessLogDisplay(scope);
            // Read after the patch above, so that a label set there is seen.
            const QString label = turn.record().cachedStreamingStatusLabel.value_or(QString()).trimmed();
            if (label.isEmpty())
                return;
            // An outgoing preparation label has its own patch, and a phase that may be shown is
            // patched in under its name. A hidden one becomes "Working…", on the turn itself when
            // there is no display yet, otherwise in a copy of the display that then replaces it.
            if (AiCursorTurnPhaseHelper::isOutgoingPrepLabel(label)) {
                _patchOutgoingPrepDisplay(scope, label);
            } else if (!AiCursorTurnPhaseHelper::isHiddenFromTurnPhaseUi(label)) {
                _patchStreamDisplayForTurnPhase(scope, label);
            } else if (!turn.streamDisplay()) {
                turn.setPhaseLabel(QStringLiteral("Working…"));
            } else {
                // A phase the row never names still shows that work goes on.
                ParsedAiChatDisplay working = *turn.streamDisplay();
                working.streamingStatusLabel = QStringLiteral("Working…");
                working.isStreaming = true;
                turn.replaceStreamDisplay(std::move(working));
            }
        });
        // Stands after the synchronous block because the refresh enters _runWithTurnSync itself.
        if (session->record().isStreaming
            && (!session->record().currentStreamText.isEmpty() || session->streamDisplay()))
            _refreshStreamDisplayCacheForChat(chat);
    }
    // Reached for an idle selected chat as well, so its surface is redrawn even when there was
    // nothing to patch.
    m_core.streamSurface.notifyListeners();
}

void AiAssistantStreamDisplay::_resyncVisibleChatUiAfterForeground()
{
    AiAssistantTranscript &transcript = m_controller.transcript();
    AiAssistantTurnStop &turnStop = m_controller.turnStop();
    const QString selected = m_chats.selectedChatId().value_or(QString());
    const std::shared_ptr<TurnSession> session = m_core._selectedTurn();
    const bool busy = session && session->record().isBusy();
    const bool empty = !selected.isEmpty() && transcript._messages.isEmpty();
    const bool orphan = transcript._selectedChatHasOrphanUserTurn();
    // A busy turn never counts as a restore, but an orphan user turn still leads to the repair
    // path below through its own flag.
    const bool restore = !busy && (orphan || turnStop._visibleChatNeedsResync);

    // Qt paints only what was marked dirty, so the frame the loop would
    // request here paints nothing new: the stops below just return.
    const qint64 now = Clock::instance().nowMs();
    const bool spaced = AiAppLifecycleTurnHelper::shouldRunForegroundUiResync(turnStop._lastVisibleChatResyncAt, now);
    // An empty transcript or a due restore goes ahead whatever the time; other resyncs must pass
    // the spacing test. The time is stored for either kind.
    if (!empty && !restore && !spaced)
        return;
    turnStop._lastVisibleChatResyncAt = now;

    // A running turn whose messages are in place needs only its stream area brought up, so the
    // transcript and its revision stay untouched.
    if (busy && !empty && !restore && !orphan) {
        _ensureMinimumStreamingChrome(*session);
        m_core.streamSurface.notifyListeners();
        return;
    }
    const bool repair = busy || empty || restore || orphan;
    // With nothing to repair, only a view without messages goes on, and since empty is false that
    // means no chat is selected.
    if (!repair && !transcript._messages.isEmpty())
        return;
    transcript._transcriptRevision += 1;
    if (restore || orphan || empty) {
        // The mark is cleared before the attempt. The snapshot is tried first, and the local copy
        // is loaded only if the transcript is still empty after it.
        turnStop._visibleChatNeedsResync = false;
        if (!selected.isEmpty())
            transcript._restoreRicherTranscriptFromSnapshot(selected);
        if (transcript._messages.isEmpty())
            _ensureVisibleChatMessagesLoaded();
    } else {
        _ensureVisibleChatMessagesLoaded();
    }
    _catchUpVisibleStreamSurface();
    if (repair)
        m_core._notifyUiImmediate();
}

void AiAssistantStreamDisplay::_ensureVisibleChatMessagesLoaded()
{
    const QString selected = m_chats.selectedChatId().value_or(QString());
    // Drafts and chats waiting for deletion are not loaded, and the next test keeps messages
    // already shown from being replaced.
    if (selected.isEmpty() || m_chats.isDraftChat(selected) || m_chats.isPendingDeleteChat(selected))
        return;
    if (!m_controller.transcript()._messages.isEmpty())
        return;
    const QString projectId = m_chats.foregroundProjectId().value_or(QString());
    spawn(_loadVisibleTranscriptFromLocalCopy(selected, projectId),
          QStringLiteral("ControllerAiAssistant._ensureVisibleChatMessagesLoaded"));
}

QCoro::Task<void> AiAssistantStreamDisplay::_loadVisibleTranscriptFromLocalCopy(QString chatId, QString projectId)
{
    const std::weak_ptr<bool> alive = m_alive;
    // Noted before the load. Afterwards the copy is dropped if another chat was selected, the
    // generation moved on or messages arrived by another way, so a slow read cannot overwrite
    // newer content.
    const qint64 generation = m_controller.transcript()._transcriptGeneration;
    QCoro::Task<std::optional<AiChatLocalTranscriptSnapshot>> load =
        AiChatLocalTranscriptStore::instance().loadAsync(chatId, projectId);
    const std::optional<AiChatLocalTranscriptSnapshot> snapshot = co_await std::move(load);
    if (alive.expired() || !snapshot || snapshot->messages.isEmpty())
        co_return;
    AiAssistantTranscript &transcript = m_controller.transcript();
    if (m_chats.selectedChatId() != chatId || transcript._transcriptGeneration != generation
        || !transcript._messages.isEmpty())
        co_return;
    // All four fields are set before the notification, so a listener that runs at once sees the
    // messages together with their new revision.
    transcript._messages = snapshot->messages;
    transcript._restoredMessages = snapshot->messages;
    transcript._isLoadingMessages = false;
    transcript._transcriptRevision += 1;
    m_core._notifyUiImmediate();
}

// ---- Parse inputs and the status line -------------------------------------------------

AiFileDiffCache AiAssistantStreamDisplay::_streamFileDiffCacheForParse(const TurnSession &turn)
{
    // Without cached entries or a display there is no file in progress to look for, and the parse
    // gets an empty cache.
    if (turn.record().streamFileDiffCache.isEmpty() || !turn.streamDisplay())
        return {};
    for (const AiActivityItemPtr &item : turn.streamDisplay()->activities) {
        if (!item || !item->fileDiff() || !item->fileDiff()->isStreaming)
            continue;
        // Only the entries of the file being written; the others are final.
        const QString prefix = item->fileDiff()->pathHint + QLatin1Char(':');
        AiFileDiffCache passed;
        for (auto it = turn.record().streamFileDiffCache.cbegin(); it != turn.record().streamFileDiffCache.cend();
             ++it) {
            if (it.key().startsWith(prefix))
                passed.insert(it.key(), it.value());
        }
        // Returns at the first activity whose diff is still streaming; later ones are not looked
        // at.
        return passed;
    }
    return {};
}

std::optional<QString> AiAssistantStreamDisplay::_statusLabelForDisplay(const AiActiveTurnSession &turn,
                                                                       const ParsedAiChatDisplay &display)
{
    // A turn that is not streaming has no label. Otherwise the display's own label comes first,
    // then the newest activity that names something, then the newest active step, and last a
    // general word.
    if (!turn.isStreaming)
        return std::nullopt;
    const QString own = display.streamingStatusLabel.trimmed();
    if (!own.isEmpty() && !_isTurnStripMetaStatusLabel(own))
        return own;
    // Goes from the newest activity back, and an item whose label is blank lets the search
    // continue. For a file only the last path part is shown: "src/ui/main.cpp" gives "Editing
    // main.cpp".
    for (auto it = display.activities.crbegin(); it != display.activities.crend(); ++it) {
        const AiActivityItemPtr &item = *it;
        if (!item)
            continue;
        QString candidate;
        if (item->explore())
            candidate = item->explore()->label;
        else if (item->fileDiff())
            candidate = QStringLiteral("Editing ") + item->fileDiff()->pathHint.split(QLatin1Char('/')).last();
        else if (item->command())
            candidate = item->command()->title;
        else if (item->status() && item->status()->isActive && !_isTurnStripMetaStatusLabel(item->status()->label))
            candidate = item->status()->label;
        if (!candidate.trimmed().isEmpty())
            return candidate;
    }
    for (auto it = display.statusSteps.crbegin(); it != display.statusSteps.crend(); ++it) {
        // Labels of completion are passed over here too, so a step called "Done" is not shown
        // while the reply still streams.
        if (it->isActive && !_isTurnStripMetaStatusLabel(it->label))
            return it->label;
    }
    return display.hasThinking() ? QStringLiteral("Thinking…") : QStringLiteral("Working…");
}

// ---- The visible turn -------------------------------------------------------------------

const std::optional<ParsedAiChatDisplay> &AiAssistantStreamDisplay::streamDisplay() const
{
    // This is a reference into the visible turn's session, so it should not be held across a
    // change of turn or display.
    return m_core._uiTurn().streamDisplay();
}

std::optional<QString> AiAssistantStreamDisplay::streamingStatusLabel() const
{
    const std::optional<QString> resolved =
        AiCommandStatusLabel::resolve(m_core._uiTurn().record().cachedStreamingStatusLabel);
    const std::optional<QString> header = AiCursorTurnPhaseHelper::headerPhaseLabel(resolved);
    // A blank header is returned as none, so callers need to test only whether a label is present.
    if (!header || header->trimmed().isEmpty())
        return std::nullopt;
    return header;
}

} // namespace orvane
