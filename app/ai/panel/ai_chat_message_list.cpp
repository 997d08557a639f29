#include "app/ai/panel/ai_chat_message_list.h"

namespace orvane {

AiChatMessageList::AiChatMessageList(ControllerAiAssistant &assistant, OrvaneSmoothScrollController *scrollController,
                                     AiChatMessageListCallbacks callbacks, QWidget *parent)
    : QAbstractScrollArea(parent), m_assistant(assistant), m_scrollController(scrollController),
      m_callbacks(std::move(callbacks))
{
}

AiChatMessageList::~AiChatMessageList() = default;

void AiChatMessageList::setMessageCount(int count) { m_messageCount = count; }

} // namespace orvane
