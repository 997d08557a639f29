#include "app/ai/composer_bar/ai_prompt_queue_widget.h"

namespace orvane {

AiPromptQueueWidget::AiPromptQueueWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(assistant)
{
}

AiPromptQueueWidget::~AiPromptQueueWidget() = default;

} // namespace orvane
