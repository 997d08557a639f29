#include "app/ai/controller/ai_assistant_tools_send.h"

#include "app/ai/controller/ai_assistant_core.h"

namespace orvane {

AiAssistantToolsSend::AiAssistantToolsSend(ControllerAiAssistant &controller, AiAssistantCore &core)
    : m_controller(controller), m_core(core)
{
}

} // namespace orvane
