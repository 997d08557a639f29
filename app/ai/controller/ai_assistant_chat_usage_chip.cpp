#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

// The usage chip each chat showed last, kept while another chat is shown.

void AiAssistantChat::_stashUsageChipForChat(const QString &chatId)
{
    m_controller->toolsCore().stashUsageChip(chatId);
}

void AiAssistantChat::_restoreUsageChipForChat(const QString &chatId)
{
    m_controller->toolsCore().restoreUsageChip(chatId);
}

void AiAssistantChat::_clearUsageChipIfViewingEmptyChat() { m_controller->toolsCore().clearUsageChipIfIdle(); }

} // namespace orvane
