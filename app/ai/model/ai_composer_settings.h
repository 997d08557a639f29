#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orvane {

// The model-specific composer choices remembered per model.
struct AiModelComposerConfig {
    bool fastMode = false;
    bool thinkingEnabled = true;
    QString effortId = QStringLiteral("medium");
    QString contextBudgetTierId;

    static AiModelComposerConfig fromMap(const QVariantMap &map);
    QVariantMap toMap() const;

    friend bool operator==(const AiModelComposerConfig &, const AiModelComposerConfig &) = default;
};

// A user's composer choices, stored in the user's document.
struct AiComposerSettings {
    QString agentModeId = QStringLiteral("auto");
    QString modelId;
    bool autoModel = false;
    bool maxMode = false;
    bool fastMode = false;
    bool thinkingEnabled = true;
    QString effortId = QStringLiteral("medium");
    // Empty for the model's default budget.
    QString contextBudgetTierId;
    // Most recent first.
    QStringList recentModelIds;
    bool hasCustomRecentModels = false;
    // Keyed by "auto" or by a normalised model id.
    QMap<QString, AiModelComposerConfig> modelConfigs;

    QVariantMap toMap() const;
    // Tolerant of every field: wrong types read as the defaults; retired
    // model ids are replaced by their successors.
    static AiComposerSettings fromMap(const QVariantMap &map);

    friend bool operator==(const AiComposerSettings &, const AiComposerSettings &) = default;
};

size_t qHash(const AiModelComposerConfig &config, size_t seed = 0);
size_t qHash(const AiComposerSettings &settings, size_t seed = 0);

} // namespace orvane
