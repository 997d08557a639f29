#include "app/ai/model/ai_model_catalog.h"

#include "app/ai/model/ai_billing_settings.h"
#include "app/ai/model/ai_model_pricing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

int AiModelCatalog::effectiveTokenPerCentForModel(const AiBillingSettings &settings, const AiModelOption &model,
                                                  bool fast)
{
    const double multiplier = costMultiplierFor(model, settings.assumedOutputRatioPercent, fast);
    if (settings.baseTokenPerCent <= 0 || !(multiplier > 0))
        return 0;
    const double product = settings.baseTokenPerCent * multiplier;
    if (!std::isfinite(product))
        return 0;
    return static_cast<int>(std::clamp(std::ceil(product), 1.0, 1000.0));
}

int AiModelCatalog::effectiveInputTokenPerCentForModel(const AiBillingSettings &settings,
                                                       const AiModelOption &model, bool fast)
{
    return AiModelPricing::inputTokenPerCentForModel(fast, settings.marginPercent, model, settings.securityPercent);
}

int AiModelCatalog::effectiveOutputTokenPerCentForModel(const AiBillingSettings &settings,
                                                        const AiModelOption &model, bool fast)
{
    return AiModelPricing::outputTokenPerCentForModel(fast, settings.marginPercent, model, settings.securityPercent);
}

int AiModelCatalog::effectiveCacheReadTokenPerCentForModel(const AiBillingSettings &settings, bool fast,
                                                           const AiModelOption &model)
{
    const double price = fast && model.fastCacheReadUsdPerMillion ? *model.fastCacheReadUsdPerMillion
                                                                  : model.cacheReadUsdPerMillion;
    return AiModelPricing::deriveTokenPerCentForVertexRate(settings.marginPercent, settings.securityPercent, price);
}

int AiModelCatalog::effectiveCacheWriteTokenPerCentForModel(const AiBillingSettings &settings, bool,
                                                            const AiModelOption &model)
{
    if (!model.cacheWriteUsdPerMillion || !(*model.cacheWriteUsdPerMillion > 0))
        return 0;
    return AiModelPricing::deriveTokenPerCentForVertexRate(settings.marginPercent, settings.securityPercent,
                                                           *model.cacheWriteUsdPerMillion);
}

double AiModelCatalog::resolveCostMultiplier(double assumedOutputRatioPercent, bool autoModel,
                                             const QString &modelId)
{
    return costMultiplierFor(resolveModel(autoModel, modelId), assumedOutputRatioPercent, false);
}

QString AiModelCatalog::formatCostMultiplier(double multiplier)
{
    if (!(multiplier > 0))
        return QStringLiteral("x0");
    // std::round takes halves away from zero, as the badge rule wants.
    const double rounded = std::round(multiplier * 100) / 100;
    if (rounded != std::trunc(rounded))
        return QLatin1Char('x') + QString::number(rounded, 'f', 2);
    return QLatin1Char('x') + QString::number(rounded, 'f', 0);
}

QString AiModelCatalog::formatCostBadgeForModel(const AiBillingSettings &settings, const AiModelOption &model,
                                                bool fast)
{
    return formatCostMultiplier(costMultiplierFor(model, settings.assumedOutputRatioPercent, fast));
}

QString AiModelCatalog::formatCostBadgeForSelection(bool autoModel, const AiBillingSettings &settings,
                                                    bool fastPrices, bool maxMode, const QString &modelId)
{
    const bool fast = fastPrices && !maxMode;
    if (!autoModel && !maxMode) {
        if (const auto model = findById(normalizeSelectedModelId(modelId)))
            return formatCostBadgeForModel(settings, *model, fast && modelSupportsCursorFast(model));
    }
    return formatCostMultiplier(resolveCostMultiplier(settings.assumedOutputRatioPercent, autoModel, modelId));
}

std::pair<double, double> AiModelCatalog::costMultiplierRange(double assumedOutputRatioPercent)
{
    const auto models = chatModels();
    if (models.isEmpty())
        return {1.0, 1.0};
    double lowest = std::numeric_limits<double>::infinity();
    double highest = 0;
    for (const auto &m : models) {
        const double multiplier = costMultiplierFor(m, assumedOutputRatioPercent, false);
        lowest = std::min(lowest, multiplier);
        highest = std::max(highest, multiplier);
    }
    return {lowest, highest};
}

QString AiModelCatalog::formatCostMultiplierRange(double assumedOutputRatioPercent)
{
    const auto [lowest, highest] = costMultiplierRange(assumedOutputRatioPercent);
    return formatCostMultiplier(lowest) + QStringLiteral(" → ") + formatCostMultiplier(highest);
}

} // namespace orvane
