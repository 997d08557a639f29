#pragma once

#include "app/ai/model/ai_model_effort.h"

#include <QList>
#include <QString>

namespace orvane {

// One of the Low, Medium and High context budgets the settings panel offers.
struct AiContextBudgetTier {
    QString id;
    QString label;
    qint64 tokens = 0;
    QString sizeLabel;

    // Short text of a budget: "32K", "128K" (131072), "1M", "1.5M", "2K" (1500).
    static QString contextSizeLabel(qint64 tokens);

    friend bool operator==(const AiContextBudgetTier &, const AiContextBudgetTier &) = default;
};

// What the model settings panel offers for a selection.
struct AiModelSettingsCapabilities {
    QList<AiContextBudgetTier> budgetTiers;
    bool supportsFast = false;
    bool supportsThinkingToggle = false;
    bool thinkingAlwaysOn = false;
    QList<AiModelEffort> effortLevels;

    bool showContext() const { return budgetTiers.size() > 1; }
    bool showEffort() const { return effortLevels.size() > 1; }
    bool hasAny() const
    {
        return (supportsThinkingToggle && !thinkingAlwaysOn) || showContext() || showEffort() || supportsFast;
    }

    friend bool operator==(const AiModelSettingsCapabilities &, const AiModelSettingsCapabilities &) = default;
};

} // namespace orvane
