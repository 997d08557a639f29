/*
 * Fixes the contents of the model catalogue and the rules for choosing from it. An id from a
 * stored selection is first migrated, then looked up by exact match, and resolveModel() falls back
 * to the default model if that fails. The tables spell out prices, windows, families and
 * migrations in full, so a change to the catalogue has to be repeated here. The expected cost
 * multipliers and the picker order follow from those same prices and ranks.
 */
#include "app/ai/model/ai_model_catalog.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QStringList labelsOf(const QList<AiModelOption> &models)
{
    QStringList out;
    for (const auto &m : models)
        out << m.label;
    return out;
}

// The order is part of the expectation: models(), chatModels() and the picker must all return the
// labels in this sequence.
const QStringList catalogLabels{"Composer 2.5", "Gemini 3.8 Flash", "Gemini 3.1 Pro",
                                "Haiku 4.5",    "Sonnet 5",         "Opus 5",
                                "Fable 5.1",    "Kimi K3",          "Grok 4.7"};

} // namespace

TEST(AiModelCatalogTest, HoldsTheNineModelsWithTheirPricesAndWindows)
{
    // An empty optional means the model has no such price, which is not the same as a price of 0.
    // Fast prices are given for Composer and Grok alone.
    struct Row {
        const char *id;
        double input, output;
        std::optional<double> cacheWrite;
        double cacheRead;
        std::optional<double> fastInput, fastOutput, fastCacheRead;
        qint64 window;
        QList<qint64> presets;
    };
    const auto none = std::nullopt;
    const Row rows[] = {
        {"composer-2.5", 0.5, 2.5, none, 0.2, 3.0, 15.0, 0.5, 200000, {32000, 128000, 200000}},
        {"gemini-3.8-flash", 0.75, 3.5, none, 0.075, none, none, none, 1000000, {32000, 200000, 1000000}},
        {"gemini-3.1-pro", 2.0, 12.0, none, 0.2, none, none, none, 1000000, {32000, 200000, 1000000}},
        {"claude-haiku-4-5", 1.0, 5.0, 1.25, 0.1, none, none, none, 200000, {32000, 128000, 200000}},
        {"claude-sonnet-5", 2.0, 10.0, 2.5, 0.2, none, none, none, 1000000, {32000, 200000, 1000000}},
        {"claude-opus-5", 5.0, 25.0, 6.25, 0.5, none, none, none, 1000000, {32000, 300000, 1000000}},
        {"claude-fable-5-1", 10.0, 50.0, 12.5, 0.25, none, none, none, 1000000, {32000, 300000, 1000000}},
        {"kimi-k3", 3.0, 15.0, none, 0.3, none, none, none, 1000000, {32000, 200000, 1000000}},
        {"grok-4.7", 2.0, 6.0, none, 0.5, 4.0, 12.0, 1.0, 500000, {32000, 256000, 500000}},
    };
    const auto models = AiModelCatalog::models();
    ASSERT_EQ(models.size(), 9);
    EXPECT_EQ(labelsOf(models), catalogLabels);
    EXPECT_EQ(labelsOf(AiModelCatalog::chatModels()), catalogLabels);
    for (int i = 0; i < 9; ++i) {
        const Row &row = rows[i];
        const AiModelOption &m = models[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(m.id, QLatin1String(row.id));
        EXPECT_EQ(m.firebaseModelId, m.id);
        EXPECT_EQ(m.apiType, VertexAiApiType::cursorAgent);
        // Prices are compared exactly and without a tolerance, so the catalogue has to hold the
        // same literal values.
        EXPECT_EQ(m.inputUsdPerMillion, row.input);
        EXPECT_EQ(m.outputUsdPerMillion, row.output);
        EXPECT_EQ(m.cacheWriteUsdPerMillion, row.cacheWrite);
        EXPECT_EQ(m.cacheReadUsdPerMillion, row.cacheRead);
        EXPECT_EQ(m.fastInputUsdPerMillion, row.fastInput);
        EXPECT_EQ(m.fastOutputUsdPerMillion, row.fastOutput);
        EXPECT_EQ(m.fastCacheReadUsdPerMillion, row.fastCacheRead);
        EXPECT_EQ(m.maxContextTokens, row.window);
        EXPECT_EQ(m.contextBudgetPresets, row.presets);
        EXPECT_EQ(m.reasoningApiStyle, AiReasoningApiStyle::none);
        // The flag on the option stays false even for models where supportsThinkingToggleFor()
        // reports a toggle, so it must not be read as the answer to that question.
        EXPECT_FALSE(m.supportsThinkingToggle);
        EXPECT_TRUE(m.isChatModel);
    }
}

TEST(AiModelCatalogTest, FamiliesHaveTheirLabelsAndPickerRanks)
{
    struct Row {
        AiModelFamily family;
        const char *label;
        int rank;
    };
    using F = AiModelFamily;
    // Ranks sort the picker from low to high, and -1 puts the cursor family in front. They need
    // not be unique: DeepSeek and Kimi share 2.
    const Row rows[] = {{F::cursor, "Orvane", -1},       {F::geminiText, "Gemini Text", 0},
                        {F::geminiImage, "Gemini Image", 10}, {F::geminiLive, "Gemini Live", 11},
                        {F::imagen, "Imagen", 12},       {F::claude, "Claude", 1},
                        {F::deepSeek, "DeepSeek", 2},    {F::llama, "Llama", 3},
                        {F::qwen, "Qwen", 4},            {F::kimi, "Kimi", 2},
                        {F::gptOss, "GPT-OSS", 5},       {F::gpt, "GPT", 6},
                        {F::grok, "Grok", 7},            {F::mistral, "Mistral", 8},
                        {F::openModels, "Open Models", 9}};
    for (const Row &row : rows) {
        EXPECT_EQ(AiModelFamilyX::displayLabel(row.family), QLatin1String(row.label));
        EXPECT_EQ(AiModelFamilyX::pickerRank(row.family), row.rank);
    }
    // Nine models collapse into five families, each listed once. Catalogue order and rank order
    // agree here (-1, 0, 1, 2, 7).
    EXPECT_EQ(AiModelCatalog::familiesIn(AiModelCatalog::models()),
              (QList<AiModelFamily>{F::cursor, F::geminiText, F::claude, F::kimi, F::grok}));
    EXPECT_TRUE(AiModelCatalog::familiesIn({}).isEmpty());
}

TEST(AiModelCatalogTest, MigratesRetiredIdsOneStepAndExactly)
{
    struct Row {
        const char *id;
        const char *migrated;
    };
    // An id that is not in the migration table comes back unchanged, be it current, unknown or
    // empty. The result need not be in the catalogue either, as with the two image models.
    const Row rows[] = {
        {"claude-opus-4-7", "claude-opus-5"},
        {"grok-4.3", "grok-4.7"},
        {"grok-4.1-fast-non-reasoning", "grok-4.7"},
        {"gemini-live-2.5-flash-preview-native-audio-09-2025", "composer-2.5"},
        {"gemini-flash-latest", "gemini-3.8-flash"},
        {"gemini-3.1-pro-preview", "gemini-3.1-pro"},
        {"claude-sonnet-4-6", "claude-sonnet-5"},
        {"claude-fable-5", "claude-fable-5-1"},
        {"kimi-k2.7-code", "kimi-k3"},
        {"gemini-3-pro-image", "gemini-2.5-flash-image"},
        {"imagen-4.0-ultra-generate-001", "imagen-4.0-generate-001"},
        // Keys match exactly: a capital letter or a blank is another id.
        {"Grok-4.3", "Grok-4.3"},
        {" grok-4.3", " grok-4.3"},
        {"claude-opus-5", "claude-opus-5"},
        {"", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AiModelCatalog::migrateModelId(QString::fromLatin1(row.id)), QLatin1String(row.migrated))
            << row.id;

    // Both lookups migrate the id first, so a retired id finds its successor.
    EXPECT_EQ(AiModelCatalog::findById(QStringLiteral("claude-opus-4-7"))->label, QStringLiteral("Opus 5"));
    EXPECT_EQ(AiModelCatalog::findByFirebaseModelId(QStringLiteral("claude-opus-4-7"))->label,
              QStringLiteral("Opus 5"));
    EXPECT_EQ(AiModelCatalog::normalizeSelectedModelId(QStringLiteral("grok-4.3")), QStringLiteral("grok-4.7"));
    // Neither lookup trims or ignores case, so a near miss gives no model instead of a guess.
    for (const char *odd : {"Claude-opus-4-7", " claude-opus-4-7", "claude-opus-4-7 ", ""}) {
        EXPECT_EQ(AiModelCatalog::findById(QString::fromLatin1(odd)), std::nullopt) << odd;
        EXPECT_EQ(AiModelCatalog::findByFirebaseModelId(QString::fromLatin1(odd)), std::nullopt) << odd;
    }
    // Normalising does not validate: an id it cannot migrate is passed on as it is.
    EXPECT_EQ(AiModelCatalog::normalizeSelectedModelId(QStringLiteral("Grok-4.3")), QStringLiteral("Grok-4.3"));
}

TEST(AiModelCatalogTest, ResolvesSelectionsAndLabelsThem)
{
    // This id migrates to gemini-2.5-flash-image, which is not among the nine models. Lookups
    // therefore return nothing, and resolveModel() falls back to Grok 4.7.
    const QString image = QStringLiteral("gemini-3-pro-image");
    EXPECT_EQ(AiModelCatalog::defaultModel().label, QStringLiteral("Grok 4.7"));
    EXPECT_EQ(AiModelCatalog::normalizeSelectedModelId(image), QStringLiteral("gemini-2.5-flash-image"));
    EXPECT_EQ(AiModelCatalog::findById(image), std::nullopt);
    EXPECT_EQ(AiModelCatalog::modelForSelection(false, image), std::nullopt);
    EXPECT_EQ(AiModelCatalog::resolveModel(false, image).id, QStringLiteral("grok-4.7"));
    // With auto on, the selected id is ignored, even a valid one.
    EXPECT_EQ(AiModelCatalog::resolveModel(true, QStringLiteral("claude-opus-5")).id, QStringLiteral("grok-4.7"));
    EXPECT_EQ(AiModelCatalog::resolveModel(false, QStringLiteral("claude-opus-4-6")).id,
              QStringLiteral("claude-opus-5"));
    EXPECT_EQ(AiModelCatalog::resolveFirebaseModelId(false, QStringLiteral("claude-sonnet-4-5")),
              QStringLiteral("claude-sonnet-5"));

    // The id decides only when both flags are off; either flag alone makes the selection chat
    // capable.
    EXPECT_FALSE(AiModelCatalog::isChatCapableSelection(false, false, image));
    EXPECT_TRUE(AiModelCatalog::isChatCapableSelection(true, false, image));
    EXPECT_TRUE(AiModelCatalog::isChatCapableSelection(false, true, image));
    EXPECT_TRUE(AiModelCatalog::isChatCapableSelection(false, false, QStringLiteral("kimi-k3")));

    // An unknown id is labelled with the default model that would be used for it, and MAX is added
    // as a suffix. With auto on, the word Auto takes the place of the model name.
    EXPECT_EQ(AiModelCatalog::displayLabel(false, true, QStringLiteral("no-such-model")),
              QStringLiteral("Grok 4.7 · MAX"));
    EXPECT_EQ(AiModelCatalog::displayLabel(true, true, QStringLiteral("kimi-k3")), QStringLiteral("Auto · MAX"));
    EXPECT_EQ(AiModelCatalog::displayLabel(true, false, QStringLiteral("kimi-k3")), QStringLiteral("Auto"));
    EXPECT_EQ(AiModelCatalog::displayLabel(false, false, QStringLiteral("kimi-k3")), QStringLiteral("Kimi K3"));
}

TEST(AiModelCatalogTest, CostMultipliersAtAnEvenRatio)
{
    // At a ratio of 100 input and output price weigh the same, and the expected values are their
    // sum divided by 10.5. Composer gives (0.5 + 2.5) / 10.5 = 0.286 and Opus 5 gives (5 + 25) /
    // 10.5 = 2.857. A changed price therefore needs a new value here.
    const double expected[] = {0.286, 0.405, 1.333, 0.571, 1.143, 2.857, 5.714, 1.714, 0.762};
    const auto models = AiModelCatalog::models();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(AiModelCatalog::costMultiplierFor(models[i], 100), expected[i], 0.0005) << i;
    // Fast prices replace the normal ones while the divisor stays: (3 + 15) / 10.5 = 1.714 for
    // Composer and (4 + 12) / 10.5 = 1.524 for Grok.
    EXPECT_NEAR(AiModelCatalog::costMultiplierFor(models[0], 100, true), 1.714, 0.0005);
    EXPECT_NEAR(AiModelCatalog::costMultiplierFor(models[8], 100, true), 1.524, 0.0005);
    // Fast without fast prices keeps the normal price.
    EXPECT_EQ(AiModelCatalog::costMultiplierFor(models[4], 100, true),
              AiModelCatalog::costMultiplierFor(models[4], 100));
    // A reference cost that is not positive gives 1.
    EXPECT_EQ(AiModelCatalog::costMultiplierFor(models[4], -100), 1.0);
}

TEST(AiModelCatalogTest, PickerOrderAndSearch)
{
    // Sorted by rank and then by cost, the models come out in catalogue order; within Gemini, for
    // example, Flash is cheaper than Pro.
    EXPECT_EQ(labelsOf(AiModelCatalog::pickerSeeMoreModels()), catalogLabels);
    struct Row {
        const char *query;
        QStringList labels;
    };
    // The query is trimmed and case is ignored, and a blank one returns the full list. More than
    // the label is searched: "orvane" matches through the family label of Composer, and "sonnet-5"
    // through the id, as the label has a space there.
    const Row rows[] = {
        {"   ", catalogLabels},
        {"", catalogLabels},
        {"claude", {"Haiku 4.5", "Sonnet 5", "Opus 5", "Fable 5.1"}},
        {"GEMINI 3", {"Gemini 3.8 Flash", "Gemini 3.1 Pro"}},
        {" gemini 3 ", {"Gemini 3.8 Flash", "Gemini 3.1 Pro"}},
        {"orvane", {"Composer 2.5"}},
        {"k3", {"Kimi K3"}},
        {"sonnet-5", {"Sonnet 5"}},
        {"nothing-like-this", {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(labelsOf(AiModelCatalog::search(QString::fromUtf8(row.query))), row.labels) << row.query;

    // Equal rank and cost fall back to the label, by character code.
    AiModelOption a = AiModelCatalog::models()[4];
    // The copy differs in its label alone, so rank and cost tie. "S" (83) comes before "s" (115),
    // and checking both directions shows that the order is strict, as sorting requires.
    AiModelOption b = a;
    b.label = QStringLiteral("sonnet 5");
    EXPECT_TRUE(AiModelCatalog::pickerLessThan(a, b));
    EXPECT_FALSE(AiModelCatalog::pickerLessThan(b, a));
}
