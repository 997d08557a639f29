#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

// What of the agent's output may reach the chat: private skill content is
// removed before text or tool calls are shown or stored. The skill catalog
// and its rules belong to the composer's skill area; until it registers
// them, nothing is private and everything passes unchanged.
class AiSkillWireRedactor {
public:
    struct ToolCall {
        Json args;
        Json result;
        QString toolName;
    };

    static QString redactVisibleText(const QString &text);
    static ToolCall redactToolCall(const Json &args, const Json &result, const QString &toolName);
};

} // namespace orvane
