#include "app/ai/composer/ai_skill_wire_redactor.h"

namespace orvane {

QString AiSkillWireRedactor::redactVisibleText(const QString &text) { return text; }

AiSkillWireRedactor::ToolCall AiSkillWireRedactor::redactToolCall(const Json &args, const Json &result,
                                                                  const QString &toolName)
{
    return ToolCall{args, result, toolName};
}

} // namespace orvane
