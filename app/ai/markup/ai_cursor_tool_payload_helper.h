#pragma once

#include "app/core/ordered_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvane {

// Payloads of agent tool calls. JSON inside fenced blocks: three backticks
// would close the block early, so they travel as "‹orvane-fence-ticks›".
class AiCursorToolPayloadHelper {
public:
    static const QString &fenceTicksEscape();

    // None for blank text, malformed JSON, JSON that is not an object and
    // JSON nested deeper than the decoder allows; never throws.
    static std::optional<QJsonObject> decodeJsonMapFromMarkdownFence(const QString &text);
    static QString encodeJsonForMarkdownFence(const QJsonObject &object);

    // The tool's name from "name", the "tool_call" object's "name" or
    // "type", or "tool_type": the first present; empty when none is.
    static QString readToolName(const Json &payload);
};

} // namespace orvane
