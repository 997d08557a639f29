#include "app/ai/panel/ai_completed_assistant_message.h"

namespace orvane {

AiCompletedAssistantMessage::AiCompletedAssistantMessage(ControllerAiAssistant &assistant,
                                                         const MessageModel &message, QWidget *parent)
    : QWidget(parent), m_assistant(assistant), m_message(message)
{
}

AiCompletedAssistantMessage::~AiCompletedAssistantMessage() = default;

void AiCompletedAssistantMessage::setMessage(const MessageModel &message) { m_message = message; }

} // namespace orvane
