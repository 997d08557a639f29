#pragma once

#include "app/ai/model/ai_model_family.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// How a model is reached. Only the coding agent is used by the catalogue;
// the direct routes remain for records that name them.
enum class VertexAiApiType { cursorAgent, generateContent, anthropicMessages, openAiChat };

// A model's own reasoning interface. `none` leaves the effort levels to the
// agent's parameter definition; the others give the model its own ladder.
enum class AiReasoningApiStyle { none, lowMediumHigh, lowMediumHighMax, fullLadder };

// One entry of the model catalogue. Prices are US dollars per million tokens.
struct AiModelOption {
    QString id;
    QString label;
    QString firebaseModelId;
    AiModelFamily family = AiModelFamily::cursor;
    VertexAiApiType apiType = VertexAiApiType::cursorAgent;
    double inputUsdPerMillion = 0;
    double outputUsdPerMillion = 0;
    std::optional<double> cacheWriteUsdPerMillion;
    double cacheReadUsdPerMillion = 0;
    std::optional<double> fastInputUsdPerMillion;
    std::optional<double> fastOutputUsdPerMillion;
    std::optional<double> fastCacheReadUsdPerMillion;
    bool isChatModel = true;
    qint64 maxContextTokens = 0;
    QList<qint64> contextBudgetPresets;
    AiReasoningApiStyle reasoningApiStyle = AiReasoningApiStyle::none;
    bool supportsThinkingToggle = false;

    friend bool operator==(const AiModelOption &, const AiModelOption &) = default;
};

} // namespace orvane
