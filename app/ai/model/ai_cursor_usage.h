#pragma once

#include "app/ai/model/ai_vertex_usage.h"
#include "app/core/ordered_json.h"

#include <QVariantMap>

namespace orvane {

// Token usage of one agent turn.
struct AiCursorUsage {
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 cacheReadTokens = 0;
    qint64 cacheWriteTokens = 0;
    qint64 reasoningTokens = 0;

    // Agents spell the counts differently ("inputTokens", "input_tokens",
    // "input"); the first spelling that reads as a whole number wins ("120"
    // reads 120, 30.7 reads 30), 0 when none does.
    static AiCursorUsage fromJson(const QVariantMap &json);
    QVariantMap toMap() const;
    // The JSON text form, keys in field order.
    Json toJson() const;
    // The billed form: cached input is not billed as input again, and
    // reasoning the agent counted apart from the output is billed as output.
    AiVertexUsage toVertexUsage() const;
    // The agent's form of a billed usage, which `toVertexUsage` gives back:
    // cached input counts as input again.
    static AiCursorUsage fromVertexUsage(const AiVertexUsage &usage);

    friend bool operator==(const AiCursorUsage &, const AiCursorUsage &) = default;
};

} // namespace orvane
