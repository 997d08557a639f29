/*
 * Works out context budgets and settings for a selection and formats token counts as short labels.
 * The budget calls resolve the selection to a model and read its presets; tiers are picks from
 * those presets, and the lookups by tier id or token count search the tiers. Presets must ascend
 * for the low, medium and high tiers to make sense. settingsCapabilitiesFor uses modelForSelection
 * instead, so an unknown model gives empty settings rather than those of the default model.
 */
#include "app/ai/model/ai_model_catalog.h"

#include "app/ai/model/ai_context_budget_tier.h"
#include "app/ai/model/cursor_model_thinking_helper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvane {
namespace {

// Without presets the whole window is the single choice. A window below 1 gives an empty list,
// which callers must rule out before taking the first or last value.
QList<qint64> presetsOf(const AiModelOption &model)
{
    if (!model.contextBudgetPresets.isEmpty())
        return model.contextBudgetPresets;
    if (model.maxContextTokens >= 1)
        return {model.maxContextTokens};
    return {};
}

// The first value nearest to `target`; a later one only when strictly nearer.
qint64 nearestOf(const QList<qint64> &values, qint64 target)
{
    // Needs a non-empty list. On a tie the earlier value stays: 80000 is 48000 away from both
    // 32000 and 128000 and gives 32000.
    qint64 best = values.constFirst();
    for (qint64 value : values) {
        if (std::llabs(value - target) < std::llabs(best - target))
            best = value;
    }
    return best;
}

AiContextBudgetTier budgetTier(const char *id, const char *label, qint64 tokens)
{
    return {QString::fromLatin1(id), QString::fromLatin1(label), tokens,
            AiContextBudgetTier::contextSizeLabel(tokens)};
}

// An empty result makes settingsCapabilitiesFor use the thinking helper's levels.
QList<AiModelEffort> ownEffortLevels(AiReasoningApiStyle style)
{
    using E = AiModelEffort;
    switch (style) {
    case AiReasoningApiStyle::none: return {};
    case AiReasoningApiStyle::lowMediumHigh: return {E::low, E::medium, E::high};
    case AiReasoningApiStyle::lowMediumHighMax: return {E::low, E::medium, E::high, E::max};
    case AiReasoningApiStyle::fullLadder: return {E::low, E::medium, E::high, E::extraHigh, E::max};
    }
    return {};
}

} // namespace

QString AiContextBudgetTier::contextSizeLabel(qint64 n)
{
    constexpr qint64 mebi = 1048576;
    // Exact binary millions go first: 4194304 reads "4M", where the decimal branch would give
    // "4.2M".
    if (n >= mebi && n % mebi == 0)
        return QString::number(n / mebi) + QLatin1Char('M');
    if (n > 999999) {
        const double m = n / 1000000.0;
        const double r = std::round(m);
        // Close to a whole million the decimal is dropped, so 1040000 reads "1M" and not "1.0M".
        if (std::fabs(m - r) < 0.05)
            return QString::number(r, 'f', 0) + QLatin1Char('M');
        return QString::number(m, 'f', 1) + QLatin1Char('M');
    }
    // Decimal thousands go before binary ones: 128000 is also 125 x 1024 and must read "128K", not
    // "125K". 131072 falls through to the binary case and reads "128K" too.
    if (n > 999 && n % 1000 == 0)
        return QString::number(n / 1000) + QLatin1Char('K');
    if (n < 1000)
        return QString::number(n);
    if (n % 1024 == 0)
        return QString::number(n / 1024) + QLatin1Char('K');
    return QString::number(std::round(n / 1000.0), 'f', 0) + QLatin1Char('K');
}

QList<qint64> AiModelCatalog::contextBudgetPresetsFor(bool autoModel, const QString &modelId)
{
    return presetsOf(resolveModel(autoModel, modelId));
}

qint64 AiModelCatalog::maxContextTokensFor(bool autoModel, const QString &modelId)
{
    return resolveModel(autoModel, modelId).maxContextTokens;
}

qint64 AiModelCatalog::defaultContextBudgetFor(bool autoModel, const QString &modelId)
{
    const AiModelOption model = resolveModel(autoModel, modelId);
    const QList<qint64> presets = presetsOf(model);
    if (presets.isEmpty())
        return model.maxContextTokens;
    const QString composer = QStringLiteral("composer-2.5");
    // This model starts at its largest preset; the other built-in models start at their smallest,
    // 32000.
    if (model.id == composer || model.firebaseModelId == composer)
        return presets.constLast();
    return presets.constFirst();
}

qint64 AiModelCatalog::effectiveContextBudget(bool autoModel, bool maxMode, const QString &modelId,
                                              qint64 requestedBudget)
{
    const AiModelOption model = resolveModel(autoModel, modelId);
    const QList<qint64> presets = presetsOf(model);
    // With a single preset the result is the window, even if that preset is smaller.
    if (maxMode || presets.size() <= 1)
        return model.maxContextTokens;
    // The clamp requires a window that is not negative. For Grok 4.7 a request of 100000 is 68000
    // from 32000 and 156000 from 256000, so the result is 32000.
    const qint64 wanted = requestedBudget > 0 ? std::clamp<qint64>(requestedBudget, 0, model.maxContextTokens)
                                              : defaultContextBudgetFor(autoModel, modelId);
    return nearestOf(presets, wanted);
}

bool AiModelCatalog::canConfigureContextBudget(bool autoModel, const QString &modelId)
{
    return contextBudgetPresetsFor(autoModel, modelId).size() > 1;
}

QList<AiContextBudgetTier> AiModelCatalog::contextBudgetTiersFor(bool autoModel, const QString &modelId)
{
    const QList<qint64> p = contextBudgetPresetsFor(autoModel, modelId);
    switch (p.size()) {
    case 0: return {};
    case 1: return {budgetTier("high", "High", p[0])};
    case 2: return {budgetTier("low", "Low", p[0]), budgetTier("high", "High", p[1])};
    default:
        // Three presets give index 1 as the middle; an even count takes the upper of the two
        // middle values, index 2 of four.
        return {budgetTier("low", "Low", p.constFirst()), budgetTier("medium", "Medium", p[p.size() / 2]),
                budgetTier("high", "High", p.constLast())};
    }
}

std::optional<QString> AiModelCatalog::contextBudgetTierIdFor(bool autoModel, qint64 tokens, const QString &modelId)
{
    const QList<AiContextBudgetTier> tiers = contextBudgetTiersFor(autoModel, modelId);
    if (tiers.isEmpty())
        return std::nullopt;
    for (const auto &tier : tiers) {
        if (tier.tokens == tokens)
            return tier.id;
    }
    // Without an exact match the nearest tier is taken, the earlier one on a tie. For Opus 5,
    // 200000 is nearer to 300000 than to 32000 and gives "medium".
    const AiContextBudgetTier *best = &tiers.constFirst();
    for (const auto &tier : tiers) {
        if (std::llabs(tier.tokens - tokens) < std::llabs(best->tokens - tokens))
            best = &tier;
    }
    return best->id;
}

std::optional<qint64> AiModelCatalog::contextBudgetForTierId(bool autoModel, const QString &modelId,
                                                             const QString &tierId)
{
    QString id = tierId.trimmed().toLower();
    if (id == QLatin1String("easy"))
        id = QStringLiteral("low");
    else if (id == QLatin1String("max"))
        id = QStringLiteral("high");
    for (const auto &tier : contextBudgetTiersFor(autoModel, modelId)) {
        if (tier.id == id)
            return tier.tokens;
    }
    return std::nullopt;
}

AiModelSettingsCapabilities AiModelCatalog::settingsCapabilitiesFor(bool autoModel, bool maxMode,
                                                                    const QString &modelId)
{
    const auto model = maxMode ? std::nullopt : modelForSelection(autoModel, modelId);
    if (!model)
        return {};
    const CursorModelThinkingCapabilities thinking = CursorModelThinkingHelper::capabilitiesFor(*model);
    const QList<AiModelEffort> own = ownEffortLevels(model->reasoningApiStyle);
    // The model is already chosen, so its tiers are asked for by its own id with Auto off. Levels
    // from the reasoning style win over the helper's; the built-in entries have style none and so
    // get the helper's.
    return {contextBudgetTiersFor(false, model->id), modelSupportsCursorFast(model), thinking.supportsThinkingToggle,
            thinking.thinkingAlwaysOn, own.isEmpty() ? thinking.effortLevels : own};
}

} // namespace orvane
