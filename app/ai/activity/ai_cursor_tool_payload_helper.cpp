/*
 * Searches by presence rather than content, so a key that is there ends the search even when its
 * text turns out empty.
 */
#include "app/ai/activity/ai_cursor_tool_payload_helper.h"

namespace orvane {

QString AiCursorToolPayloadHelper::readToolName(const Json &payload)
{
    if (jsonHas(payload, "name"))
        return jsonText(payload, "name");
    const Json &call = jsonMember(payload, "tool_call");
    if (jsonHas(call, "name"))
        return jsonText(call, "name");
    if (jsonHas(call, "type"))
        return jsonText(call, "type");
    return jsonText(payload, "tool_type");
}

} // namespace orvane
