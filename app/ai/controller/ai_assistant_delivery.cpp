#include "app/ai/controller/ai_assistant_delivery.h"

#include "app/ai/controller/ai_assistant_core.h"

namespace orvane {

AiAssistantDelivery::AiAssistantDelivery(ControllerAiAssistant &controller, AiAssistantCore &core)
    : m_controller(controller), m_core(core)
{
}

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

QCoro::Task<void> AiAssistantDelivery::_setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus, QString,
                                                                              bool)
{
    co_return;
}

QCoro::Task<void> AiAssistantDelivery::_markPendingUserTurnFailed(TurnScope, QString, std::optional<QString>)
{
    co_return;
}

QCoro::Task<void> AiAssistantDelivery::_markPendingUserTurnComplete(TurnScope, bool) { co_return; }

void AiAssistantDelivery::_rememberDeliveryErrorForUserMessage(const std::optional<QString> &errorText,
                                                               const QString &userMessageId)
{
    if (errorText)
        _deliveryErrorsByUserMessageId.insert(userMessageId, *errorText);
}

void AiAssistantDelivery::_clearDeliveryErrorForUserMessage(const QString &userMessageId)
{
    _deliveryErrorsByUserMessageId.remove(userMessageId);
}

void AiAssistantDelivery::_completeAgentTurn(const QString &) {}

} // namespace orvane
