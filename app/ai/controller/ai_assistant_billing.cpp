#include "app/ai/controller/ai_assistant_billing.h"

namespace orvane {

AiAssistantBilling::AiAssistantBilling(AiAssistantCore &core) : m_core(core) {}

} // namespace orvane
