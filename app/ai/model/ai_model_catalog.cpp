/*
 * Holds the built-in model list and the alias table, and answers lookups, selection, search and
 * sorting over them. Lookups by id pass the id through the aliases before comparing it with the
 * list, so a stored old id finds its successor. Selection falls back in steps: modelForSelection
 * may give none, and resolveModel then takes the default model. The list is read through models(),
 * which a test can replace, while the aliases stay fixed.
 */
#include "app/ai/model/ai_model_catalog.h"

#include "app/ai/model/ai_model_pricing.h"

#include <QHash>

#include <algorithm>

namespace orvane {
namespace {

// The prices are positional: input, output, cache write, cache read, then the three fast rates, so
// a swapped pair would still compile. The id also becomes firebaseModelId, which makes both id
// lookups agree on the built-in entries.
AiModelOption catalogEntry(const char *id, const char *label, AiModelFamily family, double input,
                           double output, std::optional<double> cacheWrite, double cacheRead,
                           std::optional<double> fastInput, std::optional<double> fastOutput,
                           std::optional<double> fastCacheRead, qint64 maxContext,
                           QList<qint64> presets)
{
    AiModelOption m;
    m.id = QString::fromLatin1(id);
    m.label = QString::fromLatin1(label);
    m.firebaseModelId = m.id;
    m.family = family;
    m.apiType = VertexAiApiType::cursorAgent;
    m.inputUsdPerMillion = input;
    m.outputUsdPerMillion = output;
    m.cacheWriteUsdPerMillion = cacheWrite;
    m.cacheReadUsdPerMillion = cacheRead;
    m.fastInputUsdPerMillion = fastInput;
    m.fastOutputUsdPerMillion = fastOutput;
    m.fastCacheReadUsdPerMillion = fastCacheRead;
    m.isChatModel = true;
    m.maxContextTokens = maxContext;
    m.contextBudgetPresets = std::move(presets);
    m.reasoningApiStyle = AiReasoningApiStyle::none;
    m.supportsThinkingToggle = false;
    return m;
}

// Each preset list ascends and ends with the model's whole window. The budget code relies on that
// order when it takes the first, middle and last preset as the low, medium and high tier.
QList<AiModelOption> buildCatalog()
{
    using F = AiModelFamily;
    constexpr auto none = std::nullopt;
    return {
        catalogEntry("composer-2.5", "Composer 2.5", F::cursor, 0.5, 2.5, none, 0.2, 3.0, 15.0, 0.5,
                     200000, {32000, 128000, 200000}),
        catalogEntry("gemini-3.8-flash", "Gemini 3.8 Flash", F::geminiText, 0.75, 3.5, none, 0.075, none,
                     none, none, 1000000, {32000, 200000, 1000000}),
        catalogEntry("gemini-3.1-pro", "Gemini 3.1 Pro", F::geminiText, 2.0, 12.0, none, 0.2, none, none,
                     none, 1000000, {32000, 200000, 1000000}),
        catalogEntry("claude-haiku-4-5", "Haiku 4.5", F::claude, 1.0, 5.0, 1.25, 0.1, none, none, none,
                     200000, {32000, 128000, 200000}),
        catalogEntry("claude-sonnet-5", "Sonnet 5", F::claude, 2.0, 10.0, 2.5, 0.2, none, none, none,
                     1000000, {32000, 200000, 1000000}),
        catalogEntry("claude-opus-5", "Opus 5", F::claude, 5.0, 25.0, 6.25, 0.5, none, none, none, 1000000,
                     {32000, 300000, 1000000}),
        catalogEntry("claude-fable-5-1", "Fable 5.1", F::claude, 10.0, 50.0, 12.5, 0.25, none, none, none,
                     1000000, {32000, 300000, 1000000}),
        catalogEntry("kimi-k3", "Kimi K3", F::kimi, 3.0, 15.0, none, 0.3, none, none, none, 1000000,
                     {32000, 200000, 1000000}),
        catalogEntry("grok-4.7", "Grok 4.7", F::grok, 2.0, 6.0, none, 0.5, 4.0, 12.0, 1.0, 500000,
                     {32000, 256000, 500000}),
    };
}

// Flattens the groups into a hash from old id to target. migrateModelId does a single lookup, so a
// target must not also be a key, or an id would stop halfway along the chain. The two image
// targets have no entry in the built-in list, so findById gives none for their keys.
QHash<QString, QString> buildAliases()
{
    const struct {
        const char *target;
        std::initializer_list<const char *> keys;
    } groups[] = {
        {"grok-4.7",
         {"grok-4.3", "grok-4.5", "grok-4.6", "grok-4.20-reasoning", "grok-4.20-non-reasoning",
          "grok-4.1-fast-reasoning", "grok-4.1-fast-non-reasoning"}},
        {"composer-2.5",
         {"composer-2", "composer-2-fast", "gpt-5.6-luna", "gpt-5.6-terra", "gpt-5.6-sol",
          "nemotron-3-ultra-550b-a55b", "gpt-oss-20b-maas", "gpt-oss-120b-maas", "llama-4-scout-maas",
          "llama-4-maverick-maas", "llama-3.3-70b-maas", "mistral-small-2503", "mistral-medium-3",
          "codestral-2", "glm-4.7-maas", "glm-5-maas", "minimax-m2-maas",
          "gemini-live-2.5-flash-native-audio", "gemini-live-2.5-flash-preview-native-audio-09-2025"}},
        {"gemini-3.8-flash",
         {"gemini-3.1-flash-lite", "gemini-2.5-flash-lite", "gemini-2.5-flash", "gemini-3-flash-preview",
          "gemini-3.5-flash", "gemini-3.6-flash", "gemini-3.7-flash", "gemini-flash-latest"}},
        {"gemini-3.1-pro", {"gemini-2.5-pro", "gemini-3.1-pro-preview"}},
        {"claude-sonnet-5", {"claude-sonnet-4-5", "claude-sonnet-4-6"}},
        {"claude-opus-5", {"claude-opus-4-5", "claude-opus-4-6", "claude-opus-4-7", "claude-opus-4-8"}},
        {"claude-fable-5-1", {"claude-fable-5"}},
        {"kimi-k3",
         {"deepseek-r1-0528-maas", "deepseek-v3.1-maas", "deepseek-v3.2-maas", "qwen3-235b-maas",
          "qwen3-next-80b-maas", "qwen3-next-80b-thinking-maas", "qwen3-coder-maas",
          "kimi-k2-thinking-maas", "kimi-k2.7-code"}},
        {"gemini-2.5-flash-image",
         {"gemini-3.1-flash-lite-image", "gemini-3.1-flash-image", "gemini-3.1-flash-image-preview",
          "gemini-3-pro-image", "gemini-3-pro-image-preview"}},
        {"imagen-4.0-generate-001",
         {"imagen-3.0-fast-generate-001", "imagen-3.0-generate-002", "imagen-3.0-capability-001",
          "imagen-4.0-fast-generate-001", "imagen-4.0-ultra-generate-001"}},
    };
    QHash<QString, QString> aliases;
    for (const auto &group : groups) {
        for (const char *key : group.keys)
            aliases.insert(QString::fromLatin1(key), QString::fromLatin1(group.target));
    }
    return aliases;
}

const QHash<QString, QString> &modelAliases()
{
    static const QHash<QString, QString> aliases = buildAliases();
    return aliases;
}

// A fixed ratio for sorting keeps the picker order independent of the ratio that callers pass for
// cost figures.
constexpr double pickerOutputRatioPercent = 100;

std::optional<QList<AiModelOption>> &catalogForTest()
{
    static std::optional<QList<AiModelOption>> models;
    return models;
}

} // namespace

// The reference may point into the test replacement, so it must not be held across a call to
// setModelsForTest.
const QList<AiModelOption> &AiModelCatalog::models()
{
    static const QList<AiModelOption> catalog = buildCatalog();
    const std::optional<QList<AiModelOption>> &replaced = catalogForTest();
    return replaced ? *replaced : catalog;
}

void AiModelCatalog::setModelsForTest(std::optional<QList<AiModelOption>> models)
{
    catalogForTest() = std::move(models);
}

QList<AiModelOption> AiModelCatalog::chatModels()
{
    QList<AiModelOption> out;
    for (const auto &m : models()) {
        if (m.isChatModel)
            out << m;
    }
    return out;
}

QString AiModelCatalog::migrateModelId(const QString &id)
{
    return modelAliases().value(id, id);
}

std::optional<AiModelOption> AiModelCatalog::findById(const QString &id)
{
    if (id.isEmpty())
        return std::nullopt;
    const QString migrated = migrateModelId(id);
    for (const auto &m : models()) {
        if (m.id == migrated)
            return m;
    }
    return std::nullopt;
}

std::optional<AiModelOption> AiModelCatalog::findByFirebaseModelId(const QString &id)
{
    if (id.isEmpty())
        return std::nullopt;
    const QString migrated = migrateModelId(id);
    for (const auto &m : models()) {
        if (m.firebaseModelId == migrated)
            return m;
    }
    return std::nullopt;
}

// Gives an id even when no entry matches: "gemini-2.5-pro" becomes "gemini-3.1-pro", and an
// unknown id comes back unchanged. The result alone does not prove that the model is listed;
// findById does.
QString AiModelCatalog::normalizeSelectedModelId(const QString &id)
{
    const QString migrated = migrateModelId(id);
    for (const auto &m : models()) {
        if (m.id == migrated)
            return m.id;
    }
    return migrated;
}

AiModelOption AiModelCatalog::defaultModel()
{
    // The order is the preference. The built-in list has the first id, so the later ones matter
    // only for a replaced list.
    for (const char *candidate : {"grok-4.7", "claude-sonnet-5", "composer-2.5"}) {
        if (auto m = findById(QString::fromLatin1(candidate)))
            return *m;
    }
    // Reached when none of the three ids is listed. constFirst needs a non-empty list, so a
    // replacement catalogue must contain one of those ids or at least one chat model.
    return chatModels().constFirst();
}

// Auto wins over modelId, which is then not looked at. The id is migrated here and again inside
// findById; the second pass changes nothing because no alias target is itself a key.
std::optional<AiModelOption> AiModelCatalog::modelForSelection(bool autoModel, const QString &modelId)
{
    if (autoModel)
        return defaultModel();
    return findById(normalizeSelectedModelId(modelId));
}

AiModelOption AiModelCatalog::resolveModel(bool autoModel, const QString &modelId)
{
    // The argument of value_or is evaluated even when the selection has a model, so defaultModel()
    // must be able to succeed on each call.
    return modelForSelection(autoModel, modelId).value_or(defaultModel());
}

QString AiModelCatalog::resolveFirebaseModelId(bool autoModel, const QString &modelId)
{
    return resolveModel(autoModel, modelId).firebaseModelId;
}

// With Auto or MAX on, the id is not checked. Otherwise it is enough that the id, after migration,
// is in the list.
bool AiModelCatalog::isChatCapableSelection(bool autoModel, bool maxMode, const QString &modelId)
{
    return autoModel || maxMode || findById(modelId).has_value();
}

QString AiModelCatalog::displayLabel(bool autoModel, bool maxMode, const QString &modelId)
{
    // An unknown or empty id shows the label of the default model, the same one resolveModel falls
    // back to. With MAX on, "claude-opus-4-5" reads "Opus 5 · MAX".
    QString label = autoModel ? QStringLiteral("Auto") : findById(modelId).value_or(defaultModel()).label;
    if (maxMode)
        label += QStringLiteral(" · MAX");
    return label;
}

// Family rank decides first, then the cost without fast rates, then the label. Costs are compared
// exactly: a tolerance could make a equal b and b equal c but not a equal c, which breaks the
// strict ordering the sorts require.
bool AiModelCatalog::pickerLessThan(const AiModelOption &a, const AiModelOption &b)
{
    const int rankA = AiModelFamilyX::pickerRank(a.family);
    const int rankB = AiModelFamilyX::pickerRank(b.family);
    if (rankA != rankB)
        return rankA < rankB;
    const double costA = costMultiplierFor(a, pickerOutputRatioPercent);
    const double costB = costMultiplierFor(b, pickerOutputRatioPercent);
    if (costA != costB)
        return costA < costB;
    return a.label < b.label;
}

// Unlike pickerSeeMoreModels, this keeps entries that are not chat models. Aliases are not applied
// to the query.
QList<AiModelOption> AiModelCatalog::search(const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return models();
    QList<AiModelOption> out;
    for (const auto &m : models()) {
        // One hit is enough: "claude" finds Haiku 4.5 through its id although the label lacks the
        // word.
        if (m.label.toLower().contains(q) || m.firebaseModelId.toLower().contains(q) ||
            AiModelFamilyX::displayLabel(m.family).toLower().contains(q))
            out << m;
    }
    std::stable_sort(out.begin(), out.end(), pickerLessThan);
    return out;
}

QList<AiModelOption> AiModelCatalog::pickerSeeMoreModels()
{
    QList<AiModelOption> out = chatModels();
    std::stable_sort(out.begin(), out.end(), pickerLessThan);
    return out;
}

QList<AiModelFamily> AiModelCatalog::familiesIn(const QList<AiModelOption> &entries)
{
    QList<AiModelFamily> out;
    for (const auto &m : entries) {
        if (!out.contains(m.family))
            out << m.family;
    }
    // The entries need not be sorted by family beforehand. Families of equal rank stay in the
    // order of their first appearance.
    std::stable_sort(out.begin(), out.end(), [](AiModelFamily a, AiModelFamily b) {
        return AiModelFamilyX::pickerRank(a) < AiModelFamilyX::pickerRank(b);
    });
    return out;
}

double AiModelCatalog::costMultiplierFor(const AiModelOption &model, double assumedOutputRatioPercent,
                                         bool fast)
{
    return AiModelPricing::costMultiplierFor(model, assumedOutputRatioPercent, fast);
}

} // namespace orvane
