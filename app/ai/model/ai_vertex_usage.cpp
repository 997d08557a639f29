/*
 * Adds usages field by field, tests them for emptiness and exports them as a map.
 */
#include "app/ai/model/ai_vertex_usage.h"

namespace orvane {

// A negative count is treated like zero; 200 cache-read tokens alone make the usage non-empty.
bool AiVertexUsage::isEmpty() const
{
    return inputTokens <= 0 && outputTokens <= 0 && cacheReadTokens <= 0 && cacheWriteTokens <= 0;
}

AiVertexUsage AiVertexUsage::merge(const AiVertexUsage &other) const
{
    // The sums are matched to the members by position. All four share a type, so reordering the
    // struct would mix them up without a compile error.
    return {inputTokens + other.inputTokens, outputTokens + other.outputTokens,
            cacheReadTokens + other.cacheReadTokens, cacheWriteTokens + other.cacheWriteTokens};
}

QVariantMap AiVertexUsage::toJson() const
{
    return {{QStringLiteral("inputTokens"), inputTokens},
            {QStringLiteral("outputTokens"), outputTokens},
            {QStringLiteral("cacheReadTokens"), cacheReadTokens},
            {QStringLiteral("cacheWriteTokens"), cacheWriteTokens}};
}

} // namespace orvane
