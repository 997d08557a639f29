/*
 * Reads token counts in the spellings agents use, writes them back, and converts between the
 * agent's way of counting and the billed one. toMap and toJson use the spelling fromJson tries
 * first, so their output can be read back. The two conversions must change together, because
 * fromVertexUsage undoes the cache subtraction of toVertexUsage.
 */
#include "app/ai/model/ai_cursor_usage.h"

#include "app/core/map_readers.h"

#include <initializer_list>
#include <optional>

namespace orvane {
namespace {

// Agents report counts as integers, reals or decimal texts: the lenient rule
// of user records, which this folder cannot reach.
std::optional<qint64> usageWholeNumber(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    if (isNumberVariant(value))
        return integerFromNumber(value, IntegerFromReal::Truncate);
    // Text must be a whole decimal number within 64 bits: " 120 " reads as 120, but the text
    // "30.7" does not read, although the number 30.7 does.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

// The first spelling whose value reads as a whole number wins; a count that
// never reads is 0 rather than failing the whole usage.
qint64 usageCount(const QVariantMap &json, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        // A count of 0 also ends the search, so {"inputTokens": 0, "input": 50} gives 0. A missing
        // key yields a null value and moves on to the next spelling.
        if (const std::optional<qint64> count = usageWholeNumber(json.value(QLatin1String(key))))
            return *count;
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

Json AiCursorUsage::toJson() const
{
    Json json = Json::object();
    json["inputTokens"] = inputTokens;
    json["outputTokens"] = outputTokens;
    json["cacheReadTokens"] = cacheReadTokens;
    json["cacheWriteTokens"] = cacheWriteTokens;
    json["reasoningTokens"] = reasoningTokens;
    return json;
}

AiVertexUsage AiCursorUsage::toVertexUsage() const
{
    // Cached tokens are subtracted only when they can be part of the input: 1000 with 400 cached
    // bills 600, while 300 with 400 cached stays 300, since subtracting would go below zero.
    const qint64 input = cacheReadTokens > 0 && cacheReadTokens <= inputTokens ? inputTokens - cacheReadTokens
                                                                               : inputTokens;
    // Reasoning above the output can't be contained in it, so the two are added: output 50 and
    // reasoning 80 bill 130. Output 200 with reasoning 80 stays 200.
    const qint64 output = outputTokens < reasoningTokens ? outputTokens + reasoningTokens : outputTokens;
    return {input, output, cacheReadTokens, cacheWriteTokens};
}

AiCursorUsage AiCursorUsage::fromVertexUsage(const AiVertexUsage &usage)
{
    AiCursorUsage agent;
    // Billed input 600 with 400 cached becomes 1000, from which toVertexUsage takes 400 off again.
    // reasoningTokens stays 0, so the output is not raised on the way back.
    agent.inputTokens = usage.cacheReadTokens > 0 ? usage.inputTokens + usage.cacheReadTokens : usage.inputTokens;
    agent.outputTokens = usage.outputTokens;
    agent.cacheReadTokens = usage.cacheReadTokens;
    agent.cacheWriteTokens = usage.cacheWriteTokens;
    return agent;
}

} // namespace orvane
