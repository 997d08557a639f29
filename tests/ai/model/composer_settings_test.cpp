/*
 * Checks how saved composer choices become usable settings. A loosely typed map is read by
 * AiComposerSettings::fromMap and written back by toMap, while AiModelCatalog turns model ids and
 * requested token counts into budgets, tiers and available switches. The expected numbers belong
 * together: a model's tier sizes are the presets that its requests are rounded to, so a change to
 * one table usually touches the others. Mode ids and notices are checked last and depend on none
 * of this.
 */
#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_composer_settings.h"
#include "app/ai/model/ai_context_budget_tier.h"
#include "app/ai/model/ai_model_catalog.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The budget and tier checks below count on this id having the presets 32000, 200000 and 1000000,
// so another model here would change their answers.
const QString sonnet = QStringLiteral("claude-sonnet-5");

// Joins name and size and keeps the list order, so one comparison covers wording, size and order:
// "Low" and "32K" give "Low 32K".
QStringList tierLabels(const QList<AiContextBudgetTier> &tiers)
{
    QStringList out;
    for (const auto &t : tiers)
        out << t.label + QLatin1Char(' ') + t.sizeLabel;
    return out;
}

} // namespace

TEST(AiComposerSettingsTest, EmptyMapReadsAsTheDefaults)
{
    const auto s = AiComposerSettings::fromMap({});
    EXPECT_EQ(s.agentModeId, QStringLiteral("auto"));
    EXPECT_EQ(s.modelId, QStringLiteral("grok-4.7"));
    EXPECT_FALSE(s.autoModel);
    EXPECT_FALSE(s.maxMode);
    EXPECT_FALSE(s.fastMode);
    EXPECT_TRUE(s.thinkingEnabled);
    EXPECT_EQ(s.effortId, QStringLiteral("medium"));
    // No tier is filled in by default, unlike the effort. QString equality treats null and empty
    // alike, so either passes.
    EXPECT_EQ(s.contextBudgetTierId, QString());
    EXPECT_TRUE(s.recentModelIds.isEmpty());
    EXPECT_FALSE(s.hasCustomRecentModels);
    EXPECT_TRUE(s.modelConfigs.isEmpty());
}

TEST(AiComposerSettingsTest, ReadsForgivinglyAndRoundTrips)
{
    // Wrongly typed values fall back to the default of their field instead of being converted, and
    // one bad entry does not spoil the rest of the map.
    const auto s = AiComposerSettings::fromMap(
        {{"agentModeId", "plan"},
         {"modelId", "claude-opus-4-6"},
         {"autoModel", QStringLiteral("true")},
         {"maxMode", true},
         {"fastMode", 1},
         {"thinkingEnabled", QStringLiteral("false")},
         {"effortId", QVariant::fromValue(nullptr)},
         {"contextBudgetTierId", "high"},
         {"recentModelIds", QVariantList{" kimi-k3 ", "  ", 5, "grok-4.7"}},
         {"hasCustomRecentModels", true},
         {"modelConfigs", QVariantMap{{" auto ", QVariantMap{{"fastMode", true}, {"thinkingEnabled", false}}},
                                      {"  ", QVariantMap{{"fastMode", true}}},
                                      {"kimi-k3", QStringLiteral("not a map")},
                                      {"claude-opus-5", QVariantMap{{"effortId", "max"}}}}}});
    EXPECT_EQ(s.agentModeId, QStringLiteral("plan"));
    // The saved id claude-opus-4-6 is replaced while reading, so a choice can come back under
    // another id.
    EXPECT_EQ(s.modelId, QStringLiteral("claude-opus-5"));
    EXPECT_FALSE(s.autoModel);
    EXPECT_TRUE(s.maxMode);
    EXPECT_FALSE(s.fastMode);
    // The text "false" is not a bool, so the default true stays. The same rule leaves autoModel
    // false for the text "true" and fastMode false for the number 1.
    EXPECT_TRUE(s.thinkingEnabled);
    EXPECT_EQ(s.effortId, QStringLiteral("medium"));
    EXPECT_EQ(s.recentModelIds, (QStringList{"kimi-k3", "grok-4.7"}));
    // Four entries go in; the blank key and the value that is not a map are dropped, and " auto "
    // is stored under its trimmed key.
    ASSERT_EQ(s.modelConfigs.size(), 2);
    EXPECT_EQ(s.modelConfigs.value(QStringLiteral("auto")), (AiModelComposerConfig{true, false, "medium", ""}));
    EXPECT_EQ(s.modelConfigs.value(QStringLiteral("claude-opus-5")).effortId, QStringLiteral("max"));

    // Reading has already repaired the values, so writing and reading once more must change
    // nothing.
    const auto back = AiComposerSettings::fromMap(s.toMap());
    EXPECT_EQ(back, s);
    EXPECT_EQ(qHash(back), qHash(s));
    auto other = s;
    // The same ids in another order: the recent models are a sequence, so order counts in
    // equality.
    other.recentModelIds = {"grok-4.7", "kimi-k3"};
    EXPECT_NE(other, s);
    other = s;
    other.modelConfigs[QStringLiteral("auto")].effortId = QStringLiteral("high");
    EXPECT_NE(other, s);
    EXPECT_EQ(AiComposerSettings::fromMap({{"recentModelIds", "grok-4.7"}}).recentModelIds, QStringList());
}

TEST(AiModelCatalogBudgetTest, EffectiveBudgetIsTheNearestPreset)
{
    struct Row {
        const char *model;
        bool max;
        qint64 requested;
        qint64 budget;
    };
    // 150000 is 118000 above 32000 but only 50000 below 200000, so it becomes 200000. 116000 is
    // exactly 84000 from both, and the lower preset wins. With max set, the requested 32000 is
    // ignored and the top preset is used.
    const Row rows[] = {
        {"claude-sonnet-5", false, 150000, 200000},
        {"claude-sonnet-5", false, 116000, 32000},
        {"claude-sonnet-5", false, 5000000, 1000000},
        {"claude-sonnet-5", false, 0, 32000},
        {"claude-sonnet-5", false, -5, 32000},
        {"claude-sonnet-5", true, 32000, 1000000},
        {"composer-2.5", false, 0, 200000},
        {"composer-2.5", false, 100000, 128000},
        {"no-such-model", false, 0, 32000},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AiModelCatalog::effectiveContextBudget(false, row.max, QString::fromLatin1(row.model), row.requested),
                  row.budget)
            << row.model << " " << row.requested;
    // A request of 0 takes this default and not the nearest preset, which is why composer-2.5
    // answers it with 200000 although 32000 is nearer.
    EXPECT_EQ(AiModelCatalog::defaultContextBudgetFor(false, QStringLiteral("composer-2.5")), 200000);
    EXPECT_EQ(AiModelCatalog::defaultContextBudgetFor(false, sonnet), 32000);
    EXPECT_EQ(AiModelCatalog::maxContextTokensFor(true, sonnet), 500000);
    EXPECT_TRUE(AiModelCatalog::canConfigureContextBudget(false, sonnet));
    EXPECT_EQ(AiModelCatalog::contextBudgetPresetsFor(false, QStringLiteral("grok-4.3")),
              (QList<qint64>{32000, 256000, 500000}));
}

TEST(AiModelCatalogBudgetTest, TiersAndSizeLabels)
{
    const struct {
        const char *model;
        QStringList tiers;
    } rows[] = {
        {"composer-2.5", {"Low 32K", "Medium 128K", "High 200K"}},
        {"claude-sonnet-5", {"Low 32K", "Medium 200K", "High 1M"}},
        {"claude-opus-5", {"Low 32K", "Medium 300K", "High 1M"}},
        {"grok-4.7", {"Low 32K", "Medium 256K", "High 500K"}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(tierLabels(AiModelCatalog::contextBudgetTiersFor(false, QString::fromLatin1(row.model))), row.tiers);
    const auto tiers = AiModelCatalog::contextBudgetTiersFor(false, sonnet);
    EXPECT_EQ((QStringList{tiers[0].id, tiers[1].id, tiers[2].id}), (QStringList{"low", "medium", "high"}));

    // 131072 is shown as 128K, so it is divided by 1024, while 32000 is divided by 1000. Millions
    // keep one decimal unless it is zero: 1040000 rounds to 1.0 and prints "1M", 1960000 rounds to
    // 2.0 and prints "2M".
    const struct {
        qint64 tokens;
        const char *label;
    } labels[] = {{131072, "128K"}, {1500000, "1.5M"}, {1500, "2K"},   {1048576, "1M"}, {2097152, "2M"},
                  {1000000, "1M"},  {1040000, "1M"},   {1960000, "2M"}, {32000, "32K"}, {999, "999"},
                  {0, "0"},         {2048, "2K"},      {1234, "1K"}};
    for (const auto &row : labels)
        EXPECT_EQ(AiContextBudgetTier::contextSizeLabel(row.tokens), QLatin1String(row.label)) << row.tokens;

    EXPECT_EQ(AiModelCatalog::contextBudgetTierIdFor(false, 150000, sonnet), QStringLiteral("medium"));
    // The tie falls to the lower tier here too, so the tier agrees with the effective budget.
    EXPECT_EQ(AiModelCatalog::contextBudgetTierIdFor(false, 116000, sonnet), QStringLiteral("low"));
    EXPECT_EQ(AiModelCatalog::contextBudgetTierIdFor(false, 1000000, sonnet), QStringLiteral("high"));
    // Tier names are trimmed and matched without regard to case; "easy" also stands for low, as
    // "max" does for high.
    EXPECT_EQ(AiModelCatalog::contextBudgetForTierId(false, sonnet, QStringLiteral(" EASY ")), 32000);
    EXPECT_EQ(AiModelCatalog::contextBudgetForTierId(false, sonnet, QStringLiteral("max")), 1000000);
    EXPECT_EQ(AiModelCatalog::contextBudgetForTierId(false, sonnet, QStringLiteral("Medium")), 200000);
    // An unknown name gives no value rather than a default, so callers must handle the empty
    // optional.
    EXPECT_EQ(AiModelCatalog::contextBudgetForTierId(false, sonnet, QStringLiteral("huge")), std::nullopt);
}

TEST(AiModelCatalogBudgetTest, SettingsCapabilities)
{
    using E = AiModelEffort;
    const auto composer = AiModelCatalog::settingsCapabilitiesFor(false, false, QStringLiteral("composer-2.5"));
    EXPECT_EQ(tierLabels(composer.budgetTiers), (QStringList{"Low 32K", "Medium 128K", "High 200K"}));
    EXPECT_TRUE(composer.supportsFast);
    EXPECT_FALSE(composer.supportsThinkingToggle);
    EXPECT_TRUE(composer.effortLevels.isEmpty());
    EXPECT_TRUE(composer.hasAny());
    EXPECT_TRUE(composer.showContext());
    EXPECT_FALSE(composer.showEffort());

    const auto kimi = AiModelCatalog::settingsCapabilitiesFor(false, false, QStringLiteral("kimi-k3"));
    EXPECT_EQ(kimi.budgetTiers.size(), 3);
    EXPECT_FALSE(kimi.supportsFast);
    EXPECT_FALSE(kimi.supportsThinkingToggle);
    EXPECT_FALSE(kimi.thinkingAlwaysOn);
    EXPECT_TRUE(kimi.effortLevels.isEmpty());
    EXPECT_TRUE(kimi.hasAny());

    const auto grok = AiModelCatalog::settingsCapabilitiesFor(true, false, QString());
    EXPECT_TRUE(grok.thinkingAlwaysOn);
    EXPECT_EQ(grok.effortLevels, (QList<E>{E::low, E::medium, E::high, E::extraHigh}));

    // The same model as in the first check, but a true second argument leaves nothing to
    // configure.
    const auto max = AiModelCatalog::settingsCapabilitiesFor(false, true, QStringLiteral("composer-2.5"));
    EXPECT_EQ(max, AiModelSettingsCapabilities{});
    EXPECT_FALSE(max.hasAny());
    EXPECT_EQ(AiModelCatalog::settingsCapabilitiesFor(false, false, QStringLiteral("unknown")),
              AiModelSettingsCapabilities{});

    // A thinking switch alone counts; one that is always on does not.
    EXPECT_TRUE((AiModelSettingsCapabilities{{}, false, true, false, {}}.hasAny()));
    // The effort level listed in this value does not make hasAny true either.
    EXPECT_FALSE((AiModelSettingsCapabilities{{}, false, true, true, {E::low}}.hasAny()));
}

TEST(AiAgentModeTest, IdsLabelsAndNotices)
{
    using M = AiAgentMode;
    EXPECT_EQ(AiAgentModeX::fromEffectiveId(QStringLiteral(" AUTO ")), M::agent);
    EXPECT_EQ(AiAgentModeX::fromEffectiveId(QStringLiteral("  ")), M::agent);
    EXPECT_EQ(AiAgentModeX::fromEffectiveId(QStringLiteral("plan")), M::plan);
    // Ids are case-sensitive. "Plan" is unknown to both readers, which differ in their fallback:
    // agent here, auto_ in fromId.
    EXPECT_EQ(AiAgentModeX::fromEffectiveId(QStringLiteral("Plan")), M::agent);
    EXPECT_EQ(AiAgentModeX::fromId(QStringLiteral("Plan")), M::auto_);
    // The list is written by hand, so a new mode is covered only once it is added here.
    for (M mode : {M::auto_, M::agent, M::plan, M::debug, M::multitask, M::ask})
        EXPECT_EQ(AiAgentModeX::fromId(AiAgentModeX::id(mode)), mode);
    EXPECT_EQ(AiAgentModeX::label(M::multitask), QStringLiteral("Multitask"));

    EXPECT_EQ(AiAgentModeX::autoSwitchNotice(true, M::debug, M::plan), QStringLiteral("Auto → Plan"));
    EXPECT_EQ(AiAgentModeX::autoSwitchNotice(false, M::agent, M::debug), QStringLiteral("Switched to Debug Mode"));
    EXPECT_EQ(AiAgentModeX::autoSwitchNotice(false, M::agent, M::ask), QStringLiteral("Skipped switch to Agent Mode"));
    EXPECT_EQ(AiAgentModeX::modeSuggestionNotice(), QStringLiteral("Agent suggests Plan mode"));
}
