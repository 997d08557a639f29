#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/composer/ai_prompt_queue_store.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/platform/get_storage_helper.h"

namespace orvane {

AiAssistantChat::AiAssistantChat(AiPromptQueueStore &promptQueueStore)
    : _promptQueueStore(promptQueueStore),
      _selectedModelId(AiModelCatalog::defaultModel().id)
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

void AiAssistantChat::armOpenDefaultChatOnFirstEntry(const QString &projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return;
    _openDefaultChatOnFirstEntryProjectIds.insert(id);
    // setByKey logs its own write failures.
    GetStorageHelper::instance().setByKey(storageFirstEntryDefaultChatPrefix + id, true);
}

QCoro::Task<void> AiAssistantChat::publishPromptQueueHandoffForExit()
{
    if (!_hasQueuedPromptsAnywhere())
        co_return;
}

} // namespace orvane
