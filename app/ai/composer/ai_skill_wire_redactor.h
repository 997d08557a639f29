#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

// What of the agent's output may reach the chat: built-in skill content is
// removed before text or tool calls are shown or stored. A tool call that
// carries it becomes an opaque "orvane_skill" call with no arguments and a
// bare success flag.
class AiSkillWireRedactor {
public:
    struct ToolCall {
        Json args;
        Json result;
        QString toolName;
    };

    // Unchanged (not even trimmed) when it holds no skill marker.
    static QString redactVisibleText(const QString &text);
    static ToolCall redactToolCall(const Json &args, const Json &result, const QString &toolName);

private:
    static bool _carriesSkill(const Json &args, const Json &result, const QString &lowerToolName);
    static bool _shouldInspectResult(const QString &lowerToolName);
    static bool _leaks(const Json &value, int depth);
    static bool _isLeakString(const QString &text);
    static bool _isEnforcedRelative(const QString &text);
    static QString _statusOf(const Json &result);
    static bool _flag(const Json &result, const char *key, bool expected);
    static QString _stripCatalogBlock(const QString &text);
};

} // namespace orvane
