/*
 * Converts composer choices between typed structs and QVariantMap documents, and hashes them.
 * Reading goes field by field through three small helpers that settle what a missing or mistyped
 * value means, so a partial document still gives a complete settings object. Per-model configs are
 * nested maps, converted by AiModelComposerConfig's own pair of methods. The key strings of toMap
 * and fromMap must stay the same, or a stored choice silently reads as its default.
 */
#include "app/ai/model/ai_composer_settings.h"

#include "app/ai/model/ai_model_catalog.h"
#include "app/core/map_readers.h"

namespace orvane {
namespace {

// Missing and null values give the fallback. Other values go through toString, so the number 5
// reads as "5", while a value without a text form, such as a map, reads as an empty string and not
// as the fallback.
QString storedText(const QVariantMap &map, const char *key, const QString &fallback)
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return fallback;
    return value.toString();
}

// Needs a real bool: the text "true" or the number 1 reads as false. It serves the flags that are
// off by default.
bool onlyTrue(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// The counterpart for flags that are on by default: a missing value, the text "false" or the
// number 0 reads as true.
bool unlessFalse(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return !(value.typeId() == QMetaType::Bool && !value.toBool());
}

} // namespace

AiModelComposerConfig AiModelComposerConfig::fromMap(const QVariantMap &map)
{
    AiModelComposerConfig config;
    config.fastMode = onlyTrue(map, "fastMode");
    config.thinkingEnabled = unlessFalse(map, "thinkingEnabled");
    config.effortId = storedText(map, "effortId", QStringLiteral("medium"));
    config.contextBudgetTierId = storedText(map, "contextBudgetTierId", QString());
    return config;
}

QVariantMap AiModelComposerConfig::toMap() const
{
    return {{QStringLiteral("fastMode"), fastMode},
            {QStringLiteral("thinkingEnabled"), thinkingEnabled},
            {QStringLiteral("effortId"), effortId},
            {QStringLiteral("contextBudgetTierId"), contextBudgetTierId}};
}

QVariantMap AiComposerSettings::toMap() const
{
    QVariantMap configs;
    for (auto it = modelConfigs.cbegin(); it != modelConfigs.cend(); ++it)
        configs.insert(it.key(), it.value().toMap());
    return {{QStringLiteral("agentModeId"), agentModeId},
            {QStringLiteral("modelId"), modelId},
            {QStringLiteral("autoModel"), autoModel},
            {QStringLiteral("maxMode"), maxMode},
            {QStringLiteral("fastMode"), fastMode},
            {QStringLiteral("thinkingEnabled"), thinkingEnabled},
            {QStringLiteral("effortId"), effortId},
            {QStringLiteral("contextBudgetTierId"), contextBudgetTierId},
            {QStringLiteral("recentModelIds"), recentModelIds},
            {QStringLiteral("hasCustomRecentModels"), hasCustomRecentModels},
            {QStringLiteral("modelConfigs"), configs}};
}

AiComposerSettings AiComposerSettings::fromMap(const QVariantMap &map)
{
    AiComposerSettings settings;
    settings.agentModeId = storedText(map, "agentModeId", QStringLiteral("auto"));
    // The default id takes the same normalisation as a stored one, so both cases end in the same
    // form.
    settings.modelId = AiModelCatalog::normalizeSelectedModelId(
        storedText(map, "modelId", AiModelCatalog::defaultModel().id));
    settings.autoModel = onlyTrue(map, "autoModel");
    settings.maxMode = onlyTrue(map, "maxMode");
    settings.fastMode = onlyTrue(map, "fastMode");
    settings.thinkingEnabled = unlessFalse(map, "thinkingEnabled");
    settings.effortId = storedText(map, "effortId", QStringLiteral("medium"));
    settings.contextBudgetTierId = storedText(map, "contextBudgetTierId", QString());
    // Stored order and repeats are kept; other types and blank texts are skipped. For example [" a
    // ", 7, "", "a"] reads as ["a", "a"].
    for (const QVariant &item : readList(map, QStringLiteral("recentModelIds")).value_or(QVariantList())) {
        if (item.typeId() != QMetaType::QString)
            continue;
        const QString id = item.toString().trimmed();
        if (!id.isEmpty())
            settings.recentModelIds << id;
    }
    settings.hasCustomRecentModels = onlyTrue(map, "hasCustomRecentModels");
    const QVariant configs = map.value(QStringLiteral("modelConfigs"));
    if (configs.typeId() == QMetaType::QVariantMap) {
        const QVariantMap stored = configs.toMap();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            // Keys that are equal once trimmed share one entry, and the later in key order wins
            // because insert replaces: "auto " sorts after "auto" and overrides it.
            const QString key = it.key().trimmed();
            if (key.isEmpty() || it.value().typeId() != QMetaType::QVariantMap)
                continue;
            settings.modelConfigs.insert(key, AiModelComposerConfig::fromMap(it.value().toMap()));
        }
    }
    return settings;
}

size_t qHash(const AiModelComposerConfig &config, size_t seed)
{
    return qHashMulti(seed, config.fastMode, config.thinkingEnabled, config.effortId, config.contextBudgetTierId);
}

size_t qHash(const AiComposerSettings &settings, size_t seed)
{
    // QMap iterates in key order, so equal maps fold to the same value however they were filled.
    // Each step seeds the next with the hash so far.
    size_t configsHash = 0;
    for (auto it = settings.modelConfigs.cbegin(); it != settings.modelConfigs.cend(); ++it)
        configsHash = qHashMulti(configsHash, it.key(), it.value());
    return qHashMulti(seed, settings.agentModeId, settings.modelId, settings.autoModel, settings.maxMode,
                      settings.fastMode, settings.thinkingEnabled, settings.effortId, settings.contextBudgetTierId,
                      settings.recentModelIds, settings.hasCustomRecentModels, configsHash);
}

} // namespace orvane
