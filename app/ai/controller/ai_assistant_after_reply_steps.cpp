/*
 * Passes the steps that follow a finished reply on to the tools core or the assistant core; it
 * holds only references, so both cores must outlive it.
 */
#include "app/ai/controller/ai_assistant_after_reply_steps.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_conversation_compaction.h"

namespace orvane {

void AiAssistantAfterReplySteps::dropContextCaches() { m_tools._invalidateContextCaches(); }

QCoro::Task<void> AiAssistantAfterReplySteps::compactContextForSend(QString chatId)
{
    // Not a coroutine itself: chatId is moved into the task that is returned.
    return m_tools.compaction().prepareContextCompactionForSend(std::move(chatId));
}

void AiAssistantAfterReplySteps::refreshUsageChip() { m_tools._refreshUsageChipSnapshot(); }

void AiAssistantAfterReplySteps::redrawUsageChip() { m_core._notifyUsageChip(); }

void AiAssistantAfterReplySteps::notifyUi() { m_core._notifyUi(); }

} // namespace orvane
