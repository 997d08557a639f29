/*
 * Manages the open chat tabs, the selected chat and what is stored about them for each project.
 * Selecting a chat opens its tab, puts away the composer draft and transcript of the chat being
 * left, switches the selection, and then paints from memory or schedules a restore. Closing the
 * selected tab picks a neighbour and selects it on the next frame through the same path. Slow work
 * is pushed behind the UI notification, and generation counters let late callbacks notice that
 * another switch has happened. The remaining methods derive tab and history state from the turn
 * sessions, the prompt queues and the transcript.
 */
#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/controller/ai_agent_branches.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/ai/sessions/ai_chat_deleted_session_helper.h"
#include "app/ai/sessions/ai_chat_timestamp_helper.h"
#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/platform/get_storage_helper.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/ui/list_reorder_helper.h"
#include "app/workspace/agent_branch_session.h"

#include <QHashFunctions>

namespace orvane {

// ---- Selecting a chat ---------------------------------------------------------------------

AiChatSessionPaintKind AiAssistantChat::_paintKindForChat(const QString &chatId) const
{
    // A message snapshot in memory takes precedence over the draft mark, so a draft with cached
    // messages is painted from them. A chat with neither must be restored.
    if (AiChatMessageSnapshotCache::instance().contains(chatId))
        return AiChatSessionPaintKind::memory;
    if (_draftChatIds.contains(chatId))
        return AiChatSessionPaintKind::emptyDraft;
    return AiChatSessionPaintKind::needsRestore;
}

// The order of steps matters: the old chat is put away while it is still selected, then the
// selection changes, then the new chat's state is loaded, and only then is the UI told.
void AiAssistantChat::selectChat(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    AiAssistantCore &core = m_controller->core();
    AiAssistantTranscript &transcript = m_controller->transcript();
    QObject *context = core.timerContext();
    // The editor follows the selected chat's agent branch, also while that
    // chat is on its way out. The listing and the reload belong to this
    // chat, so they start once the selection below is made: started now, a
    // reload would count as the previous chat's and be dropped.
    const QString openProject = m_environment.openProjectId().value_or(QString()).trimmed();
    if (!openProject.isEmpty()) {
        // Both calls are made before the test, so a needed listing does not keep the checkout from
        // being selected.
        const bool listBranches = AgentBranchSession::consumeProjectList(openProject);
        const bool checkoutMoved = AgentBranchSession::select(chatId, openProject);
        if (listBranches || checkoutMoved) {
            ControllerAiAssistant *controller = m_controller;
            // The lambda owns copies of the ids, because it runs from the event loop after this
            // call has returned and the chatId reference may be gone.
            QMetaObject::invokeMethod(
                context,
                [controller, chatId, openProject, listBranches, checkoutMoved] {
                    AiAgentBranches &branches = controller->turnRunner().units().agentBranches;
                    if (listBranches)
                        spawn(branches.refreshAgentBranches(chatId, openProject), QStringLiteral("selectChat"));
                    if (checkoutMoved)
                        spawn(branches.reloadEditorForAgentBranch(openProject), QStringLiteral("selectChat"));
                },
                Qt::QueuedConnection);
        }
    }
    // A chat that is being deleted gets no tab and is not selected; only the editor's branch has
    // followed it up to this point.
    if (AiChatDeletedSessionHelper::isPendingDeleted(chatId, _pendingDeleteChatIds))
        return;
    const bool tabAdded = _openChatTab(chatId);

    // Selecting the current chat again normally changes nothing. The transcript is rebuilt only if
    // the visible one belongs to another chat, and a newly added tab needs just a notification.
    if (_selectedChatId == chatId) {
        if (!transcript._visibleTranscriptMatchesSelectedChat()) {
            // Raising the generation marks transcript work begun earlier as belonging to an older
            // view.
            transcript._transcriptGeneration += 1;
            transcript._resetMessagePagination();
            // A draft has no stored messages to wait for, so it does not show as loading.
            if (!_draftChatIds.contains(chatId))
                transcript._isLoadingMessages = true;
            transcript._restoreMessageSnapshotForChat(chatId, true);
            core._notifyUiImmediate();
            transcript._scheduleTranscriptHydrateAfterChrome(chatId, _paintKindForChat(chatId));
        } else if (tabAdded) {
            core._notifyUi();
        }
        return;
    }

    // Copied now because _selectedChatId is overwritten below, while the queued write at the end
    // still needs the old id.
    const QString previous = _selectedChatId.value_or(QString());
    if (!previous.isEmpty()) {
        AiAssistantComposer &composer = m_controller->composer();
        // Leaving the chat ends the edit; the queue is not resumed.
        if (!m_promptQueue->_dropQueuedPromptEditOfChat(previous) && composer._isEditingUserMessageForChat(previous))
            composer._cancelUserMessageEdit(false);
        // Taken after the edit has ended, so the stash comes from the composer as the edit left
        // it.
        composer._stashComposerDraftForChat(previous);
        transcript._stashVisibleTranscriptInMemory(previous);
        _stashUsageChipForChat(previous);
    }

    _suppressPromptTextSync = true;
    // The sync of prompt text stays off until the next frame. If switch 5 is followed by switch 6
    // before that frame, the callback of 5 sees 6 and leaves the sync off, and the callback of 6
    // turns it on again.
    const qint64 switchGeneration = ++_promptTextSyncGeneration;
    // Decided once and used to the end of the switch, so the painting below and the scheduled
    // hydrate work from the same answer.
    const AiChatSessionPaintKind kind = _paintKindForChat(chatId);
    // Set before the calls below, which load context usage, agent mode and draft for the chat now
    // selected.
    _selectedChatId = chatId;
    if (const std::optional<ChatSessionModel> chat = _findChatSession(chatId))
        m_controller->toolsCore()._hydrateContextUsageFromChat(*chat);
    _applyAgentModeForChat(chatId);
    m_controller->composer()._applyComposerDraftForChat(chatId);
    transcript._transcriptGeneration += 1;

    if (kind == AiChatSessionPaintKind::needsRestore) {
        transcript._beginTranscriptHydrate();
    } else {
        // An earlier switch may have left hydration on. A chat that is painted at once has to turn
        // it off, also in the display cache, which is one shared instance.
        transcript._transcriptHydrating = false;
        AiMessageDisplayCache::instance().setHydrateMode(false);
    }
    QMetaObject::invokeMethod(
        context, [] { AiMessageDisplayCache::instance().deprioritizeQueuedParses(); }, Qt::QueuedConnection);

    switch (kind) {
    // The messages are at hand, so nothing is shown as loading and the usage chip stashed when the
    // chat was left comes back.
    case AiChatSessionPaintKind::memory:
        transcript._resetMessagePagination(false);
        transcript._isLoadingMessages = false;
        transcript._transcriptRestoring = false;
        transcript._restoreMessageSnapshotForChat(chatId, true);
        _restoreUsageChipForChat(chatId);
        break;
    case AiChatSessionPaintKind::emptyDraft:
        transcript._resetMessagePagination();
        transcript._isLoadingMessages = false;
        transcript._transcriptRestoring = false;
        _clearUsageChipIfViewingEmptyChat();
        break;
    // Loading is set before the snapshot call and the notification, so the first paint shows a
    // loading chat and not an empty one.
    case AiChatSessionPaintKind::needsRestore:
        transcript._resetMessagePagination();
        transcript._isLoadingMessages = true;
        transcript._transcriptRestoring = false;
        transcript._restoreMessageSnapshotForChat(chatId, true);
        _clearUsageChipIfViewingEmptyChat();
        break;
    }

    _persistSelectedChatId();
    core._notifyUiImmediate();
    if (!previous.isEmpty()) {
        // The write goes to the project open now, even if another opens first.
        const std::optional<QString> project = _projectId;
        QMetaObject::invokeMethod(
            context,
            [this, previous, project] {
                m_controller->transcript()._debouncePersistCachedTranscript(previous, project);
            },
            Qt::QueuedConnection);
    }
    // Scheduled after the immediate notification, so that the switch itself is shown before the
    // transcript work starts.
    transcript._scheduleTranscriptHydrateAfterChrome(chatId, kind);
    AfterFrame::scheduleNextFrame(context, [this, switchGeneration] {
        if (switchGeneration == _promptTextSyncGeneration)
            _suppressPromptTextSync = false;
    });
}

// Returns true only if a tab was added. An empty id, a tab already open or a chat being deleted
// changes nothing, which keeps the ids in the list unique.
bool AiAssistantChat::_openChatTab(const QString &chatId)
{
    if (chatId.isEmpty() || _openChatTabIds.contains(chatId) ||
        AiChatDeletedSessionHelper::isPendingDeleted(chatId, _pendingDeleteChatIds))
        return false;
    _openChatTabIds.append(chatId);
    // An open tab contradicts the stored mark that all tabs were closed, so the mark is taken back
    // here.
    _markAllOpenTabsClosed(false);
    _persistOpenChatTabIds();
    return true;
}

// ---- Closing and moving tabs ------------------------------------------------------------------

void AiAssistantChat::closeChatTab(const QString &chatId)
{
    const qsizetype index = _openChatTabIds.indexOf(chatId);
    if (index < 0)
        return;
    AiAssistantCore &core = m_controller->core();
    const bool wasSelected = _selectedChatId == chatId;
    // Picks the tab that moved into the closed one's place, or the new last one. With A, B, C,
    // closing B (index 1) gives C, and closing C (index 2) gives min(2, 1) = 1, which is B. Call
    // it only after the removal and with a tab left, as an empty list would yield index -1.
    const auto tabAfterClose = [this, index] {
        return _openChatTabIds.at(std::min(index, _openChatTabIds.size() - 1));
    };

    // A draft is discarded together with its tab, so the code below looks at the tab list as it is
    // after the discard.
    if (_draftChatIds.contains(chatId)) {
        _discardEmptyDraft(chatId);
        if (!wasSelected) {
            core._notifyUiImmediate();
        } else if (!_openChatTabIds.isEmpty()) {
            _selectChatAfterClosingSelectedTab(tabAfterClose());
        } else {
            // No tab is left to go to. The selection is cleared before _persistSelectedChatId
            // runs, so that the stored selection is cleared as well.
            _selectedChatId.reset();
            _markAllOpenTabsClosed(true);
            m_controller->transcript()._resetMessagePagination();
            m_controller->questions().clearAnswers();
            _clearLiveComposerDraft();
            _persistSelectedChatId();
            core._notifyUiImmediate();
        }
    } else if (wasSelected && _openChatTabIds.size() == 1) {
        // The last tab of a chat that is not a draft: the chat is detached from view instead of
        // being replaced by a neighbour.
        _openChatTabIds.clear();
        _persistOpenChatTabIds();
        _markAllOpenTabsClosed(true);
        _detachActiveChat();
        core._notifyUiImmediate();
    } else {
        _openChatTabIds.removeAt(index);
        _persistOpenChatTabIds();
        // The list can become empty here only if the closed tab was not the selected one, so the
        // neighbour lookup below always finds a tab.
        if (_openChatTabIds.isEmpty())
            _markAllOpenTabsClosed(true);
        if (wasSelected)
            _selectChatAfterClosingSelectedTab(tabAfterClose());
        else
            core._notifyUiImmediate();
    }
    AfterFrame::scheduleNextFrame(core.timerContext(), [this] { _reconcileActiveTurnOwnership(); });
}

// Notifies first so that the closed tab disappears at once, and leaves the heavier chat switch to
// the next frame.
void AiAssistantChat::_selectChatAfterClosingSelectedTab(const QString &chatId)
{
    m_controller->core()._notifyUiImmediate();
    // Remembered to detect a choice made before that frame. If A is closed with C as its successor
    // and the user clicks D meanwhile, the selection is D, not A, and D is open, so C is not
    // selected.
    const std::optional<QString> selectedAtClose = _selectedChatId;
    AfterFrame::scheduleNextFrame(m_controller->core().timerContext(), [this, chatId, selectedAtClose] {
        // The chosen neighbour may itself have been closed while the frame was pending.
        if (!_openChatTabIds.contains(chatId))
            return;
        if (_selectedChatId == chatId && m_controller->transcript()._visibleTranscriptMatchesSelectedChat())
            return;
        // The user picked another tab in between.
        if (_selectedChatId != selectedAtClose && _selectedChatId && _openChatTabIds.contains(*_selectedChatId))
            return;
        selectChat(chatId);
    });
}

void AiAssistantChat::reorderOpenChatTabs(int from, int to)
{
    // A move that the helper rejects leaves both the stored order and the UI alone.
    if (!ListReorderHelper::reorderInPlace(_openChatTabIds, qsizetype(from), qsizetype(to)))
        return;
    _persistOpenChatTabIds();
    m_controller->core()._notifyUi();
}

// ---- What the tab strip and the history list read ------------------------------------------------

bool AiAssistantChat::isSelectedChatDraft() const
{
    return _selectedChatId && !_selectedChatId->isEmpty() && _draftChatIds.contains(*_selectedChatId);
}

// A chat with waiting prompts counts as busy even if no turn is running. Otherwise a streaming
// turn, an active turn or a pending completer decides, and a chat without a session is idle.
bool AiAssistantChat::isChatSessionBusy(const QString &chatId) const
{
    if (queuedPromptCountForChat(chatId) > 0)
        return true;
    const std::shared_ptr<TurnSession> session = m_controller->core()._turnOrNull(chatId);
    return session
        && (session->record().isStreaming || session->record().isActiveTurn
            || session->record().agentTurnCompleter != nullptr);
}

// Done means neither busy nor a draft. It is worked out apart from the failed state, so the
// selected chat can have both set.
bool AiAssistantChat::showChatSessionDone(const QString &chatId) const
{
    return !chatId.isEmpty() && !isChatSessionBusy(chatId) && !_draftChatIds.contains(chatId);
}

// Answers for the selected chat only, because _messages holds just the transcript on view. Other
// chats always give false here.
bool AiAssistantChat::showChatSessionFailed(const QString &chatId) const
{
    if (!m_controller || chatId.isEmpty() || _selectedChatId != chatId || isChatSessionBusy(chatId))
        return false;
    const QList<MessageModel> &messages = m_controller->transcript()._messages;
    // Searched from the end so that the latest user message decides: if the first failed and a
    // later one was delivered, the chat does not show as failed. With no messages the index starts
    // at -1 and the loop is skipped.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages.at(i).role == MessageRole::user)
            return m_controller->delivery().userMessageDeliveryUi(messages.at(i).uid).failed;
    }
    return false;
}

// Tabs whose chat is not among the known sessions are left out, so a position in the result can
// differ from the position in _openChatTabIds.
QList<AiChatTabStripEntry> AiAssistantChat::chatTabStripEntries() const
{
    QList<AiChatTabStripEntry> entries;
    for (const QString &tabId : _openChatTabIds) {
        const std::optional<ChatSessionModel> chat = _findChatSession(tabId);
        if (!chat)
            continue;
        AiChatTabStripEntry entry;
        entry.id = tabId;
        entry.isBusy = isChatSessionBusy(tabId);
        entry.showDone = showChatSessionDone(tabId);
        entry.showFailed = showChatSessionFailed(tabId);
        entry.title = AiChatDisplayHelper::displayTabTitle(chat->title);
        entry.storedTitle = chat->title;
        entries.append(entry);
    }
    return entries;
}

// Gives a cheap value to compare instead of building the entries. It has to cover whatever
// chatTabStripEntries reads, or a change there would not alter the key.
std::pair<std::size_t, std::optional<QString>> AiAssistantChat::chatTabStripWatchKey() const
{
    std::size_t hash = 0;
    for (const QString &tabId : _openChatTabIds) {
        const std::optional<ChatSessionModel> chat = _findChatSession(tabId);
        // The previous hash is the seed of the next, so the order of tabs counts as well as their
        // content. The has_value flag separates a missing chat from one with an empty title.
        hash = qHashMulti(hash, tabId, chat.has_value(), chat ? chat->title : QString(), isChatSessionBusy(tabId),
                          showChatSessionDone(tabId), showChatSessionFailed(tabId));
    }
    return {hash, _selectedChatId};
}

std::size_t AiAssistantChat::agentConversationListWatchKey() const
{
    std::size_t hash = qHashMulti(0, _selectedChatId.has_value(), _selectedChatId.value_or(QString()), _chats.size());
    for (const ChatSessionModel &chat : _chats) {
        // Reduced from microseconds to milliseconds, so 1,234,567 becomes 1,234 and a change
        // within the same millisecond does not alter the key. The separate has_value flag below
        // keeps a chat without messages apart from one at time 0.
        const qint64 lastMessageMs = chat.lastMessageAt ? chat.lastMessageAt->microsecondsSinceEpoch() / 1000 : 0;
        hash = qHashMulti(hash, chat.uid, chat.title, chat.isPinned, chat.isFavorite, chat.lastMessageAt.has_value(),
                          lastMessageMs, isChatSessionBusy(chat.uid), queuedPromptCountForChat(chat.uid),
                          _draftChatIds.contains(chat.uid));
    }
    return hash;
}

// The sort is given a callback for the last known message time, so the order can use what this
// object knows beyond the stored chat models.
QList<ChatSessionModel> AiAssistantChat::chatHistorySessions() const
{
    return AiChatTimestampHelper::sortedHistorySessions(
        _draftChatIds, [this](const QString &chatId) { return _lastKnownMessageAt(chatId); }, _chats);
}

// ---- The composer during a switch ----------------------------------------------------------------

void AiAssistantChat::setPromptText(const QString &text, bool notify)
{
    m_controller->composer().setPromptText(text, notify);
}

void AiAssistantChat::_clearLiveComposerDraft() { m_controller->composer()._clearLiveComposerDraft(); }

// ---- Stored tabs and selection ------------------------------------------------------------

void AiAssistantChat::_persistOpenChatTabIds()
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (!projectId || projectId->isEmpty())
        return;
    // An unchanged list is not written again. The comparison is with the list last handed to the
    // write queue, not with what storage holds.
    if (AiAssistantCore::_stringListsEqual(_openChatTabIds, _persistedOpenChatTabIds))
        return;
    _persistedOpenChatTabIds = _openChatTabIds;
    // The project id is part of the key, so each project keeps its own tabs. The variant list
    // written here is one of the two types that the reader accepts.
    _queueStorageWrite(storageOpenChatTabsPrefix + *projectId,
                       QVariant(QVariantList(_openChatTabIds.cbegin(), _openChatTabIds.cend())));
}

void AiAssistantChat::_persistSelectedChatId()
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (!projectId || projectId->isEmpty())
        return;
    const bool selected = _selectedChatId && !_selectedChatId->isEmpty();
    // An unset or empty selection is passed on as no value instead of as an empty string.
    _queueStorageWrite(storageSelectedChatPrefix + *projectId,
                       selected ? std::optional<QVariant>(*_selectedChatId) : std::nullopt);
}

QStringList AiAssistantChat::_readPersistedOpenChatTabIds() const
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    // Storage that is not ready gives the same empty result as a project without stored tabs, so
    // the caller cannot tell the two apart.
    if (!projectId || projectId->isEmpty() || !m_storage.isReady())
        return {};
    const QVariant stored = m_storage.getByKey(storageOpenChatTabsPrefix + *projectId);
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return {};
    QStringList ids;
    for (const QVariant &entry : stored.toList()) {
        // Entries that are not strings or are empty are dropped. From "a", 7, "", "b", "a" the
        // loop keeps a, b, a, and the repeated a is left to the dedupe step, because the open tab
        // list must hold unique ids.
        if (entry.typeId() == QMetaType::QString && !entry.toString().isEmpty())
            ids.append(entry.toString());
    }
    return ListReorderHelper::dedupePreservingOrder(ids);
}

std::optional<QString> AiAssistantChat::_readPersistedSelectedChatId() const
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (!projectId || projectId->isEmpty() || !m_storage.isReady())
        return std::nullopt;
    const QVariant stored = m_storage.getByKey(storageSelectedChatPrefix + *projectId);
    // A missing value or one of another type counts as no selection. A stored string is returned
    // as it is, even if empty, and is not checked against the known chats.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

bool AiAssistantChat::_readPersistedAllTabsClosed() const
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (!projectId || projectId->isEmpty() || !m_storage.isReady())
        return false;
    const QVariant stored = m_storage.getByKey(storageAllTabsClosedPrefix + *projectId);
    // Only a real boolean counts: a missing value or a number such as 1 reads as false, meaning
    // the tabs were not all closed.
    return stored.typeId() == QMetaType::Bool && stored.toBool();
}

} // namespace orvane
