/*
 * Binds the chat list to the open project and keeps records, tabs and selection in line with the
 * store. loadForProject parks the old project's state, brings back or builds the new one and
 * subscribes to its chats. A snapshot is merged with drafts, pending deletions and newer local
 * values; then the tabs are trimmed to known chats and the selection to the tabs. The subscription
 * is limited, so an open chat it leaves out is read by id before its tab may close, and
 * _chatsSubscriptionGeneration makes reads from an earlier subscription void. Last-message times
 * and the default chat on first entry are handled here as well.
 */
#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_context_budget.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/sessions/ai_chat_deleted_session_helper.h"
#include "app/ai/sessions/ai_chat_first_entry_helper.h"
#include "app/ai/sessions/ai_chat_open_tabs_restore_helper.h"
#include "app/ai/sessions/ai_chat_timestamp_helper.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/key_value_box.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/crud_firestore.h"
#include "app/ui/list_reorder_helper.h"

#include <QPointer>

namespace orvane {
namespace {

// Newer "updatedAt" first; a document without a store timestamp there
// compares equal to any other.
bool chatListDocIsNewer(const QVariantMap &a, const QVariantMap &b)
{
    const QVariant left = a.value(QStringLiteral("updatedAt"));
    const QVariant right = b.value(QStringLiteral("updatedAt"));
    // The stored type is checked before the conversion. value<Timestamp>() on a missing field
    // would give a default time and order the document by it.
    const int timestampType = qMetaTypeId<Timestamp>();
    if (left.userType() != timestampType || right.userType() != timestampType)
        return false;
    return left.value<Timestamp>() > right.value<Timestamp>();
}

// That comparison is no strict weak order, which std::sort needs; an
// insertion sort is stable under any comparison and the list is short.
void chatListSortNewestFirst(QList<QVariantMap> &docs)
{
    // Times 1, 3, 2 become 3, 1, 2 in the first pass and 3, 2, 1 in the second. A document without
    // a time acts as a wall: in 5, none, 7 the 7 stays last, since it does not compare newer than
    // its neighbour.
    for (qsizetype i = 1; i < docs.size(); ++i) {
        for (qsizetype j = i; j > 0 && chatListDocIsNewer(docs.at(j), docs.at(j - 1)); --j)
            docs.swapItemsAt(j, j - 1);
    }
}

// A free function that owns its arguments, so it can finish after the AiAssistantChat that started
// it is gone. Only the one field is merged into the document.
QCoro::Task<void> chatListWriteLastMessageAt(QString chatsPath, QString chatId, PreciseDateTime at)
{
    const QVariantMap fields{{QStringLiteral("lastMessageAt"), QVariant::fromValue(at.toTimestamp())}};
    // Used when the write returns no id without throwing; an exception replaces it with its own
    // text.
    QString failure = QStringLiteral("the chat document was not written");
    std::optional<QString> written;
    try {
        QCoro::Task<std::optional<QString>> write = CRUDFirestore::instance().setDocument(chatsPath, fields, chatId, true);
        written = co_await std::move(write);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!written)
        AiAssistantCore::logFailure(QStringLiteral("_rememberLastMessageAt"), failure);
}

} // namespace

// ---- Binding the open project ---------------------------------------------------------------

void AiAssistantChat::loadForProject()
{
    // An empty id stands for no open project. It still passes through the whole method, which then
    // unbinds the previous project.
    const QString projectId = m_environment.openProjectId().value_or(QString());
    // False for an empty id, so having no project takes the rebinding path and not the short one.
    const bool sameProject = _projectId && !_projectId->isEmpty() && *_projectId == projectId;
    AiTurnBillingSettlement &settlement = m_controller->settlement();
    // Billing intents are saved on both paths and before any state is swapped.
    settlement._persistOpenTurnBillingIntentsBeforeReload(projectId);
    settlement._scheduleOpenBillingIntentRecovery();

    // The same project keeps its list, tabs and selection. Only a missing subscription is started,
    // and the selected chat's messages are loaded again.
    if (sameProject) {
        _restoreStickyAgentIdsFromCheckpoints(projectId);
        if (!_chatsSubscription)
            _loadChats();
        if (_selectedChatId && _openChatTabIds.contains(*_selectedChatId))
            m_controller->transcript()._loadMessagesForSelectedChat();
        return;
    }

    // Must run before _projectId changes and before the lists are cleared, since it sets aside
    // what belongs to the old project.
    _parkForegroundIfNeeded(_projectId);
    _projectId = projectId.isEmpty() ? std::nullopt : std::optional<QString>(projectId);
    _restoreStickyAgentIdsFromCheckpoints(projectId);
    _cancelEmptyChatsCacheFallback();
    _chatsSubscription.reset();
    _chatIdsBeingVerified.clear();
    // Dropping the subscription does not stop a read by id that is already under way. Such a read
    // compares this number after its wait and gives up when it has changed.
    _chatsSubscriptionGeneration += 1;
    m_controller->transcript()._transcriptGeneration += 1;
    m_controller->toolsCore()._invalidateContextCaches();
    // A project whose parked state could be brought back needs no fresh binding, so the stored
    // tabs are not read again.
    if (!projectId.isEmpty() && _restoreParkedForeground(projectId))
        return;
    _bindFreshForegroundForProject(projectId);
}

void AiAssistantChat::ensureSessionForOpenProject()
{
    const QString openId = m_environment.openProjectId().value_or(QString());
    if (openId.isEmpty() || m_controller->core()._chatsPath().isEmpty())
        return;
    // Another project needs the full binding; below this point the right project is bound and only
    // missing pieces are added.
    if (_projectId.value_or(QString()) != openId) {
        loadForProject();
        return;
    }
    AiAssistantCore &core = m_controller->core();
    // _subscribeChats does nothing while the chats path is empty, so a project can be bound
    // without a listing. The path is known to be present here, and this block catches up.
    if (!_chatsSubscription && _chats.isEmpty()) {
        _chatsLoading = true;
        // Tabs already in memory take precedence over the stored ones.
        if (_openChatTabIds.isEmpty()) {
            _openChatTabIds = _readPersistedOpenChatTabIds();
            _allTabsClosed = _readPersistedAllTabsClosed();
            _persistedOpenChatTabIds = _openChatTabIds;
        }
        // Restoring drafts may add tabs, so it comes before the selection is worked out from the
        // tab list.
        _restorePersistedDraftSessions(openId);
        const std::optional<QString> current = _selectedChatId ? _selectedChatId : _readPersistedSelectedChatId();
        _selectedChatId = AiChatOpenTabsRestoreHelper::selectedIdForOpenTabs(_openChatTabIds, current);
        _maybeOpenDefaultChatOnFirstEntry();
        _loadChats();
        core._notifyUi();
    }
    if (_selectedChatId && _openChatTabIds.contains(*_selectedChatId)) {
        m_controller->transcript()._loadMessagesForSelectedChat();
        core._notifyUi();
    }
}

// Fills the emptied foreground from storage. The order matters: the closed-tabs mark decides
// whether drafts get a tab, and the selection is chosen from the finished tab list. The loading
// marks are set before the UI is notified, and only then do the subscription and the file listing
// start.
void AiAssistantChat::_bindFreshForegroundForProject(const QString &projectId)
{
    AiAssistantTranscript &transcript = m_controller->transcript();
    _clearForegroundChatsAndFiles();

    _openChatTabIds = _readPersistedOpenChatTabIds();
    _persistedOpenChatTabIds = _openChatTabIds;
    _allTabsClosed = _readPersistedAllTabsClosed();
    _restorePersistedDraftSessions(projectId);
    _selectedChatId =
        AiChatOpenTabsRestoreHelper::selectedIdForOpenTabs(_openChatTabIds, _readPersistedSelectedChatId());
    // A chat written in earlier in this run gets its draft back; a composer
    // filled for this project before it was bound keeps what it holds.
    AiAssistantComposer &composer = m_controller->composer();
    if (_selectedChatId && !_selectedChatId->isEmpty() && !composer._composerDrafts.load(*_selectedChatId).isEmpty())
        composer._applyComposerDraftForChat(*_selectedChatId);
    _resetComposerAgentMode();
    m_promptQueue->_restorePersistedPromptQueues(projectId);

    _chatsLoading = true;
    _isLoadingProjectFiles = true;
    // A draft has no stored messages to wait for, so it does not show the transcript as loading.
    const bool storedChatSelected =
        _selectedChatId && !_selectedChatId->trimmed().isEmpty() && !_draftChatIds.contains(*_selectedChatId);
    transcript._isLoadingMessages = storedChatSelected;
    _maybeOpenDefaultChatOnFirstEntry();
    m_controller->core()._notifyUi();
    _loadChats();
    m_controller->projectFiles()._loadFiles();
    // Without a chats path _loadChats subscribes to nothing, so no snapshot would end the loading
    // state; it is ended here.
    if (m_controller->core()._chatsPath().isEmpty()) {
        _isLoadingProjectFiles = false;
        _markChatsLoaded();
    }
}

// The mode of a turn is changed only when the stored mode is automatic; with another stored mode
// it keeps its value.
void AiAssistantChat::_resetComposerAgentMode()
{
    _agentMode = _storedAgentMode;
    if (_storedAgentMode == AiAgentMode::auto_)
        m_controller->toolsCore()._turnAgentMode = AiAgentMode::auto_;
}

bool AiAssistantChat::isChatsLoading() const { return _chatsLoading || _hasPersistedOpenTabsPendingHydration(); }

// Looks in three places in turn: the selected chat if its turn is busy, then the first busy turn
// session, then the first chat with queued prompts. The result may therefore be a chat without an
// open tab, which is the case _reconcileActiveTurnOwnership deals with.
std::optional<QString> AiAssistantChat::activeChatSessionId() const
{
    const AiAssistantCore &core = m_controller->core();
    if (_selectedChatId && !_selectedChatId->isEmpty() && core.isTurnBusy(*_selectedChatId))
        return _selectedChatId;
    for (const auto &[chatId, session] : core.turnSessions()) {
        if (session && session->record().isBusy())
            return chatId;
    }
    const QStringList queued = m_promptQueue->chatsWithQueuedPrompts();
    if (!queued.isEmpty())
        return queued.first();
    return std::nullopt;
}

std::optional<ChatSessionModel> AiAssistantChat::_chatSessionById(const std::optional<QString> &chatId) const
{
    if (!chatId || chatId->isEmpty())
        return std::nullopt;
    return _findChatSession(*chatId);
}

// ---- Subscription ---------------------------------------------------------------------------

void AiAssistantChat::_loadChats()
{
    // Asks for the latest chats first. If that query fails, the error handler subscribes to the
    // whole collection without an order. Firestore leaves documents without the ordering field out
    // of an ordered query, so the second listing can contain chats that the first did not.
    DocumentsQueryOptions options;
    options.orderByField = QStringLiteral("updatedAt");
    options.isDescending = true;
    options.limit = kChatListLimit;
    _subscribeChats(options, true, [this](const StoreError &error) {
        AiAssistantCore::logFailure(QStringLiteral("_loadChats"), errorText(error));
        _subscribeChatsWithoutOrder();
    });
}

void AiAssistantChat::_subscribeChatsWithoutOrder()
{
    // There is no further fallback, so an error here ends the loading state instead of leaving the
    // list waiting.
    _subscribeChats(DocumentsQueryOptions{}, false, [this](const StoreError &error) {
        AiAssistantCore::logFailure(QStringLiteral("_subscribeChatsWithoutOrder"), errorText(error));
        _markChatsLoaded();
    });
}

void AiAssistantChat::_subscribeChats(const DocumentsQueryOptions &options, bool limited,
                                      std::function<void(const StoreError &)> onError)
{
    const QString chatsPath = m_controller->core()._chatsPath();
    // Returns before touching the current subscription, which stays as it is when there is no
    // path.
    if (chatsPath.isEmpty())
        return;
    _chatsSubscription.reset();
    // Chats whose check by id stayed open may be checked again under the new subscription.
    _chatIdsBeingVerified.clear();
    _chatsSubscriptionGeneration += 1;
    // Tells _applyChatsSnapshot whether a chat missing from the listing may still exist: only a
    // limited listing can leave one out.
    _chatsSubscriptionLimited = limited;
    _chatsSubscription = CRUDFirestore::instance().streamDocumentSnapshots(
        chatsPath, options,
        [this](const FirestoreSnapshotEvent &event) { _onChatsStreamDocs(event.docs, event.isFromCache); },
        std::move(onError));
}

// Acts once per loading phase. Snapshots after the first find the mark already cleared and return
// here.
void AiAssistantChat::_markChatsLoaded()
{
    if (!_chatsLoading)
        return;
    _chatsLoading = false;
    _maybeOpenDefaultChatOnFirstEntry();
    m_controller->core()._notifyUi();
}

void AiAssistantChat::_scheduleEmptyChatsCacheFallback()
{
    if (_emptyChatsFallbackTimer.isActive())
        return;
    // Captured by value so that the timer can tell whether the project was switched while it ran.
    const std::optional<QString> boundProjectId = _projectId;
    _emptyChatsFallbackTimer =
        Clock::instance().singleShot(kEmptyChatsFallbackMs, m_controller->core().timerContext(), [this, boundProjectId] {
            // Cleared first, so that a later empty cached snapshot can start a new timer.
            _emptyChatsFallbackTimer = TimerHandle();
            if (!_chatsLoading || _projectId != boundProjectId)
                return;
            // Offline start: the stored tabs wait for the server's answer.
            _clearStaleOpenChatTabsForEmptyServer(false);
            _reconcileActiveChat(false);
            _markChatsLoaded();
            m_controller->core()._notifyUi();
        });
}

void AiAssistantChat::_cancelEmptyChatsCacheFallback()
{
    _emptyChatsFallbackTimer.cancel();
    _emptyChatsFallbackTimer = TimerHandle();
}

// ---- Merging a snapshot ---------------------------------------------------------------------

void AiAssistantChat::_onChatsStreamDocs(const QList<QVariantMap> &docs, bool isFromCache)
{
    // An exception during the merge is logged and goes no further, so the loading state below
    // still ends and the subscription keeps its callback intact.
    try {
        if (docs.isEmpty())
            _applyEmptyChatsSnapshot(isFromCache);
        else
            _applyChatsSnapshot(docs);
    } catch (const std::exception &error) {
        const QString operation =
            _chatsSubscriptionLimited ? QStringLiteral("_loadChats") : QStringLiteral("_subscribeChatsWithoutOrder");
        AiAssistantCore::logFailure(operation, errorText(error));
    }
    // Only an empty snapshot from the cache leaves the list loading; the timer or the server's
    // answer ends it then.
    if (!docs.isEmpty() || !isFromCache)
        _markChatsLoaded();
}

void AiAssistantChat::_applyEmptyChatsSnapshot(bool isFromCache)
{
    // Once loading is over, an empty snapshot is applied even if it comes from the cache.
    if (isFromCache && _chatsLoading) {
        // The local cache may simply not know the chats yet.
        _scheduleEmptyChatsCacheFallback();
        return;
    }
    _clearStaleOpenChatTabsForEmptyServer();
    // With no document listed, no deletion or check by id is left to wait for.
    _pendingDeleteChatIds.clear();
    _chatIdsBeingVerified.clear();
    _reconcileActiveChat();
    _maybeOpenDefaultChatOnFirstEntry();
    m_controller->core()._notifyUi();
}

// Turns the documents into records, leaves out pending deletions, keeps newer local values and
// puts the drafts in front. Open chats outside a limited listing are then carried over and checked
// by id. Tabs, turn ownership and selection follow in that order, because each relies on the one
// before.
void AiAssistantChat::_applyChatsSnapshot(const QList<QVariantMap> &docs)
{
    // Chats have arrived, so the timer must not treat the project as empty any more.
    _cancelEmptyChatsCacheFallback();
    QList<QVariantMap> sorted = docs;
    // Sorted here too, since the fallback subscription asks for no order.
    chatListSortNewestFirst(sorted);

    const QString operation =
        _chatsSubscriptionLimited ? QStringLiteral("_loadChats") : QStringLiteral("_subscribeChatsWithoutOrder");
    QStringList listedIds;
    QList<ChatSessionModel> listed;
    for (const QVariantMap &doc : sorted) {
        const QString docId = doc.value(QStringLiteral("uid")).toString();
        // Collected before the document is parsed. An unreadable chat still counts as present on
        // the server when pending deletions are compared with the listing.
        if (!docId.isEmpty())
            listedIds.append(docId);
        try {
            ChatSessionModel chat = ChatSessionModel::fromMap(doc, false);
            if (!chat.uid.isEmpty())
                listed.append(std::move(chat));
        } catch (const std::exception &error) {
            // One unreadable chat must not hide all the others.
            AiAssistantCore::logFailure(operation, QStringLiteral("skipped chat ") + docId + QStringLiteral(": ") +
                                                       errorText(error));
        }
    }

    AiChatDeletedSessionHelper::dropConfirmedDeletes(listedIds, _pendingDeleteChatIds);
    QList<ChatSessionModel> result;
    for (const ChatSessionModel &server : listed) {
        if (AiChatDeletedSessionHelper::isPendingDeleted(server.uid, _pendingDeleteChatIds))
            continue;
        const ChatSessionModel chat =
            m_controller->toolsCore().contextBudget()._preserveNewerLocalContextBudget(server);
        // The local record is looked up in _chats, so this has to happen before the list is
        // replaced below.
        result.append(_preserveNewerLocalLastMessageAt(chat));
        // The listing has answered the question. A read still under way finds its id gone and
        // changes nothing.
        _chatIdsBeingVerified.remove(chat.uid);
    }
    // Chats that now have a document lose their draft mark before the loop below keeps the drafts.
    // Otherwise such a chat would be in the list twice, once as a draft and once from the server.
    _promoteDraftsPromotedOnServer(result);

    QList<ChatSessionModel> next;
    QList<ChatSessionModel> previous = _chats;
    // With the old list d, a, b, where d is a draft, and b, c from the server, the new list is d,
    // b, c. If a still has an open tab under a limited listing, it is added at the end further
    // down.
    for (const ChatSessionModel &chat : previous) {
        if (_draftChatIds.contains(chat.uid))
            next.append(chat);
    }
    next.append(result);
    _chats = next;
    for (const ChatSessionModel &chat : result)
        m_controller->toolsCore()._hydrateContextUsageFromChat(chat);

    // The tabs can be empty in memory only, as after the offline fallback, which clears them
    // without storing that. Unless all tabs were closed on purpose, the stored ones are read back.
    if (_openChatTabIds.isEmpty() && !_allTabsClosed)
        _openChatTabIds =
            AiChatDeletedSessionHelper::excludePendingDeletedIds(_readPersistedOpenChatTabIds(), _pendingDeleteChatIds);

    // The limited listing leaves out all but the 50 latest chats: an open
    // chat beyond them keeps its place and tab until a read by id decides.
    if (_chatsSubscriptionLimited) {
        // A copy: the check by id may close a tab while this walks them.
        const QStringList tabs = _openChatTabIds;
        for (const QString &tabId : tabs) {
            if (_findChatSession(tabId) || _draftChatIds.contains(tabId) ||
                AiChatDeletedSessionHelper::isPendingDeleted(tabId, _pendingDeleteChatIds))
                continue;
            for (const ChatSessionModel &chat : previous) {
                if (chat.uid == tabId) {
                    _chats.append(chat);
                    break;
                }
            }
            // Marks the chat as being verified at once. _syncOpenChatTabs, called right after this
            // loop, would close a tab that has neither a record nor that mark.
            _checkChatMissingFromListing(tabId);
        }
    }

    _syncOpenChatTabs();
    _reconcileActiveTurnOwnership();
    _reconcileActiveChat();
    _maybeOpenDefaultChatOnFirstEntry();
    m_controller->core()._notifyUi();
}

void AiAssistantChat::_checkChatMissingFromListing(const QString &chatId)
{
    // One read per chat at a time. After a read without a clear answer the id stays in the set, so
    // later snapshots of the same subscription do not ask again.
    if (_chatIdsBeingVerified.contains(chatId))
        return;
    const QString chatsPath = m_controller->core()._chatsPath();
    if (chatsPath.isEmpty())
        return;
    _chatIdsBeingVerified.insert(chatId);
    spawn(_verifyChatMissingFromListing(chatsPath, chatId, _chatsSubscriptionGeneration),
          QStringLiteral("ControllerAiAssistant._loadChats"));
}

// Settles whether an unlisted chat exists. A found document refreshes the record, a missing one
// removes the record and its tab, and any other outcome leaves both alone. The read goes to the
// server because the local cache may not know the chat.
QCoro::Task<void> AiAssistantChat::_verifyChatMissingFromListing(QString chatsPath, QString chatId, qint64 generation)
{
    const QPointer<QObject> alive = m_controller->core().timerContext();
    QCoro::Task<FirestoreDocumentRead> reading = CRUDFirestore::instance().getDocumentFromServer(chatsPath, chatId);
    const FirestoreDocumentRead read = co_await std::move(reading);
    // The object must be tested first, since the other two conditions read its members. They end
    // the read when a newer subscription has started or a snapshot has meanwhile listed the chat.
    if (!alive || generation != _chatsSubscriptionGeneration || !_chatIdsBeingVerified.contains(chatId))
        co_return;
    if (read.status == FirestoreDocumentReadStatus::found && read.data) {
        _chatIdsBeingVerified.remove(chatId);
        std::optional<ChatSessionModel> chat;
        try {
            chat = ChatSessionModel::fromMap(*read.data, false);
        } catch (const std::exception &error) {
            AiAssistantCore::logFailure(QStringLiteral("_loadChats"), QStringLiteral("skipped chat ") + chatId +
                                                                          QStringLiteral(": ") + errorText(error));
        }
        // An unreadable document changes no record; one already in _chats stays.
        if (!chat)
            co_return;
        const ChatSessionModel merged = _preserveNewerLocalLastMessageAt(*chat);
        bool replaced = false;
        for (ChatSessionModel &known : _chats) {
            // Replaced in place, so the chat keeps its position in the list.
            if (known.uid == chatId) {
                known = merged;
                replaced = true;
            }
        }
        // A chat outside the listing is added only for the sake of an open tab; if the tab was
        // closed during the read, nothing is added.
        if (!replaced && _openChatTabIds.contains(chatId))
            _chats.append(merged);
    } else if (read.status == FirestoreDocumentReadStatus::missing) {
        _chatIdsBeingVerified.remove(chatId);
        _chats.removeIf([this, &chatId](const ChatSessionModel &chat) {
            return chat.uid == chatId && !_draftChatIds.contains(chatId);
        });
        // With the record and the verification mark both gone, this closes the tab. Ownership is
        // checked afterwards because it looks at the remaining tabs.
        _syncOpenChatTabs();
        _reconcileActiveTurnOwnership();
    } else {
        // Not confirmed either way: the tab stays until the listing is
        // subscribed again.
        co_return;
    }
    _reconcileActiveChat();
    m_controller->core()._notifyUi();
}

void AiAssistantChat::_promoteDraftsPromotedOnServer(const QList<ChatSessionModel> &serverChats)
{
    bool promoted = false;
    // remove() must stand on the left of the operator. The other way round, evaluation would stop
    // after the first promoted draft and the following ones would keep their mark.
    for (const ChatSessionModel &chat : serverChats)
        promoted = _draftChatIds.remove(chat.uid) || promoted;
    if (promoted)
        _persistOpenDraftSessions();
}

// Protects a local time that the server copy does not have yet. Local 10:05 against 10:03 from the
// server keeps 10:05, and a server copy without a time gets the local one. With equal times or no
// local time the server copy is returned unchanged.
ChatSessionModel AiAssistantChat::_preserveNewerLocalLastMessageAt(const ChatSessionModel &chat) const
{
    const std::optional<ChatSessionModel> local = _findChatSession(chat.uid);
    if (!local || !local->lastMessageAt)
        return chat;
    if (chat.lastMessageAt && !(*local->lastMessageAt > *chat.lastMessageAt))
        return chat;
    ChatSessionModel kept = chat;
    kept.lastMessageAt = local->lastMessageAt;
    return kept;
}

// ---- Keeping tabs and selection in line with the list ------------------------------------------

void AiAssistantChat::_syncOpenChatTabs()
{
    _openChatTabIds.removeIf([this](const QString &tabId) {
        // A chat still being verified keeps its tab although it may have no record yet.
        const bool listed = _findChatSession(tabId) || _chatIdsBeingVerified.contains(tabId);
        return !listed || AiChatDeletedSessionHelper::isPendingDeleted(tabId, _pendingDeleteChatIds);
    });
    ListReorderHelper::dedupePreservingOrderInPlace(_openChatTabIds);
    // Runs after the tabs are trimmed, because it goes by which tabs are closed.
    m_promptQueue->_prunePromptQueuesForClosedTabs();
    _persistOpenChatTabIds();
}

// Drops the queued prompts of an active chat that no longer has a tab. A chat whose turn is still
// running is left alone, queue included.
void AiAssistantChat::_reconcileActiveTurnOwnership()
{
    const std::optional<QString> active = activeChatSessionId();
    if (!active || active->isEmpty() || _openChatTabIds.contains(*active))
        return;
    const std::shared_ptr<TurnSession> session = m_controller->core()._turnOrNull(*active);
    if (session && session->record().isBusy())
        return;
    m_promptQueue->removeQueueOfChat(*active);
}

// Trims the tabs to known chats and makes sure that the selection is one of them. With no tab left
// the active chat is detached. persistTabs is false when the tab list in storage must stay
// untouched, as in the offline fallback.
void AiAssistantChat::_reconcileActiveChat(bool persistTabs)
{
    AiAssistantTranscript &transcript = m_controller->transcript();
    if (_openChatTabIds.isEmpty()) {
        // Detaches only when a selection or messages remain, so snapshots that arrive with no tabs
        // open do not repeat the work.
        if ((_selectedChatId && !_selectedChatId->isEmpty()) || !transcript._messages.isEmpty())
            _detachActiveChat();
        return;
    }
    const auto known = [this](const QString &chatId) {
        return _findChatSession(chatId) || _chatIdsBeingVerified.contains(chatId);
    };
    _openChatTabIds.removeIf([this, &known](const QString &tabId) {
        return !known(tabId) || AiChatDeletedSessionHelper::isPendingDeleted(tabId, _pendingDeleteChatIds);
    });
    ListReorderHelper::dedupePreservingOrderInPlace(_openChatTabIds);
    if (_openChatTabIds.isEmpty()) {
        _detachActiveChat();
        return;
    }
    // At least one tab is open from here on, so the closed-tabs mark is taken back.
    _markAllOpenTabsClosed(false);
    if (persistTabs)
        _persistOpenChatTabIds();
    bool selectionChanged = false;
    if (!_selectedChatId || !_openChatTabIds.contains(*_selectedChatId) || !known(*_selectedChatId)) {
        AiAssistantComposer &composer = m_controller->composer();
        // The composer text is stored under the old id before the selection moves, and the new
        // chat's text is applied after. In another order one chat's text would end up under the
        // other.
        composer._stashComposerDraftForChat(_selectedChatId.value_or(QString()));
        _selectedChatId = _openChatTabIds.first();
        composer._applyComposerDraftForChat(*_selectedChatId);
        _persistSelectedChatId();
        selectionChanged = true;
    }
    const QString selected = *_selectedChatId;
    _applyAgentModeForChat(selected);
    // Any one of these means no load is needed: a draft has nothing stored, the right messages are
    // on screen, a restore or import is running, or the first load is done. The last one covers
    // chats without messages, which would otherwise be loaded again with every snapshot.
    const bool settled = _draftChatIds.contains(selected) ||
                         (!transcript._messages.isEmpty() && transcript._visibleTranscriptMatchesSelectedChat()) ||
                         transcript._restoringTranscriptChatId == selected ||
                         transcript._storeImportInFlightChatIds.contains(selected) ||
                         transcript._firstLoadDoneChatIds.contains(selected);
    if (selectionChanged || !settled)
        transcript._loadMessagesForSelectedChat();
}

// Leaves no chat selected while tabs and list stay as they are. The message snapshot is stored
// first because it needs the id that is then cleared, and the empty selection is written to
// storage near the end.
void AiAssistantChat::_detachActiveChat()
{
    AiAssistantTranscript &transcript = m_controller->transcript();
    if (_selectedChatId && !_selectedChatId->isEmpty())
        transcript._storeMessageSnapshotForChat(*_selectedChatId, false);
    _selectedChatId.reset();
    _resetComposerAgentMode();
    transcript._isLoadingMessages = false;
    transcript._resetMessagePagination();
    m_controller->questions().clearAnswers();
    _clearLiveComposerDraft();
    _persistSelectedChatId();
    m_controller->toolsCore()._invalidateContextCaches();
    _clearUsageChipIfViewingEmptyChat();
}

// Drafts keep their tabs and records, since the server cannot be expected to list them. Storage is
// written only if persist is set and a tab was actually removed.
void AiAssistantChat::_clearStaleOpenChatTabsForEmptyServer(bool persist)
{
    const qsizetype before = _openChatTabIds.size();
    _openChatTabIds.removeIf([this](const QString &tabId) { return !_draftChatIds.contains(tabId); });
    if (persist && _openChatTabIds.size() != before)
        _persistOpenChatTabIds();
    _chats.removeIf([this](const ChatSessionModel &chat) { return !_draftChatIds.contains(chat.uid); });
    AiChatMessageSnapshotCache::instance().clear();
    AiMessageDisplayCache::instance().clear();
    // A selected draft keeps its transcript; otherwise the messages in view belong to a chat that
    // is no longer listed.
    if (!_selectedChatId || !_draftChatIds.contains(*_selectedChatId)) {
        AiAssistantTranscript &transcript = m_controller->transcript();
        transcript._messages.clear();
        transcript._restoredMessages.clear();
        transcript._storeMessageDocs.clear();
    }
}

// ---- Last-message times ---------------------------------------------------------------------

void AiAssistantChat::_rememberLastMessageAt(const PreciseDateTime &at, const QString &chatId, bool fromTranscript)
{
    // A chat being deleted is skipped, because the merging write below would create its document
    // again.
    if (chatId.isEmpty() || isPendingDeleteChat(chatId))
        return;
    // An index and not a copy, since the record is changed in place. It stays -1 for a chat
    // outside the list, whose document can still be updated.
    qsizetype index = -1;
    for (qsizetype i = 0; i < _chats.size(); ++i) {
        if (_chats.at(i).uid == chatId) {
            index = i;
            break;
        }
    }
    const std::optional<PreciseDateTime> current =
        index >= 0 ? _chats.at(index).lastMessageAt : std::optional<PreciseDateTime>();
    if (!AiChatTimestampHelper::shouldReplaceLastMessageAt(fromTranscript, at, current))
        return;
    AiAssistantCore &core = m_controller->core();
    if (index >= 0) {
        _chats[index].lastMessageAt = at;
        core._notifyUi();
    }
    // A draft has no document yet, and a merge would make one of this
    // field alone; a view-only member changes the local copy only.
    if (_draftChatIds.contains(chatId) || !core.canMutateProjectWorkspace())
        return;
    // The chat's messages path follows a turn pinned to another project.
    const std::optional<QString> messagesPath = core._messagesPathForChat(chatId);
    // The chats path is found by cutting this ending off the messages path. For chat c, a path of
    // the form X/c/ plus the subcollection name leaves X. A path with another ending is not used.
    const QString suffix = QStringLiteral("/") + chatId + QStringLiteral("/") + AppConstant::chatMessagesSubcollection;
    if (!messagesPath || !messagesPath->endsWith(suffix))
        return;
    spawn(chatListWriteLastMessageAt(messagesPath->chopped(suffix.size()), chatId, at),
          QStringLiteral("ControllerAiAssistant._rememberLastMessageAt"));
}

// The transcript counts only when it shows this chat and is neither loading nor being restored,
// since a partial list could give too early a time. Next comes the cached snapshot; nullopt means
// the time is not known.
std::optional<PreciseDateTime> AiAssistantChat::_lastKnownMessageAt(const QString &chatId) const
{
    const AiAssistantTranscript &transcript = m_controller->transcript();
    if (_selectedChatId == chatId && !transcript._messages.isEmpty() && !transcript._transcriptRestoring &&
        !transcript._isLoadingMessages)
        return AiChatTimestampHelper::latestMessageAt(transcript._messages);
    if (const QList<MessageModel> *cached = AiChatMessageSnapshotCache::instance().view(chatId))
        return AiChatTimestampHelper::latestMessageAt(*cached);
    return std::nullopt;
}

void AiAssistantChat::_syncLastMessageAtFromMessages(const QString &chatId, const QList<MessageModel> &messages)
{
    // Messages that yield no latest time change nothing, so a known time is not erased.
    if (const std::optional<PreciseDateTime> latest = AiChatTimestampHelper::latestMessageAt(messages))
        _rememberLastMessageAt(*latest, chatId, true);
}

// ---- First-entry default chat -------------------------------------------------------------

bool AiAssistantChat::_isOpenDefaultChatOnFirstEntryPending(const QString &projectId) const
{
    // The mark in memory is enough on its own and works before storage is ready. A failed read
    // counts as not pending.
    if (_openDefaultChatOnFirstEntryProjectIds.contains(projectId))
        return true;
    if (!m_storage.isReady())
        return false;
    try {
        return m_storage.getByKey<bool>(AiChatFirstEntryHelper::storageKey(projectId)).value_or(false);
    } catch (...) {
        return false;
    }
}

void AiAssistantChat::_consumeOpenDefaultChatOnFirstEntry(const QString &projectId)
{
    // Cleared in memory even if storage is not ready or the removal fails.
    _openDefaultChatOnFirstEntryProjectIds.remove(projectId);
    if (!m_storage.isReady())
        return;
    try {
        m_storage.getStorage().remove(AiChatFirstEntryHelper::storageKey(projectId));
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_consumeOpenDefaultChatOnFirstEntry"),
                                    errorText(std::current_exception()));
    }
}

// Opens one draft as the default chat for a project marked for it. It is called from several
// points of loading, so it must cope with tabs that are not resolved yet. The mark is used up only
// once a stored chat has a tab or all tabs were closed.
void AiAssistantChat::_maybeOpenDefaultChatOnFirstEntry()
{
    const QString projectId = _projectId.value_or(QString()).trimmed();
    if (projectId.isEmpty() || !_isOpenDefaultChatOnFirstEntryPending(projectId))
        return;
    if (m_controller->core()._chatsPath().isEmpty())
        return;
    bool liveTab = false;
    bool draftTab = false;
    for (const QString &tabId : std::as_const(_openChatTabIds)) {
        // Drafts are tested first because they are in _chats too and would otherwise count as
        // stored chats.
        if (_draftChatIds.contains(tabId))
            draftTab = true;
        else if (_findChatSession(tabId))
            liveTab = true;
    }
    if (_allTabsClosed || liveTab) {
        _consumeOpenDefaultChatOnFirstEntry(projectId);
        return;
    }
    // A draft or an unresolved tab ends this run but leaves the mark set. Once the draft is
    // promoted, a later call sees it as a live tab and uses the mark up.
    if (draftTab || !_openChatTabIds.isEmpty())
        return;
    // Titles count from 1: an empty list gives index 1, and two known chats give index 3.
    _createLocalDraftChat(AiChatDisplayHelper::defaultChatTitleForIndex(int(_chats.size()) + 1));
}

} // namespace orvane
