/*
 * Holds the chat list, tabs and selection of the open project and carries out the basic changes to
 * them. A new chat starts as a local draft and becomes a stored document through
 * _persistDraftChat. Edits to a chat go through _updateChatSession, which changes the list at
 * once, then writes the document and restores the old entry if the write fails. Small per-project
 * flags go to the local key-value store. Work that awaits a write looks at the shared state again
 * afterwards, because the list or the open project may have changed.
 */
#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/core/errors.h"
#include "app/remote/crud_firestore.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/sessions/ai_chat_first_entry_helper.h"
#include "app/platform/key_value_box.h"
#include "app/platform/get_storage_helper.h"

#include <QUuid>

#include <algorithm>

namespace orvane {

// The controller and prompt queue pointers are still null after construction. _bindController and
// usePromptQueue must run before any method that reaches through them, such as
// queuedPromptCountForChat or _queueStorageWrite.
AiAssistantChat::AiAssistantChat(const AiAssistantEnvironment &environment, GetStorageHelper &storage)
    : _draftSessionStore(storage),
      _selectedModelId(AiModelCatalog::defaultModel().id),
      m_environment(environment),
      m_storage(storage)
{
}

qsizetype AiAssistantChat::queuedPromptCountForChat(const QString &chatId) const
{
    return m_promptQueue->queuedPromptCountForChat(chatId);
}

bool AiAssistantChat::isPendingDeleteChat(const QString &chatId) const
{
    // The id is trimmed before the lookup, and a blank one is not pending.
    const QString id = chatId.trimmed();
    return !id.isEmpty() && _pendingDeleteChatIds.contains(id);
}

bool AiAssistantChat::hasQueuedPromptsAnywhere() const { return m_promptQueue->_hasQueuedPromptsAnywhere(); }

// Gives a copy, so changing it does not touch the list. The result is also empty when an id is
// selected but its chat is not in the list.
std::optional<ChatSessionModel> AiAssistantChat::selectedChat() const
{
    if (!_selectedChatId || _selectedChatId->isEmpty())
        return std::nullopt;
    for (const ChatSessionModel &chat : _chats) {
        if (chat.uid == *_selectedChatId)
            return chat;
    }
    return std::nullopt;
}

QString AiAssistantChat::_resolvedFirebaseModelId() const
{
    return AiModelCatalog::resolveFirebaseModelId(_autoModel, _selectedModelId);
}

QList<ChatSessionModel> AiAssistantChat::openChatTabs() const
{
    QList<ChatSessionModel> tabs;
    for (const QString &tabId : _openChatTabIds) {
        // The outer loop follows the tabs, which sets the order of the result; the inner one stops
        // at the first match, so a tab yields at most one chat.
        for (const ChatSessionModel &chat : _chats) {
            if (chat.uid == tabId) {
                tabs.append(chat);
                break;
            }
        }
    }
    return tabs;
}

bool AiAssistantChat::_hasPersistedOpenTabsPendingHydration() const
{
    // With three restored tab ids and an empty chat list this is true; as soon as one of the three
    // chats is listed it is false.
    return !_openChatTabIds.isEmpty() && openChatTabs().isEmpty();
}

void AiAssistantChat::_markAllOpenTabsClosed(bool closed)
{
    // An unchanged value returns early and saves a storage write.
    if (closed == _allTabsClosed)
        return;
    _allTabsClosed = closed;
    _persistAllTabsClosed();
}

void AiAssistantChat::_persistAllTabsClosed()
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (!projectId || projectId->isEmpty())
        return;
    // Only true is stored. For false the key is removed, so a missing key means that the tabs were
    // not all closed.
    _queueStorageWrite(storageAllTabsClosedPrefix + *projectId,
                       _allTabsClosed ? std::optional<QVariant>(true) : std::nullopt);
}

void AiAssistantChat::_queueStorageWrite(const QString &key, const std::optional<QVariant> &value) const
{
    // The task captures the store rather than this object, and the timer context as receiver makes
    // Qt drop the call if that context is destroyed first.
    GetStorageHelper &storage = m_storage;
    QMetaObject::invokeMethod(
        m_controller->core().timerContext(),
        [&storage, key, value] {
            // Readiness is tested when the task runs, not when it is queued; if the store is not
            // ready then, the write is dropped.
            if (!storage.isReady())
                return;
            if (value)
                storage.setByKey(key, *value);
            else
                storage.getStorage().remove(key);
        },
        Qt::QueuedConnection);
}

void AiAssistantChat::armOpenDefaultChatOnFirstEntry(const QString &projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return;
    // The trimmed id is what gets stored, so isOpenDefaultChatArmed, which does not trim, has to
    // be asked with a trimmed id.
    _openDefaultChatOnFirstEntryProjectIds.insert(id);
    // setByKey logs its own write failures.
    m_storage.setByKey(AiChatFirstEntryHelper::storageKey(id), true);
}

QCoro::Task<std::optional<QString>> AiAssistantChat::createChat(bool inheritComposer, std::optional<QString> title)
{
    // Until the list has arrived its size says nothing about the number of chats, and the default
    // title below depends on it: with 4 chats listed, the new one is numbered 5.
    if (_chatsLoading || _hasPersistedOpenTabsPendingHydration())
        co_return std::nullopt;
    const QString chatTitle = title.value_or(AiChatDisplayHelper::defaultChatTitleForIndex(int(_chats.size()) + 1));
    const std::optional<QString> created = _createLocalDraftChat(chatTitle, inheritComposer);
    co_return created;
}

QCoro::Task<bool> AiAssistantChat::_persistDraftChat(QString chatId)
{
    if (!_draftChatIds.contains(chatId))
        co_return true;
    // The draft mark goes before the await, so a second call made during the write does not start
    // another one. It is put back below if the write fails.
    _draftChatIds.remove(chatId);
    const std::optional<ChatSessionModel> chat = _findChatSession(chatId);
    if (!chat)
        co_return false;
    // The project is remembered to find out after the await whether the draft set still belongs to
    // it.
    const std::optional<QString> draftsProjectId = _projectId;

    QCoro::Task<std::optional<QString>> write = _writeChatDocument(m_controller->core()._chatsPath(), *chat, false);
    const std::optional<QString> failure = co_await std::move(write);
    const bool written = !failure;
    // Another project may have taken the foreground meanwhile: its drafts
    // are not this chat's.
    const bool sameForeground = _projectId == draftsProjectId;
    if (written) {
        if (sameForeground)
            _persistOpenDraftSessions();
        co_return true;
    }
    // Still a draft: the next send tries again.
    if (sameForeground) {
        _draftChatIds.insert(chatId);
        _persistOpenDraftSessions();
    }
    AiAssistantCore::logFailure(QStringLiteral("_persistDraftChat"), *failure);
    co_return false;
}

QCoro::Task<void> AiAssistantChat::_touchSelectedChat(std::optional<QString> title, std::optional<QString> chatId)
{
    // An id that is given but unknown ends the call; it does not fall back on the selected chat.
    const std::optional<ChatSessionModel> chat = chatId ? _findChatSession(*chatId) : selectedChat();
    if (!chat)
        co_return;
    ChatSessionModelChanges changes;
    changes.title = title.value_or(chat->title);
    // The clock gives milliseconds and the time type takes microseconds: 1,500 ms becomes
    // 1,500,000.
    changes.updatedAt = PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000);
    QCoro::Task<void> update = _updateChatSession(chat->copyWith(changes));
    co_await std::move(update);
    if (const std::optional<PreciseDateTime> last = _lastKnownMessageAt(chat->uid))
        _rememberLastMessageAt(*last, chat->uid, true);
}

QCoro::Task<void> AiAssistantChat::_updateChatSession(ChatSessionModel chat)
{
    const QString chatsPath = m_controller->core()._chatsPath();
    if (chatsPath.isEmpty() || chat.uid.isEmpty())
        co_return;
    const auto at = std::find_if(_chats.cbegin(), _chats.cend(),
                                 [&chat](const ChatSessionModel &known) { return known.uid == chat.uid; });
    std::optional<ChatSessionModel> old;
    if (at != _chats.cend()) {
        old = *at;
        // A different context budget is accepted only with a later update time. If the incoming
        // copy has the same or an older time, the budget in the list is kept, so a stale copy
        // cannot undo it.
        if (old->contextTokenBudget != chat.contextTokenBudget && !(old->updatedAt < chat.updatedAt))
            chat.contextTokenBudget = old->contextTokenBudget;
        _chats[at - _chats.cbegin()] = chat;
        m_controller->core()._notifyUi();
    }

    // The document is written even if the chat is not in the list; in that case there is no old
    // entry to restore on failure.
    QCoro::Task<std::optional<QString>> write = _writeChatDocument(chatsPath, chat, true);
    const std::optional<QString> failure = co_await std::move(write);
    if (!failure)
        co_return;
    if (old) {
        // The chat is searched for by id again, because the list may have changed during the await
        // and the earlier position may no longer fit.
        for (ChatSessionModel &known : _chats) {
            if (known.uid == old->uid)
                known = *old;
        }
        m_controller->core()._notifyUi();
    }
    AiAssistantCore::logFailure(QStringLiteral("_updateChatSession"), *failure);
}

std::optional<ChatSessionModel> AiAssistantChat::_findChatSession(const QString &chatId) const
{
    for (const ChatSessionModel &chat : _chats) {
        if (chat.uid == chatId)
            return chat;
    }
    return std::nullopt;
}

} // namespace orvane
