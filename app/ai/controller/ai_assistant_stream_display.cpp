#include "app/ai/controller/ai_assistant_stream_display.h"

namespace orvane {

AiAssistantStreamDisplay::AiAssistantStreamDisplay(AiAssistantCore &core) : m_core(core) {}

} // namespace orvane
