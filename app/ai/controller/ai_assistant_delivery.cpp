#include "app/ai/controller/ai_assistant_delivery.h"

#include "app/ai/controller/ai_assistant_core.h"

namespace orvane {

AiAssistantDelivery::AiAssistantDelivery(AiAssistantCore &core) : m_core(core) {}

void AiAssistantDelivery::_resetTurnFinishGuards(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    m_core._sealedReplyChatIds.remove(chatId);
    _detachedCloudRunChatIds.remove(chatId);
    if (const std::shared_ptr<AiActiveTurnSession> session = m_core._turnOrNull(chatId)) {
        session->replySealed = false;
        session->turnBillingFinalized = false;
    }
}

} // namespace orvane
