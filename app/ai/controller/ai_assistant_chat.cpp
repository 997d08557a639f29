#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/sessions/ai_chat_first_entry_helper.h"
#include "app/platform/key_value_box.h"
#include "app/platform/get_storage_helper.h"

namespace orvane {

AiAssistantChat::AiAssistantChat(AiPromptQueueStore &promptQueueStore, const AiAssistantEnvironment &environment,
                                 GetStorageHelper &storage)
    : _promptQueueStore(promptQueueStore),
      _selectedModelId(AiModelCatalog::defaultModel().id),
      m_environment(environment),
      m_storage(storage)
{
}

qsizetype AiAssistantChat::queuedPromptCountForChat(const QString &chatId) const
{
    if (chatId.isEmpty())
        return 0;
    const auto it = _promptQueues.find(chatId);
    return it == _promptQueues.end() ? 0 : it->second.size();
}

bool AiAssistantChat::isPendingDeleteChat(const QString &chatId) const
{
    const QString id = chatId.trimmed();
    return !id.isEmpty() && _pendingDeleteChatIds.contains(id);
}

bool AiAssistantChat::_hasQueuedPromptsAnywhere() const
{
    for (const auto &entry : _promptQueues) {
        if (!entry.second.isEmpty())
            return true;
    }
    return false;
}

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
    return !_openChatTabIds.isEmpty() && openChatTabs().isEmpty();
}

void AiAssistantChat::_markAllOpenTabsClosed(bool closed)
{
    if (closed == _allTabsClosed)
        return;
    _allTabsClosed = closed;
    _persistAllTabsClosed();
}

void AiAssistantChat::_persistAllTabsClosed()
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (!projectId || projectId->isEmpty() || !m_storage.isReady())
        return;
    const QString key = storageAllTabsClosedPrefix + *projectId;
    if (_allTabsClosed)
        m_storage.setByKey(key, true);
    else
        m_storage.getStorage().remove(key);
}

void AiAssistantChat::armOpenDefaultChatOnFirstEntry(const QString &projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return;
    _openDefaultChatOnFirstEntryProjectIds.insert(id);
    // setByKey logs its own write failures.
    m_storage.setByKey(AiChatFirstEntryHelper::storageKey(id), true);
}

QCoro::Task<void> AiAssistantChat::publishPromptQueueHandoffForExit()
{
    if (!_hasQueuedPromptsAnywhere())
        co_return;
}

bool AiAssistantChat::enqueuePrompt(const QString &, const std::optional<QString> &) { return false; }
QCoro::Task<std::optional<QString>> AiAssistantChat::createChat(bool, std::optional<QString>)
{
    co_return std::nullopt;
}
QCoro::Task<bool> AiAssistantChat::_persistDraftChat(QString) { co_return false; }
QCoro::Task<void> AiAssistantChat::_touchSelectedChat(std::optional<QString>) { co_return; }

} // namespace orvane
