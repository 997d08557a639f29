#pragma once

#include "app/ai/model/ai_model_option.h"

#include <utility>

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// The fixed catalogue of selectable models and every lookup that goes
// through it. A composer selection is three values: the Auto flag, the MAX
// flag and the selected model id; Auto stands for the default model.
struct AiBillingSettings;
struct AiContextBudgetTier;
struct AiModelSettingsCapabilities;

class AiModelCatalog {
public:
    // ---- Catalogue and lookups ----------------------------------------------
    static const QList<AiModelOption> &models();
    // Tests put a catalogue of their own in place; none brings the fixed one back.
    static void setModelsForTest(std::optional<QList<AiModelOption>> models);
    static QList<AiModelOption> chatModels();

    // The successor of a retired or provider-specific id; other ids unchanged.
    // Keys match exactly: case and blanks count.
    static QString migrateModelId(const QString &id);
    static std::optional<AiModelOption> findById(const QString &id);
    static std::optional<AiModelOption> findByFirebaseModelId(const QString &id);
    static QString normalizeSelectedModelId(const QString &id);

    static AiModelOption defaultModel();
    static std::optional<AiModelOption> modelForSelection(bool autoModel, const QString &modelId);
    // Never none: an unknown model resolves to the default model.
    static AiModelOption resolveModel(bool autoModel, const QString &modelId);
    // The model id a turn sends.
    static QString resolveFirebaseModelId(bool autoModel, const QString &modelId);
    static bool isChatCapableSelection(bool autoModel, bool maxMode, const QString &modelId);
    static QString displayLabel(bool autoModel, bool maxMode, const QString &modelId);

    // ---- Picker -------------------------------------------------------------
    // Blank query: the catalogue in list order; else the matches in picker order.
    static QList<AiModelOption> search(const QString &query);
    static QList<AiModelOption> pickerSeeMoreModels();
    static QList<AiModelFamily> familiesIn(const QList<AiModelOption> &entries);
    // True when a sorts before b in the picker.
    static bool pickerLessThan(const AiModelOption &a, const AiModelOption &b);

    static double costMultiplierFor(const AiModelOption &model, double assumedOutputRatioPercent,
                                    bool fast = false);

    // ---- Billing rates and cost texts ----------------------------------------
    // Billing tokens per 100 model tokens at the assumed output ratio.
    static int effectiveTokenPerCentForModel(const AiBillingSettings &settings, const AiModelOption &model,
                                             bool fast);
    static int effectiveInputTokenPerCentForModel(const AiBillingSettings &settings, const AiModelOption &model,
                                                  bool fast);
    static int effectiveOutputTokenPerCentForModel(const AiBillingSettings &settings, const AiModelOption &model,
                                                   bool fast);
    static int effectiveCacheReadTokenPerCentForModel(const AiBillingSettings &settings, bool fast,
                                                      const AiModelOption &model);
    // Fast has no effect: no model bills fast cache writes.
    static int effectiveCacheWriteTokenPerCentForModel(const AiBillingSettings &settings, bool fast,
                                                       const AiModelOption &model);
    static double resolveCostMultiplier(double assumedOutputRatioPercent, bool autoModel, const QString &modelId);
    // "x1.33", "x3", "x0" for a multiplier that is not above 0.
    static QString formatCostMultiplier(double multiplier);
    static QString formatCostBadgeForModel(const AiBillingSettings &settings, const AiModelOption &model,
                                           bool fast);
    static QString formatCostBadgeForSelection(bool autoModel, const AiBillingSettings &settings, bool fastPrices,
                                               bool maxMode, const QString &modelId);
    // Lowest and highest multiplier over the chat models, without fast.
    static std::pair<double, double> costMultiplierRange(double assumedOutputRatioPercent);
    static QString formatCostMultiplierRange(double assumedOutputRatioPercent);

    // ---- Context budgets (the selection's model is resolveModel) -------------
    static QList<qint64> contextBudgetPresetsFor(bool autoModel, const QString &modelId);
    static qint64 maxContextTokensFor(bool autoModel, const QString &modelId);
    static qint64 defaultContextBudgetFor(bool autoModel, const QString &modelId);
    // The preset nearest to the requested budget (0 or less: the default);
    // the whole window in MAX.
    static qint64 effectiveContextBudget(bool autoModel, bool maxMode, const QString &modelId,
                                         qint64 requestedBudget);
    static bool canConfigureContextBudget(bool autoModel, const QString &modelId);
    static QList<AiContextBudgetTier> contextBudgetTiersFor(bool autoModel, const QString &modelId);
    static std::optional<QString> contextBudgetTierIdFor(bool autoModel, qint64 tokens, const QString &modelId);
    // "easy" reads as "low" and "max" as "high", in any case.
    static std::optional<qint64> contextBudgetForTierId(bool autoModel, const QString &modelId,
                                                        const QString &tierId);
    // Empty in MAX and for a selection without a model.
    static AiModelSettingsCapabilities settingsCapabilitiesFor(bool autoModel, bool maxMode,
                                                               const QString &modelId);

    // ---- Agent parameters of a selection ------------------------------------
    static bool supportsThinkingToggleFor(bool autoModel, bool maxMode, const QString &modelId);
    static bool supportsEffortFor(bool autoModel, bool maxMode, const QString &modelId);
    static bool supportsFastFor(bool autoModel, bool maxMode, const QString &modelId);
    // The model's agent definition has a "fast" parameter.
    static bool modelSupportsCursorFast(const std::optional<AiModelOption> &model);
};

} // namespace orvane
