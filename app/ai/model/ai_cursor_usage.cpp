#include "app/ai/model/ai_cursor_usage.h"

#include "app/core/map_readers.h"

#include <initializer_list>

namespace orvane {
namespace {

// A count that is not a number reads as 0 rather than failing the whole usage.
qint64 usageCount(const QVariantMap &json, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QVariant value = json.value(QLatin1String(key));
        if (!value.isValid() || value.isNull())
            continue;
        return integerFromNumber(value, IntegerFromReal::Truncate).value_or(0);
    }
    return 0;
}

} // namespace

AiCursorUsage AiCursorUsage::fromJson(const QVariantMap &json)
{
    AiCursorUsage usage;
    usage.inputTokens = usageCount(json, {"inputTokens", "input_tokens", "input"});
    usage.outputTokens = usageCount(json, {"outputTokens", "output_tokens", "output"});
    usage.cacheReadTokens = usageCount(json, {"cacheReadTokens", "cache_read_tokens", "cacheRead"});
    usage.cacheWriteTokens = usageCount(json, {"cacheWriteTokens", "cache_write_tokens"});
    usage.reasoningTokens = usageCount(json, {"reasoningTokens", "reasoning_tokens"});
    return usage;
}

QVariantMap AiCursorUsage::toMap() const
{
    return {{QStringLiteral("inputTokens"), inputTokens},
            {QStringLiteral("outputTokens"), outputTokens},
            {QStringLiteral("cacheReadTokens"), cacheReadTokens},
            {QStringLiteral("cacheWriteTokens"), cacheWriteTokens},
            {QStringLiteral("reasoningTokens"), reasoningTokens}};
}

AiVertexUsage AiCursorUsage::toVertexUsage() const
{
    const qint64 input = cacheReadTokens > 0 && cacheReadTokens <= inputTokens ? inputTokens - cacheReadTokens
                                                                               : inputTokens;
    const qint64 output = outputTokens < reasoningTokens ? outputTokens + reasoningTokens : outputTokens;
    return {input, output, cacheReadTokens, cacheWriteTokens};
}

} // namespace orvane
