#include "app/ai/controller/ai_assistant_turn_stop.h"

#include "app/ai/controller/ai_assistant_core.h"

namespace orvane {

AiAssistantTurnStop::AiAssistantTurnStop(AiAssistantCore &core) : m_core(core) {}

void AiAssistantTurnStop::keepCloudTurnOnLocalStreamDrop()
{
    _keepCloudTurnOnQuit = true;
}

} // namespace orvane
