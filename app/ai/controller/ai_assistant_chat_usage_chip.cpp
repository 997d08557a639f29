#include "app/ai/controller/ai_assistant_chat.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

// The usage chip each chat showed last, kept while another chat is shown.

void AiAssistantChat::_stashUsageChipForChat(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    AiAssistantToolsCore &tools = m_controller->toolsCore();
    tools._usageChipSnapshotsByChatId.insert(chatId, tools._usageChipSnapshot);
    tools._usageReportsByChatId.insert(chatId, tools._usageChipReport);
}

void AiAssistantChat::_restoreUsageChipForChat(const QString &chatId)
{
    AiAssistantToolsCore &tools = m_controller->toolsCore();
    if (tools._usageChipSnapshotsByChatId.contains(chatId)) {
        tools._usageChipSnapshot = tools._usageChipSnapshotsByChatId.value(chatId);
        tools._usageChipReport = tools._usageReportsByChatId.value(chatId);
        m_controller->core()._notifyUsageChip();
    } else if (tools._shouldZeroUsageChipForUi()) {
        tools._applyIdleUsageChip();
    }
    tools._scheduleUsageChipRefresh(false);
}

void AiAssistantChat::_clearUsageChipIfViewingEmptyChat()
{
    AiAssistantToolsCore &tools = m_controller->toolsCore();
    if (!tools._shouldZeroUsageChipForUi())
        return;
    tools._applyIdleUsageChip();
    m_controller->core()._notifyUsageChip();
}

} // namespace orvane
