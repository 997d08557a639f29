#include "app/ai/controller/ai_assistant_turn_stop.h"

#include "app/ai/controller/ai_assistant_core.h"

namespace orvane {

AiAssistantTurnStop::AiAssistantTurnStop(ControllerAiAssistant &controller, AiAssistantCore &core)
    : m_controller(controller), m_core(core)
{
}

void AiAssistantTurnStop::keepCloudTurnOnLocalStreamDrop()
{
    _keepCloudTurnOnQuit = true;
}

void AiAssistantTurnStop::_abortActiveTurn(const QString &, bool, const AiAbortOptions &) {}

} // namespace orvane
