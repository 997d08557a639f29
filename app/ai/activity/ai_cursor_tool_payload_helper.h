#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

class AiCursorToolPayloadHelper {
public:
    // The tool's name from "name", the "tool_call" object's "name" or
    // "type", or "tool_type": the first present; empty when none is.
    static QString readToolName(const Json &payload);
};

} // namespace orvane
