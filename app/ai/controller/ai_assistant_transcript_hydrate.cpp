/*
 * Brings the selected chat's transcript on screen from the snapshot cache, the local file or the
 * store, trying the nearer copies first. A selection is continued one frame later, restores a
 * local copy through _restoreMessageSnapshotForChat and then, where needed, starts the store
 * import. Deferred work carries the `_transcriptGeneration` it began with and is dropped once that
 * or the selection has changed. `_transcriptRestoring` marks a copy that is still being read or
 * painted in stages and holds the store merge back until it is fully shown. `_transcriptHydrating`
 * covers the wider span, which _endTranscriptHydrate closes.
 */
#include "app/ai/controller/ai_assistant_transcript.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_chat_selection.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/core/spawn.h"
#include "app/remote/ai_chat_first_paint_store.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/ai_chat_transcript_restore_helper.h"
#include "app/remote/crud_firestore.h"

#include <exception>
#include <utility>

namespace orvane {
namespace {

// The size asked of firstPaintTail for the middle stage, between the single user message and the
// whole transcript.
constexpr int kHydrateStagedTailCount = 4;
// Waits before the load in _continueHydrateAfterChrome, used only when neither the cache nor a
// local file has the chat: this one while a restore runs, the next one while the screen is empty.
constexpr qint64 kHydrateRestoringDelayMs = 360;
constexpr qint64 kHydrateEmptyDelayMs = 32;

} // namespace

// ---- Hydrate state ------------------------------------------------------------------------

void AiAssistantTranscript::_beginTranscriptHydrate()
{
    // The flag and the display cache's hydrate mode go up together. Each path that begins a
    // hydrate has to reach _endTranscriptHydrate, or the cache stays in that mode.
    _transcriptHydrating = true;
    AiMessageDisplayCache::instance().setHydrateMode(true);
    if (m_controller) {
        // A refresh that is already waiting is dropped here; _endTranscriptHydrate schedules a new
        // one once the messages are in.
        TimerHandle &refresh = m_controller->toolsCore()._usageChipRefreshTimer;
        refresh.cancel();
        refresh = TimerHandle();
    }
}

void AiAssistantTranscript::_endTranscriptHydrate()
{
    // Cleared before the early return because _hydrateLocalTranscriptAsync turns the mode on
    // without raising the flag. Past the return, a repeated call does nothing, so one hydrate
    // schedules one chip refresh.
    AiMessageDisplayCache::instance().setHydrateMode(false);
    if (!_transcriptHydrating)
        return;
    _transcriptHydrating = false;
    // Dropped caches scheduled no chip refresh while the transcript filled in.
    if (m_controller)
        m_controller->toolsCore()._scheduleUsageChipRefresh(false);
}

// ---- Writing the visible transcript to memory -----------------------------------------------

void AiAssistantTranscript::_stashVisibleTranscriptInMemory(const QString &chatId)
{
    // During a restore `_messages` may hold just the first-paint message or the tail, and caching
    // that would put a fragment in place of the full copy.
    if (_transcriptRestoring || !_mayReplaceLocalTranscript(chatId, _messages))
        return;
    AiChatMessageSnapshotCache::instance().put(chatId, _messages);
}

void AiAssistantTranscript::_debouncePersistCachedTranscript(const QString &chatId,
                                                             const std::optional<QString> &projectIdWhenQueued)
{
    const QList<MessageModel> *cached = AiChatMessageSnapshotCache::instance().view(chatId);
    // A project id captured at queue time wins even if another project is open by now. A captured
    // id that is empty is not replaced by the open project's; the write is then skipped.
    const QString projectId = projectIdWhenQueued.value_or(m_chats.foregroundProjectId().value_or(QString()));
    if (!cached || cached->isEmpty() || projectId.isEmpty())
        return;
    // Copying a QList shares its data, so this cheaply keeps the list as it is now. The answers
    // are picked from the same list that is saved.
    const QList<MessageModel> messages = *cached;
    AiChatLocalTranscriptStore::instance().saveDebounced(chatId, messages, projectId,
                                                         _questionAnswersForMessages(messages));
}

// ---- Restoring a chat ---------------------------------------------------------------------

void AiAssistantTranscript::_restoreMessageSnapshotForChat(const QString &chatId, bool chromeFirst)
{
    AiChatMessageSnapshotCache &cache = AiChatMessageSnapshotCache::instance();
    // A cache hit needs no file read. The flag is lowered first, and _applyRestoredTranscript
    // raises it again if the transcript is long enough to be staged.
    if (cache.contains(chatId)) {
        _transcriptRestoring = false;
        _applyRestoredTranscript(chatId, chromeFirst, cache.peek(chatId));
        return;
    }
    // A read for this chat is already running. It will apply its result, or start again if the
    // chat was left and entered meanwhile, so a second read is not needed.
    if (_restoringTranscriptChatId == chatId)
        return;
    _transcriptRestoring = false;
    const QString projectId = m_chats.foregroundProjectId().value_or(QString());
    // Without a file the apply step still runs with no copy: it can fall back to what is on screen
    // or to the stored last user message, and it sets the loading state.
    if (!AiChatLocalTranscriptStore::instance().exists(chatId, projectId)) {
        _applyRestoredTranscript(chatId, chromeFirst, std::nullopt);
        return;
    }
    // The last user message stands in on screen while the file is read. Without one, a chat that
    // is not a draft shows as loading.
    if (const std::optional<MessageModel> lastUser = _firstPaintStore().loadLastUser(chatId)) {
        _messages = QList<MessageModel>{*lastUser};
        _restoredMessages = _messages;
        _isLoadingMessages = false;
    } else if (!m_chats.isDraftChat(chatId)) {
        _isLoadingMessages = true;
    }
    // Both marks are set before the coroutine is called, because a QCoro task starts running at
    // once. If it finished inside the call, it would clear the chat id, and setting that
    // afterwards would block later reads of this chat.
    _transcriptRestoring = true;
    _restoringTranscriptChatId = chatId;
    spawn(_hydrateLocalTranscriptAsync(chatId, chromeFirst, _transcriptGeneration),
          QStringLiteral("ControllerAiAssistant._hydrateLocalTranscriptAsync"));
}

QCoro::Task<void> AiAssistantTranscript::_hydrateLocalTranscriptAsync(QString chatId, bool chromeFirst,
                                                                      qint64 generation)
{
    // The assistant may be gone when a wait ends (the program restarting
    // on the same data): then nothing of it is touched. Its end ends the
    // frame wait at once, so it is not left suspended without it.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    // A QPointer turns null when its object is destroyed, so the frame wait can be given the
    // context without keeping it alive.
    const QPointer<const QObject> owner = m_core.waitContext();
    bool applied = false;
    std::exception_ptr failure;
    try {
        AiMessageDisplayCache::instance().setHydrateMode(true);
        const QString projectId = m_chats.foregroundProjectId().value_or(QString());
        QCoro::Task<std::optional<AiChatLocalTranscriptSnapshot>> loading =
            AiChatLocalTranscriptStore::instance().loadAsync(chatId, projectId);
        const std::optional<AiChatLocalTranscriptSnapshot> snapshot = co_await std::move(loading);
        // The flag is tested before any member is read. The display cache is a singleton outside
        // the assistant, so its mode can still be reset here.
        if (!*alive) {
            AiMessageDisplayCache::instance().setHydrateMode(false);
            co_return;
        }
        // A chat that is already left skips the frame wait. The same test follows again below,
        // since the selection can change during that frame.
        if (_stillCurrent(generation, chatId)) {
            QCoro::Task<void> frame = AiAssistantCore::_yieldUiFrame(owner);
            co_await std::move(frame);
            if (!*alive) {
                AiMessageDisplayCache::instance().setHydrateMode(false);
                co_return;
            }
        }
        if (_stillCurrent(generation, chatId)) {
            AiAssistantCore &core = _core();
            if (snapshot && !snapshot->messages.isEmpty()) {
                // The whole list goes into the cache before painting starts, so the cache is
                // complete while a staged paint still shows only a part.
                AiChatMessageSnapshotCache::instance().put(chatId, snapshot->messages);
                _mergeQuestionAnswers(snapshot->questionAnswers);
                // The current `_transcriptRestoring` value is passed as skipUltraLight: while it
                // is still set, _restoreMessageSnapshotForChat has already put up the last user
                // message if one was stored, and that stage need not be painted again.
                _applyRestoredTranscript(chatId, chromeFirst, snapshot->messages, _transcriptRestoring);
                applied = true;
                core._notifyUi();
            } else {
                // The file gave no messages, so the store is the next source. A draft ends here as
                // an empty chat instead.
                _transcriptRestoring = false;
                if (m_chats.isDraftChat(chatId)) {
                    _isLoadingMessages = false;
                    _endTranscriptHydrate();
                } else {
                    _isLoadingMessages = true;
                    const QString path = m_core._messagesPathForChat(chatId).value_or(QString());
                    if (!path.isEmpty()) {
                        spawn(_importMessagesFromFirestoreOnce(chatId, path),
                              QStringLiteral("ControllerAiAssistant._importMessagesFromFirestoreOnce"));
                    } else {
                        // Without a path there is nothing to import. The chat counts as loaded and
                        // empty, so it does not stay in the loading state.
                        _firstLoadDoneChatIds.insert(chatId);
                        _isLoadingMessages = false;
                        _endTranscriptHydrate();
                    }
                }
                core._notifyUi();
            }
        }
    } catch (...) {
        // Held back until the marks below are cleared, then rethrown, so a failed read does not
        // block later reads of this chat.
        failure = std::current_exception();
    }
    // The mark may belong to another chat's read by now, and then it must stay. The result is
    // remembered because the retry below needs it after the reset.
    const bool wasReading = _restoringTranscriptChatId == chatId;
    if (wasReading)
        _restoringTranscriptChatId.reset();
    // After a successful apply the mode stays on: the deferred step of _applyRestoredTranscript
    // switches it off through _endTranscriptHydrate.
    if (!applied && _stillCurrent(generation, chatId))
        AiMessageDisplayCache::instance().setHydrateMode(false);
    // The chat was left and entered again while its file was read: the new
    // selection found this read running and waited for it, so it reads again
    // for the selection that holds now instead of loading for ever.
    if (wasReading && !failure && _transcriptGeneration != generation && _isSelected(chatId)
        && !AiChatMessageSnapshotCache::instance().contains(chatId)) {
        // This works only because the chat id was reset above; otherwise the call would return at
        // its check for a running read. The new read carries the current generation.
        _restoreMessageSnapshotForChat(chatId);
        _core()._notifyUi();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Ends in one of three ways: nothing found, a staged paint over several frames, or the whole list
// at once with the follow-up work left to the next frame.
void AiAssistantTranscript::_applyRestoredTranscript(const QString &chatId, bool,
                                                     const std::optional<QList<MessageModel>> &restored,
                                                     bool skipUltraLight)
{
    using Restore = AiChatTranscriptRestoreHelper;
    // A missing copy is passed on as an empty list, next to the messages already on screen, so the
    // rest of the method handles both cases alike.
    QList<MessageModel> transcript = Restore::collapseAdjacentDuplicateUserTurns(
        Restore::resolve(chatId, _messages, restored.value_or(QList<MessageModel>())));
    if (transcript.isEmpty()) {
        if (const std::optional<MessageModel> lastUser = _firstPaintStore().loadLastUser(chatId))
            transcript = QList<MessageModel>{*lastUser};
    }
    if (transcript.isEmpty()) {
        _transcriptRestoring = false;
        _messages = transcript;
        _restoredMessages = QList<MessageModel>();
        _storeMessageDocs = QList<QVariantMap>();
        // An empty chat that is not a draft stays marked as loading because the store has still to
        // be asked.
        _isLoadingMessages = !m_chats.isDraftChat(chatId);
        return;
    }
    // The mark says that the store had no messages for this chat, which no longer fits once a
    // transcript is found.
    _firstLoadDoneChatIds.remove(chatId);
    _isLoadingMessages = false;
    const qint64 generation = _transcriptGeneration;

    if (Restore::shouldStageFirstPaint(transcript)) {
        // No single frame lays out the whole transcript: the last user
        // message, then the last few, then everything.
        _transcriptRestoring = true;
        if (!skipUltraLight) {
            _messages = Restore::ultraLightFirstPaint(transcript);
            _restoredMessages = _messages;
        }
        // The id and the list are captured by value, since the step runs after this call's
        // arguments are gone.
        AfterFrame::scheduleNextFrame(m_core.timerContext(), [this, chatId, generation, transcript] {
            _applyStagedTranscriptStep(chatId, generation, transcript, 1);
        });
        return;
    }

    _transcriptRestoring = false;
    _messages = transcript;
    _restoredMessages = transcript;
    // The messages are assigned first and the follow-up waits one frame. The deferred merge comes
    // last, so it starts from the finished transcript.
    AfterFrame::scheduleNextFrame(m_core.timerContext(), [this, chatId, generation, transcript] {
        if (!_stillCurrent(generation, chatId))
            return;
        _rehydrateQuestionAnswersFromMessages();
        _prefetchRecentAssistantDisplayParses(transcript);
        m_controller->chat()._syncLastMessageAtFromMessages(chatId, transcript);
        _endTranscriptHydrate();
        _runMergeDeferredByRestore(chatId);
    });
}

// Step 1 shows the tail, step 2 only lets another frame pass, and step 3 shows everything. A
// staged transcript of 40 messages thus goes from the first-paint message to a tail asked for with
// 4, then to all 40.
void AiAssistantTranscript::_applyStagedTranscriptStep(const QString &chatId, qint64 generation,
                                                       const QList<MessageModel> &transcript, int step)
{
    if (!_stillCurrent(generation, chatId)) {
        _transcriptRestoring = false;
        return;
    }
    AiAssistantCore &core = _core();
    if (step == 1) {
        const QList<MessageModel> tail = AiChatTranscriptRestoreHelper::firstPaintTail(transcript,
                                                                                       kHydrateStagedTailCount);
        _messages = tail;
        _restoredMessages = tail;
        _prefetchRecentAssistantDisplayParses(tail);
        core._notifyUi();
    }
    if (step < 3) {
        AfterFrame::scheduleNextFrame(m_core.timerContext(), [this, chatId, generation, transcript, step] {
            _applyStagedTranscriptStep(chatId, generation, transcript, step + 1);
        });
        return;
    }
    _messages = transcript;
    _restoredMessages = transcript;
    // Lowered before the snapshot call below, which stores nothing while a restore is marked as
    // running.
    _transcriptRestoring = false;
    _rehydrateQuestionAnswersFromMessages();
    _storeMessageSnapshotForChat(chatId);
    _prefetchRecentAssistantDisplayParses(transcript);
    m_controller->chat()._syncLastMessageAtFromMessages(chatId, transcript);
    _endTranscriptHydrate();
    core._notifyUi();
    _runMergeDeferredByRestore(chatId);
}

void AiAssistantTranscript::_runMergeDeferredByRestore(const QString &chatId)
{
    // A request noted for another chat is left in place. One for this chat is reset before the
    // checks below, so it is used once and is dropped if the chat can no longer be imported.
    if (_mergeAfterRestoreChatId != chatId)
        return;
    _mergeAfterRestoreChatId.reset();
    const std::optional<QString> path = m_core._activeMessagesPath();
    if (!_isSelected(chatId) || !path || path->isEmpty() || m_chats.isPendingDeleteChat(chatId))
        return;
    spawn(_importMessagesFromFirestoreOnce(chatId, *path),
          QStringLiteral("ControllerAiAssistant._importMessagesFromFirestoreOnce"));
}

// ---- Continuing a selection -----------------------------------------------------------------

void AiAssistantTranscript::_scheduleTranscriptHydrateAfterChrome(const QString &chatId, AiChatSessionPaintKind kind)
{
    // Taken when the step is scheduled, so leaving the chat before the next frame cancels the rest
    // of the selection.
    const qint64 generation = _transcriptGeneration;
    AfterFrame::scheduleNextFrame(m_core.timerContext(), [this, chatId, kind, generation] {
        if (_stillCurrent(generation, chatId))
            _continueHydrateAfterChrome(chatId, kind);
    });
}

void AiAssistantTranscript::_continueHydrateAfterChrome(const QString &chatId, AiChatSessionPaintKind kind)
{
    AiAssistantStreamDisplay &streamDisplay = m_controller->streamDisplay();
    switch (kind) {
    case AiChatSessionPaintKind::emptyDraft:
        m_controller->promptQueues()._startNextQueuedPrompt();
        return;
    // The transcript is already on screen, so this case restores nothing and starts no load; it
    // only brings stream, checkpoint and finished replies up to date.
    case AiChatSessionPaintKind::memory:
        streamDisplay._catchUpVisibleStreamSurface(chatId);
        m_controller->delivery()._reconcileStaleDurableCheckpoint(chatId);
        spawn(m_controller->delivery()._adoptFinishedCloudAssistantReply(chatId),
              QStringLiteral("ControllerAiAssistant._adoptFinishedCloudAssistantReply"));
        m_controller->promptQueues()._startNextQueuedPrompt();
        _endTranscriptHydrate();
        return;
    case AiChatSessionPaintKind::needsRestore:
        break;
    }
    // An empty screen counts as matching, so this restore runs when messages of another chat are
    // still visible. An empty screen is left to the load below.
    if (!_transcriptRestoring && !_visibleTranscriptMatchesSelectedChat()) {
        _restoreMessageSnapshotForChat(chatId);
        _core()._notifyUiImmediate();
    }
    // With a cached copy or a file the load runs at once. With neither, it waits 360 ms during a
    // restore, 32 ms on an empty screen, and not at all if messages are already visible.
    qint64 delayMs = 0;
    if (!_hasCompleteLocalTranscript(chatId)) {
        if (_transcriptRestoring)
            delayMs = kHydrateRestoringDelayMs;
        else if (_messages.isEmpty())
            delayMs = kHydrateEmptyDelayMs;
    }
    const qint64 generation = _transcriptGeneration;
    // If the chat is left during the delay, the whole step is dropped, including the start of a
    // queued prompt.
    auto load = [this, chatId, generation] {
        if (!_stillCurrent(generation, chatId))
            return;
        _loadMessagesForSelectedChat();
        m_controller->streamDisplay()._catchUpVisibleStreamSurface(chatId);
        m_controller->delivery()._reconcileStaleDurableCheckpoint(chatId);
        m_controller->promptQueues()._startNextQueuedPrompt();
    };
    if (delayMs == 0)
        load();
    else
        Clock::instance().singleShot(delayMs, m_core.timerContext(), load);
}

bool AiAssistantTranscript::_hasCompleteLocalTranscript(const QString &chatId) const
{
    // Only presence is tested, not content. A file that turns out to hold no messages still counts
    // here; _hydrateLocalTranscriptAsync then goes on to the store.
    if (AiChatMessageSnapshotCache::instance().contains(chatId))
        return true;
    return AiChatLocalTranscriptStore::instance().exists(chatId, m_chats.foregroundProjectId().value_or(QString()));
}

void AiAssistantTranscript::_loadMessagesForSelectedChat()
{
    const std::optional<QString> selected = m_chats.selectedChatId();
    const std::optional<QString> path = m_core._activeMessagesPath();
    AiAssistantCore &core = _core();
    if (!selected || selected->isEmpty() || !path || path->isEmpty() || m_chats.isPendingDeleteChat(*selected)) {
        _isLoadingMessages = false;
        _endTranscriptHydrate();
        return;
    }
    const QString chatId = *selected;
    const bool matches = _visibleTranscriptMatchesSelectedChat();
    // An empty list matches any chat, so it is tested separately. The two lists are cleared only
    // when they belong to another chat.
    if (!matches || _messages.isEmpty()) {
        if (!matches) {
            _restoredMessages = QList<MessageModel>();
            _storeMessageDocs = QList<QVariantMap>();
        }
        _restoreMessageSnapshotForChat(chatId);
    }
    // Tested after the restore, so a draft still shows its local copy but never reaches the
    // import.
    if (m_chats.isDraftChat(chatId)) {
        _isLoadingMessages = false;
        _endTranscriptHydrate();
        return;
    }
    // Asked again because the restore above may have filled the list within the call, from the
    // cache or with the last user message.
    if (!_messages.isEmpty() && _visibleTranscriptMatchesSelectedChat()) {
        _isLoadingMessages = false;
        if (_transcriptRestoring) {
            // The screen shows only the first-paint message or a stage of
            // the file: merging now would lay the whole stored list out in
            // one frame, and the file's apply would then paint over what the
            // store added. The merge runs once the file is on screen.
            _mergeAfterRestoreChatId = chatId;
            return;
        }
        _endTranscriptHydrate();
        spawn(_importMessagesFromFirestoreOnce(chatId, *path),
              QStringLiteral("ControllerAiAssistant._importMessagesFromFirestoreOnce"));
        return;
    }
    // An earlier import found the store empty for this chat, so it is shown as empty at once
    // instead of loading again.
    if (_firstLoadDoneChatIds.contains(chatId)) {
        _isLoadingMessages = false;
        _endTranscriptHydrate();
        return;
    }
    if (!_isLoadingMessages) {
        _isLoadingMessages = true;
        core._notifyUi();
    }
    // The running read shows its result or turns to the import itself.
    if (_restoringTranscriptChatId == chatId)
        return;
    if (AiChatLocalTranscriptStore::instance().exists(chatId, m_chats.foregroundProjectId().value_or(QString()))) {
        _restoreMessageSnapshotForChat(chatId);
        return;
    }
    spawn(_importMessagesFromFirestoreOnce(chatId, *path),
          QStringLiteral("ControllerAiAssistant._importMessagesFromFirestoreOnce"));
}

// The first message that carries a chat id decides for the whole list: with ids "", "c7" and
// selection "c7" the answer is true. Without any ids the list is taken to belong to the selection.
bool AiAssistantTranscript::_visibleTranscriptMatchesSelectedChat() const
{
    const QString selected = m_chats.selectedChatId().value_or(QString()).trimmed();
    if (_messages.isEmpty())
        return true;
    if (selected.isEmpty())
        return false;
    for (const MessageModel &message : std::as_const(_messages)) {
        const QString chatId = message.chatId.trimmed();
        if (!chatId.isEmpty())
            return chatId == selected;
    }
    return true;
}

// With false the visible messages stay while the lists behind them are cleared.
void AiAssistantTranscript::_resetMessagePagination(bool clearMessageModels)
{
    _restoredMessages = QList<MessageModel>();
    _storeMessageDocs = QList<QVariantMap>();
    if (clearMessageModels)
        _messages = QList<MessageModel>();
    // The batch remembered for chat messages goes with the lists. _fetchAllPrimaryMessageDocsDesc
    // keeps its own cursor and does not depend on it.
    CRUDFirestore::instance().setLastBatch(LoadType::aiChatMessages, std::nullopt);
}

} // namespace orvane
