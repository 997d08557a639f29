#include "app/ai/panel/ai_streaming_message_content_widget.h"

namespace orvane {

AiStreamingMessageContentWidget::AiStreamingMessageContentWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(assistant)
{
}

AiStreamingMessageContentWidget::~AiStreamingMessageContentWidget() = default;

} // namespace orvane
