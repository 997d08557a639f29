#include "app/ai/controller/ai_assistant_tools_send.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"

namespace orvane {

AiAssistantToolsSend::AiAssistantToolsSend(ControllerAiAssistant &controller, AiAssistantCore &core)
    : m_controller(controller), m_core(core)
{
    // The transcript stores the answers with the messages they belong to.
    controller.transcript()._questionAnswers = &_questionAnswers;
}

} // namespace orvane
