#include "app/ai/model/ai_model_pricing.h"

#include <algorithm>
#include <cmath>

namespace orvane {

double AiModelPricing::costMultiplierFor(const AiModelOption &model, double assumedOutputRatioPercent,
                                         bool fast)
{
    const double r = assumedOutputRatioPercent;
    const double input = fast && model.fastInputUsdPerMillion ? *model.fastInputUsdPerMillion
                                                              : model.inputUsdPerMillion;
    const double output = fast && model.fastOutputUsdPerMillion ? *model.fastOutputUsdPerMillion
                                                                : model.outputUsdPerMillion;
    const double d = referenceOutputUsdPerMillion * r / 100 + referenceInputUsdPerMillion;
    if (!(d > 0))
        return 1.0;
    return (input + output * r / 100) / d;
}

int AiModelPricing::applySecurityPercent(int securityPercent, double rate)
{
    if (!std::isfinite(rate) || !(rate > 0))
        return 0;
    const double c = std::clamp(securityPercent, 0, 100);
    const double y = rate * (1 + c / 100);
    if (!std::isfinite(y))
        return 0;
    return static_cast<int>(std::clamp(std::ceil(y), 1.0, 1000.0));
}

int AiModelPricing::resolveBaseTokenPerCent(int assumedOutputRatioPercent, int marginPercent, int securityPercent)
{
    if (marginPercent < 0 || marginPercent >= 100)
        return 0;
    const double e = assumedOutputRatioPercent / 100.0;
    const double d = 1 - marginPercent / 100.0;
    if (!(d > 0) || !(1 + e > 0))
        return 0;
    const double v = ((referenceInputUsdPerMillion + referenceOutputUsdPerMillion * e) / 1000000) / d /
                     revenuePerBillingToken / (1 + e) * 100;
    if (!std::isfinite(v) || !(v > 0))
        return 0;
    return applySecurityPercent(securityPercent, v);
}

int AiModelPricing::deriveTokenPerCentForVertexRate(int marginPercent, int securityPercent, double usdPerMillion)
{
    if (marginPercent < 0 || marginPercent >= 100 || !(usdPerMillion > 0))
        return 0;
    const double v = usdPerMillion / 1000000 / (1 - marginPercent / 100.0) / revenuePerBillingToken * 100;
    if (!std::isfinite(v))
        return 0;
    return applySecurityPercent(securityPercent, v);
}

int AiModelPricing::inputTokenPerCentForModel(bool fast, int marginPercent, const AiModelOption &model,
                                              int securityPercent)
{
    const double price = fast && model.fastInputUsdPerMillion ? *model.fastInputUsdPerMillion
                                                              : model.inputUsdPerMillion;
    return deriveTokenPerCentForVertexRate(marginPercent, securityPercent, price);
}

int AiModelPricing::outputTokenPerCentForModel(bool fast, int marginPercent, const AiModelOption &model,
                                               int securityPercent)
{
    const double price = fast && model.fastOutputUsdPerMillion ? *model.fastOutputUsdPerMillion
                                                               : model.outputUsdPerMillion;
    return deriveTokenPerCentForVertexRate(marginPercent, securityPercent, price);
}

} // namespace orvane
