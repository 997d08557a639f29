#pragma once

#include "app/ai/model/ai_model_option.h"

namespace orvane {

// Prices of models relative to a reference model and as billing rates. A rate
// in tokens per cent is the number of billing tokens charged per 100 model
// tokens; 0 means the rate cannot be computed ("not configured").
//
// The arithmetic runs in IEEE double in the order written, then rounds up
// and clamps: rearranging it changes results at whole numbers.
class AiModelPricing {
public:
    // Reference list prices, US dollars per million tokens.
    static constexpr double referenceInputUsdPerMillion = 1.5;
    static constexpr double referenceOutputUsdPerMillion = 9.0;
    // US dollars of revenue one billing token stands for.
    static constexpr double revenuePerBillingToken = 0.00001;

    static int resolveBaseTokenPerCent(int assumedOutputRatioPercent, int marginPercent, int securityPercent);
    // The rate with the surcharge (0..100 %), rounded up and clamped to 1..1000;
    // 0 for a rate that is not a finite number above 0.
    static int applySecurityPercent(int securityPercent, double rate);
    static int deriveTokenPerCentForVertexRate(int marginPercent, int securityPercent, double usdPerMillion);
    static int inputTokenPerCentForModel(bool fast, int marginPercent, const AiModelOption &model,
                                         int securityPercent);
    static int outputTokenPerCentForModel(bool fast, int marginPercent, const AiModelOption &model,
                                          int securityPercent);

    // Cost of the model relative to the reference for a turn with the given
    // ratio of output to input tokens (in percent); 1 when the reference cost
    // is not positive.
    static double costMultiplierFor(const AiModelOption &model, double assumedOutputRatioPercent,
                                    bool fast);
    static double relativeCostMultiplier(const AiModelOption &model, double assumedOutputRatioPercent,
                                         bool fast = false)
    {
        return costMultiplierFor(model, assumedOutputRatioPercent, fast);
    }
};

} // namespace orvane
