#include "app/ai/controller/ai_assistant_chat.h"

namespace orvane {

void AiAssistantChat::loadForProject() {}

void AiAssistantChat::ensureSessionForOpenProject() {}

bool AiAssistantChat::isChatsLoading() const { return _chatsLoading; }

std::optional<QString> AiAssistantChat::activeChatSessionId() const { return std::nullopt; }

std::optional<ChatSessionModel> AiAssistantChat::_chatSessionById(const std::optional<QString> &chatId) const
{
    return chatId ? _findChatSession(*chatId) : std::nullopt;
}

void AiAssistantChat::_rememberLastMessageAt(const PreciseDateTime &, const QString &, bool) {}

void AiAssistantChat::_syncLastMessageAtFromMessages(const QString &, const QList<MessageModel> &) {}

void AiAssistantChat::_reconcileActiveTurnOwnership() {}

void AiAssistantChat::_detachActiveChat() {}

} // namespace orvane
