#include "app/ai/controller/ai_assistant_chat.h"

namespace orvane {

void AiAssistantChat::selectChat(const QString &) {}

void AiAssistantChat::closeChatTab(const QString &) {}

void AiAssistantChat::reorderOpenChatTabs(int, int) {}

} // namespace orvane
