/*
 * Creates, forks, renames, flags and deletes chats and writes their documents to Firestore.
 * Rename, favorite and pin each build a small change set that _changeChat checks, stamps and
 * passes on. A fork writes its chat document first and then copies the messages into it one by
 * one. Deletion takes the chat off the local lists at once and leaves the cloud data to a spawned
 * coroutine, which puts the lists back from a saved copy if that fails. The deletion coroutines
 * hold a copy of m_alive and stop after a wait once it has turned false.
 */
#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_edited_files.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_agent_branches.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/ai_chat_timestamp_helper.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/remote/ai_chat_first_paint_store.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "app/ui/task_progress.h"

#include <QUuid>

namespace orvane {

namespace {

// The clock gives milliseconds, so 1500 ms becomes 1500000 microseconds and two calls within one
// millisecond give equal times.
PreciseDateTime chatLifecycleNow()
{
    return PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
}

QString chatLifecycleNewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The caller supplies the uid because a fork builds its local record for a document that is
// already written. Both times start equal, and no last-message time is set here.
ChatSessionModel AiAssistantChat::_newChatRecord(const QString &chatId, const QString &projectId,
                                                 const QString &title) const
{
    ChatSessionModel chat;
    chat.uid = chatId;
    chat.projectId = projectId;
    chat.title = title;
    chat.contextTokenBudget = m_controller->contextTokenBudget();
    chat.createdAt = chatLifecycleNow();
    chat.updatedAt = chat.createdAt;
    return chat;
}

// The result is turned round from setDocument: nullopt means the write succeeded, and a string is
// the error text. An exception and an empty written id both end as text, so callers have one
// failure path. The arguments are taken by value so that they live in the coroutine across the
// wait.
QCoro::Task<std::optional<QString>> AiAssistantChat::_writeChatDocument(QString chatsPath, ChatSessionModel chat,
                                                                       bool merge)
{
    try {
        QCoro::Task<std::optional<QString>> write =
            CRUDFirestore::instance().setDocument(chatsPath, chat.toMap(false), chat.uid, merge);
        const std::optional<QString> writtenId = co_await std::move(write);
        if (writtenId)
            co_return std::nullopt;
    } catch (...) {
        co_return errorText(std::current_exception());
    }
    co_return QStringLiteral("the chat document was not written");
}

// Shared end of rename, favorite and pin: an unknown chat or a view-only member ends it without a
// change. The new updatedAt also matters to the chat listing, which is ordered by that field.
QCoro::Task<void> AiAssistantChat::_changeChat(QString chatId, ChatSessionModelChanges changes)
{
    const std::optional<ChatSessionModel> chat = _findChatSession(chatId);
    if (!chat || !_mayChangeChats())
        co_return;
    changes.updatedAt = chatLifecycleNow();
    QCoro::Task<void> update = _updateChatSession(chat->copyWith(changes));
    co_await std::move(update);
}

bool AiAssistantChat::_mayChangeChats() const
{
    // A view-only member sees the chats but does not change them.
    return m_controller->core().canMutateProjectWorkspace();
}

// Returns the uid only after the store has confirmed the write. A missing path or project and a
// failed write all give nullopt; only the failed write is logged.
QCoro::Task<std::optional<QString>> AiAssistantChat::_createChatDocument(QString title)
{
    const QString chatsPath = m_controller->core()._chatsPath();
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (chatsPath.isEmpty() || !projectId || projectId->isEmpty())
        co_return std::nullopt;
    const ChatSessionModel chat = _newChatRecord(chatLifecycleNewId(), *projectId, title);
    QCoro::Task<std::optional<QString>> write = _writeChatDocument(chatsPath, chat, false);
    const std::optional<QString> failure = co_await std::move(write);
    if (failure) {
        AiAssistantCore::logFailure(QStringLiteral("_createChatDocument"), *failure);
        co_return std::nullopt;
    }
    co_return chat.uid;
}

QCoro::Task<std::optional<QString>> AiAssistantChat::forkChatFromMessage(QString messageId)
{
    if (!_mayChangeChats())
        co_return std::nullopt;
    // The task handed to TaskProgress returns nothing, so the new id comes back through this
    // shared value, which the task and this coroutine both own.
    auto forked = std::make_shared<std::optional<QString>>();
    const std::shared_ptr<bool> alive = m_alive;
    TaskProgress::Task task = [this, messageId, forked, alive]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> fork = _forkChatFromMessage(messageId);
        std::optional<QString> id = co_await std::move(fork);
        if (*alive)
            *forked = std::move(id);
    };
    try {
        QCoro::Task<void> running = appContainer().port<TaskProgress>().run(
            std::move(task), QStringLiteral("Forking chat…"), [] { return QStringLiteral("Chat forked"); },
            [](std::exception_ptr) { return QStringLiteral("Could not fork chat"); });
        co_await std::move(running);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return *forked;
}

// Copies the selected chat up to and including the given message into a new chat. The document
// comes first because the messages path contains its id, and the fork is selected last, when the
// copying is done.
QCoro::Task<std::optional<QString>> AiAssistantChat::_forkChatFromMessage(QString messageId)
{
    const QString chatsPath = m_controller->core()._chatsPath();
    AiAssistantTranscript &transcript = m_controller->transcript();
    if (chatsPath.isEmpty() || !_selectedChatId)
        co_return std::nullopt;
    const qsizetype index = transcript._indexOfMessageUid(messageId);
    const std::optional<ChatSessionModel> source = _findChatSession(*_selectedChatId);
    if (index < 0 || !source)
        co_return std::nullopt;
    // The chosen message belongs to the fork: for index 2, mid(0, 3) takes messages 0, 1 and 2.
    // The list is a copy, so changes to the transcript during the waits below do not affect it.
    const QList<MessageModel> taken = transcript._messages.mid(0, index + 1);
    const QString title = AiChatDisplayHelper::forkChatTitleFrom(source->title);

    QCoro::Task<std::optional<QString>> create = _createChatDocument(title);
    const std::optional<QString> newId = co_await std::move(create);
    if (!newId)
        co_return std::nullopt;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // _createChatDocument hands back only the id, so the local record is built again here
        // under the same uid.
        QCoro::Task<void> update = _updateChatSession(_newChatRecord(*newId, source->projectId, title));
        co_await std::move(update);
        const QString messagesPath =
            chatsPath + QStringLiteral("/") + *newId + QStringLiteral("/") + AppConstant::chatMessagesSubcollection;
        for (const MessageModel &message : taken) {
            MessageModel copy = message;
            // AiMessageDisplayCache is addressed by message uid. With the old uid, deleting the
            // fork would also drop the cached display of the source message.
            copy.uid = chatLifecycleNewId();
            copy.chatId = *newId;
            copy.assistantDeliveryStatus = MessageAssistantDeliveryStatus::none;
            // The fork has no turn of its own yet: no stop, no stream.
            copy.assistantStopReason.reset();
            copy.replyForm = MessageReplyForm::none;
            copy.isOverflowPart = false;
            // Both ids name messages of the source chat. The copies have new uids, so these links
            // would lead out of the fork.
            copy.overflowNextPartId.reset();
            copy.parentMessageId.reset();
            // A copy the writer could not store is left out of the fork.
            QCoro::Task<MessageFirestoreSaveResult> save =
                MessageFirestorePersistenceHelper::saveMessage(messagesPath, copy);
            co_await std::move(save);
        }
        if (!*alive)
            co_return std::nullopt;
        // The time comes from the copied messages, not from the moment of forking, so the fork
        // shows the age of its last message.
        if (const std::optional<PreciseDateTime> latest = AiChatTimestampHelper::latestMessageAt(taken))
            _rememberLastMessageAt(*latest, *newId);
        selectChat(*newId);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("forkChatFromMessage"), errorText(std::current_exception()));
        co_return std::nullopt;
    }
    co_return newId;
}

// Finishes when the local state is cleaned up, not when the cloud data is gone. The chat is marked
// as pending, its caches are dropped, the lists are copied for a rollback and then trimmed, a
// neighbouring tab takes over the selection, and _deleteChatCloudData is spawned for the rest.
QCoro::Task<void> AiAssistantChat::deleteChat(QString chatId)
{
    const QString id = chatId.trimmed();
    AiAssistantCore &core = m_controller->core();
    const QString chatsPath = core._chatsPath();
    if (chatsPath.isEmpty() || id.isEmpty() || !_mayChangeChats())
        co_return;
    AiAssistantTranscript &transcript = m_controller->transcript();
    AiAssistantComposer &composer = m_controller->composer();
    // Set before anything is removed. From here a snapshot that still lists the chat is ignored,
    // and _persistChatSession and _rememberLastMessageAt skip it; their merging writes would
    // otherwise create the document again.
    _pendingDeleteChatIds.insert(id);
    if (_projectId && !_projectId->isEmpty())
        spawn(m_controller->turnRunner().units().agentBranches.discardAgentBranch(id, *_projectId),
              QStringLiteral("deleteChat"));

    AiChatMessageSnapshotCache::instance().remove(id);
    AiChatFirstPaintStore(m_storage).remove(id);
    AiChatLocalTranscriptStore::instance().remove(id, _projectId.value_or(QString()));
    const auto ofChat = [&id](const MessageModel &message) { return message.chatId == id; };
    // The display cache has no lookup by chat here, so the uids must be collected from the loaded
    // messages while these lists still hold them.
    for (const QList<MessageModel> *list : {&transcript._messages, &transcript._restoredMessages}) {
        for (const MessageModel &message : *list) {
            if (ofChat(message))
                AiMessageDisplayCache::instance().removeMessage(message.uid);
        }
    }

    // Taken before the first removal. It holds the chats, selection, tabs and draft marks only;
    // the message caches and the composer text dropped in this method are not part of it.
    AiChatDeleteRollback rollback{_chats, _selectedChatId, _openChatTabIds, _draftChatIds};
    const bool wasSelected = _selectedChatId == id;
    // Read before the tab is removed, since the choice of the next tab depends on the old
    // position.
    const qsizetype tabIndex = _openChatTabIds.indexOf(id);

    _chats.removeIf([&id](const ChatSessionModel &chat) { return chat.uid == id; });
    _draftChatIds.remove(id);
    _persistOpenDraftSessions();
    m_controller->editedFiles()._clearConversationEditedFiles(id);
    composer._clearComposerDraftForChat(id);
    _openChatTabIds.removeAll(id);
    _persistOpenChatTabIds();

    if (wasSelected) {
        _clearLiveComposerDraft();
        _selectedChatId.reset();
        transcript._isLoadingMessages = false;
        ++transcript._transcriptGeneration;
        transcript._resetMessagePagination();
        m_controller->questions().clearAnswers();
        _persistSelectedChatId();
        if (!_openChatTabIds.isEmpty()) {
            // The tab that moves into the freed place is chosen, or the last one. With tabs A, B,
            // C, deleting B (index 1) leaves A, C and min(1, 1) picks C; deleting C (index 2)
            // leaves A, B and min(2, 1) picks B. A chat without a tab has index -1 and falls back
            // to 0.
            const qsizetype next = tabIndex < 0 ? 0 : std::min(tabIndex, _openChatTabIds.size() - 1);
            selectChat(_openChatTabIds.at(next));
        } else {
            // Without this mark the next snapshot would see an empty tab list and read the stored
            // tabs again.
            _markAllOpenTabsClosed(true);
            _resetComposerAgentMode();
            _clearUsageChipIfViewingEmptyChat();
            transcript._endTranscriptHydrate();
        }
    } else {
        // Another chat is on screen, so its transcript stays and only messages belonging to the
        // deleted chat are filtered out.
        transcript._messages.removeIf(ofChat);
        transcript._restoredMessages.removeIf(ofChat);
        transcript._storeMessageDocs.removeIf(
            [&id](const QVariantMap &doc) { return doc.value(QStringLiteral("chatId")).toString() == id; });
    }
    m_controller->toolsCore()._invalidateContextCaches();
    core._notifyUi();

    const QString messagesPath =
        chatsPath + QStringLiteral("/") + id + QStringLiteral("/") + AppConstant::chatMessagesSubcollection;
    spawn(_deleteChatCloudData(id, messagesPath, std::move(rollback)), QStringLiteral("deleteChat"));
}

// Stops the chat's work, then deletes the messages, then the document. Firestore does not delete a
// subcollection along with its parent document, so the messages need their own step. They go first
// so that a failure leaves the document in place and the chat can still be listed and deleted
// again.
QCoro::Task<void> AiAssistantChat::_deleteChatCloudData(QString chatId, QString messagesPath,
                                                        AiChatDeleteRollback rollback)
{
    const std::shared_ptr<bool> alive = m_alive;
    QString failure;
    try {
        // Work still running could write new messages while the collection is being emptied.
        QCoro::Task<void> stop = _stopChatSessionWork(chatId);
        co_await std::move(stop);
        if (!*alive)
            co_return;
        QCoro::Task<bool> messages = CRUDFirestore::instance().deleteCollectionDocuments(messagesPath);
        const bool messagesGone = co_await std::move(messages);
        if (!*alive)
            co_return;
        if (!messagesGone) {
            failure = QStringLiteral("the chat's messages were not deleted");
        } else {
            QCoro::Task<bool> document =
                CRUDFirestore::instance().deleteDocument(m_controller->core()._chatsPath(), chatId);
            const bool deleted = co_await std::move(document);
            if (!deleted)
                failure = QStringLiteral("the chat document was not deleted");
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Needed once more because an exception skips the checks inside the try block, and everything
    // below uses members.
    if (!*alive)
        co_return;
    // On success the id stays in _pendingDeleteChatIds, so a late snapshot that still contains the
    // chat does not bring it back.
    if (failure.isEmpty()) {
        if (_chats.isEmpty())
            _markAllOpenTabsClosed(true);
        co_return;
    }

    AiAssistantCore::logFailure(QStringLiteral("deleteChat"), failure);
    // The mark must go first: a chat still counted as pending would lose its restored tab in the
    // next _syncOpenChatTabs.
    _pendingDeleteChatIds.remove(chatId);
    _chats = rollback.chats;
    _openChatTabIds = rollback.openChatTabIds;
    _persistOpenChatTabIds();
    if (!_openChatTabIds.isEmpty())
        _markAllOpenTabsClosed(false);
    _draftChatIds = rollback.draftChatIds;
    _persistOpenDraftSessions();
    // A chat that was selected is selected again in the usual way if the restored list has it. If
    // it had a selection but no record, the id is set directly and its messages are loaded.
    if (rollback.selectedChatId == chatId) {
        if (_findChatSession(chatId)) {
            selectChat(chatId);
        } else {
            _selectedChatId = rollback.selectedChatId;
            m_controller->transcript()._loadMessagesForSelectedChat();
        }
    } else {
        _selectedChatId = rollback.selectedChatId;
        _persistSelectedChatId();
    }
    m_controller->core()._notifyUi();
}

// Ends everything that could still act for the chat: detached runs, queued prompts, the active
// turn with its stream and timers, and a waiting save. Each wait is followed by a check of alive,
// because the references to core and delivery are not usable after the controller is gone.
QCoro::Task<void> AiAssistantChat::_stopChatSessionWork(QString chatId)
{
    if (chatId.isEmpty())
        co_return;
    AiAssistantCore &core = m_controller->core();
    AiAssistantDelivery &delivery = m_controller->delivery();
    const std::shared_ptr<bool> alive = m_alive;
    // A run left going on the project machine is cancelled too.
    delivery._detachedCloudRunChatIds.remove(chatId);
    m_promptQueue->removeQueueOfChat(chatId, false);
    delivery._stickyAgentIdsByChatId.remove(chatId);

    // Held as a shared pointer so that the stream and timers can still be closed after the turn
    // was aborted.
    const std::shared_ptr<TurnSession> session = core._turnOrNull(chatId);
    if (isChatSessionBusy(chatId) || (session && session->record().isBusy())) {
        m_controller->turnStop()._abortActiveTurn(chatId, true);
        QCoro::Task<void> cancel = m_controller->turnRunner().cancelActiveCursorRun(chatId);
        co_await std::move(cancel);
        if (!*alive)
            co_return;
        if (session) {
            QCoro::Task<void> unsubscribe = session->cancelStreamSubscription();
            co_await std::move(unsubscribe);
            if (!*alive)
                co_return;
            session->cancelTimers();
            core._removeTurnSession(chatId);
        }
    }
    // Outside the busy branch, so it also runs for a chat with no turn in progress.
    QCoro::Task<void> save = m_controller->turnStop()._maybeFlushDeferredAssistantCloudSave();
    co_await std::move(save);
    if (!*alive)
        co_return;
    core._notifyUi();
}

// A title of blanks only is ignored, so a chat keeps its old name; " Plan " is stored as "Plan".
QCoro::Task<void> AiAssistantChat::renameChat(QString chatId, QString title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || m_controller->core()._chatsPath().isEmpty())
        co_return;
    ChatSessionModelChanges changes;
    changes.title = trimmed;
    QCoro::Task<void> change = _changeChat(chatId, changes);
    co_await std::move(change);
}

// The new value is the opposite of the local record, and only that field is put in the change set.
// _changeChat looks the chat up again and checks the permission.
QCoro::Task<void> AiAssistantChat::toggleChatFavorite(QString chatId)
{
    const std::optional<ChatSessionModel> chat = _findChatSession(chatId);
    if (!chat)
        co_return;
    ChatSessionModelChanges changes;
    changes.isFavorite = !chat->isFavorite;
    QCoro::Task<void> change = _changeChat(chatId, changes);
    co_await std::move(change);
}

QCoro::Task<void> AiAssistantChat::toggleChatPinned(QString chatId)
{
    const std::optional<ChatSessionModel> chat = _findChatSession(chatId);
    if (!chat)
        co_return;
    ChatSessionModelChanges changes;
    changes.isPinned = !chat->isPinned;
    QCoro::Task<void> change = _changeChat(chatId, changes);
    co_await std::move(change);
}

// Writes with merge, so fields that the map leaves out stay in the document. A merging write also
// creates a missing document, which is why a chat pending deletion is skipped.
QCoro::Task<void> AiAssistantChat::_persistChatSession(ChatSessionModel chat)
{
    const QString chatsPath = m_controller->core()._chatsPath();
    if (chatsPath.isEmpty() || chat.uid.isEmpty() || isPendingDeleteChat(chat.uid))
        co_return;
    QCoro::Task<std::optional<QString>> write = _writeChatDocument(chatsPath, chat, true);
    const std::optional<QString> failure = co_await std::move(write);
    if (failure)
        AiAssistantCore::logFailure(QStringLiteral("_persistChatSession"), *failure);
}

} // namespace orvane
