/*
 * Fixes the numbers and stored forms behind billing: token rates for each listed model, the
 * settings that scale them, the cost badges, the debits of one turn, and the billing intent that
 * is saved and read back. Rates start from margin, security and output ratio and are rounded up;
 * badges show a model's cost as a multiplier. An intent goes through its ordered JSON form and a
 * QVariantMap and must come back equal, and damaged maps must still give usable defaults. The
 * expected values are literals, so a change to the catalogue or to the rounding shows up here.
 */
#include "app/ai/model/ai_billing_settings.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/model/ai_model_pricing.h"
#include "app/ai/model/ai_turn_billing.h"
#include "app/ai/model/ai_turn_billing_intent.h"
#include "app/ai/model/ai_vertex_usage.h"
#include "app/platform/remote_config_model.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

namespace {

// The result is dereferenced unchecked, so the id has to be one the catalogue knows.
AiModelOption model(const char *id)
{
    return *AiModelCatalog::findById(QString::fromLatin1(id));
}

// Passes the JSON through text, so the intent is read from the types Qt's parser produces. A
// QVariantMap sorts its keys, which is why key order is checked on the JSON and not on this map.
QVariantMap asVariantMap(const nlohmann::ordered_json &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json.dump())).toVariant().toMap();
}

// Relies on ordered_json keeping insertion order; the plain json type would sort the keys and hide
// a change of order.
QStringList keysOf(const nlohmann::ordered_json &json)
{
    QStringList keys;
    for (const auto &item : json.items())
        keys << QString::fromStdString(item.key());
    return keys;
}

} // namespace

TEST(AiModelPricingTest, DefaultRatesOfEveryModel)
{
    // The fast prices leave out cache writes, which must stay the same in both modes. A row with
    // nullopt expects its normal rates again when fast is asked for.
    struct Row {
        const char *id;
        int blended, input, output, cacheWrite, cacheRead;
        std::optional<std::array<int, 4>> fast; // blended, input, output, cache read
    };
    const Row rows[] = {
        {"composer-2.5", 23, 8, 38, 0, 4, std::array{138, 46, 228, 8}},
        {"gemini-3.8-flash", 33, 12, 53, 0, 2, std::nullopt},
        {"gemini-3.1-pro", 107, 31, 182, 0, 4, std::nullopt},
        {"claude-haiku-4-5", 46, 16, 76, 19, 2, std::nullopt},
        {"claude-sonnet-5", 92, 31, 152, 38, 4, std::nullopt},
        {"claude-opus-5", 229, 76, 379, 95, 8, std::nullopt},
        {"claude-fable-5-1", 458, 152, 758, 190, 4, std::nullopt},
        {"kimi-k3", 138, 46, 228, 0, 5, std::nullopt},
        {"grok-4.7", 61, 31, 91, 0, 8, std::array{122, 61, 182, 16}},
    };
    const auto settings = AiBillingSettings::defaults();
    // The fields are the base rate, then the output ratio, margin and security it was computed
    // from.
    EXPECT_EQ(settings, (AiBillingSettings{80, 100, 30, 6}));
    for (const Row &row : rows) {
        const auto m = model(row.id);
        SCOPED_TRACE(row.id);
        EXPECT_EQ(AiModelCatalog::effectiveTokenPerCentForModel(settings, m, false), row.blended);
        EXPECT_EQ(AiModelCatalog::effectiveInputTokenPerCentForModel(settings, m, false), row.input);
        EXPECT_EQ(AiModelCatalog::effectiveOutputTokenPerCentForModel(settings, m, false), row.output);
        // The cache functions take the fast flag before the model, the others after it.
        EXPECT_EQ(AiModelCatalog::effectiveCacheWriteTokenPerCentForModel(settings, false, m), row.cacheWrite);
        EXPECT_EQ(AiModelCatalog::effectiveCacheReadTokenPerCentForModel(settings, false, m), row.cacheRead);
        // Fast does not change cache writes, nor anything of a model without fast prices.
        EXPECT_EQ(AiModelCatalog::effectiveCacheWriteTokenPerCentForModel(settings, true, m), row.cacheWrite);
        const std::array<int, 4> fast = row.fast.value_or(std::array{row.blended, row.input, row.output, row.cacheRead});
        EXPECT_EQ(AiModelCatalog::effectiveTokenPerCentForModel(settings, m, true), fast[0]);
        EXPECT_EQ(AiModelCatalog::effectiveInputTokenPerCentForModel(settings, m, true), fast[1]);
        EXPECT_EQ(AiModelCatalog::effectiveOutputTokenPerCentForModel(settings, m, true), fast[2]);
        EXPECT_EQ(AiModelCatalog::effectiveCacheReadTokenPerCentForModel(settings, true, m), fast[3]);
    }
}

TEST(AiModelPricingTest, SettingsFromRemoteConfiguration)
{
    struct Row {
        int margin, security, ratio;
        AiBillingSettings expected;
    };
    // A ratio or margin of 0, a security of -1 and a margin of 100 are replaced by the defaults
    // 100, 30 and 6. A security of 0 is valid and is kept. Without security the rate at a margin
    // of 30 is 75, and 6 percent more makes 79.5, rounded up to 80. At a margin of 50 it is 75 x
    // 0.7 / 0.5 = 105. The last row keeps 250 in the settings although only 100 enters the rate.
    const Row rows[] = {
        {30, 6, 100, {80, 100, 30, 6}},
        {0, -1, 0, {80, 100, 30, 6}},
        {100, 6, 100, {80, 100, 30, 6}},
        {50, 0, 100, {105, 100, 50, 0}},
        // A security of 250 counts as 100: the rate doubles.
        {30, 250, 100, {150, 100, 30, 250}},
    };
    for (const Row &row : rows) {
        RemoteConfigModel config;
        config.billingMarginPercent = row.margin;
        config.billingSecurityPercent = row.security;
        config.billingAssumedOutputRatioPercent = row.ratio;
        EXPECT_EQ(AiBillingSettings::fromRemoteConfig(config), row.expected)
            << row.margin << "/" << row.security << "/" << row.ratio;
    }
    // An untouched configuration has to price exactly like the built-in defaults.
    EXPECT_EQ(AiBillingSettings::fromRemoteConfig(RemoteConfigModel{}), AiBillingSettings::defaults());
}

TEST(AiModelPricingTest, RatesRoundUpAndClamp)
{
    // Rounding up keeps a very cheap rate at 1, so it does not become free; the next line shows
    // the upper bound of 1000.
    EXPECT_EQ(AiModelPricing::deriveTokenPerCentForVertexRate(30, 6, 0.01), 1);
    EXPECT_EQ(AiModelPricing::deriveTokenPerCentForVertexRate(30, 6, 200), 1000);
    // From here on, zero means no usable rate: a zero price, a margin of 100 or below 0, or a
    // price that is infinite or not a number.
    EXPECT_EQ(AiModelPricing::deriveTokenPerCentForVertexRate(30, 6, 0), 0);
    EXPECT_EQ(AiModelPricing::deriveTokenPerCentForVertexRate(100, 6, 2), 0);
    EXPECT_EQ(AiModelPricing::deriveTokenPerCentForVertexRate(-1, 6, 2), 0);
    EXPECT_EQ(AiModelPricing::deriveTokenPerCentForVertexRate(30, 6, std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(AiModelPricing::deriveTokenPerCentForVertexRate(30, 6, std::numeric_limits<double>::quiet_NaN()), 0);
    // The percentage comes first and is held between 0 and 100: 250 doubles 75 to 150, and -5
    // leaves it at 75.
    EXPECT_EQ(AiModelPricing::applySecurityPercent(250, 75), 150);
    EXPECT_EQ(AiModelPricing::applySecurityPercent(-5, 75), 75);
    EXPECT_EQ(AiModelPricing::applySecurityPercent(6, 0), 0);
    // Six percent on top of the largest double overflows to infinity, which is turned into 0.
    EXPECT_EQ(AiModelPricing::applySecurityPercent(6, std::numeric_limits<double>::max()), 0);
    // Here the output ratio comes first, then margin and security. The result is the base rate of
    // the default settings.
    EXPECT_EQ(AiModelPricing::resolveBaseTokenPerCent(100, 30, 6), 80);
    EXPECT_EQ(AiModelPricing::resolveBaseTokenPerCent(-100, 30, 6), 0);
    EXPECT_EQ(AiModelPricing::resolveBaseTokenPerCent(100, 100, 6), 0);
    EXPECT_EQ(AiModelPricing::revenuePerBillingToken, 0.00001);
}

TEST(AiModelPricingTest, CostTexts)
{
    // A value that rounds to a whole number loses its decimals (1.004 gives "x1"), others show
    // exactly two (0.4 gives "x0.40"). The half in 0.125 goes up; rounding to even would give
    // "x0.12". Negative values and NaN read as zero.
    const struct {
        double multiplier;
        const char *text;
    } rows[] = {{0, "x0"},        {-2, "x0"},        {0.004, "x0"},      {1.004, "x1"},
                {0.125, "x0.13"}, {0.2857, "x0.29"}, {0.4, "x0.40"},     {3, "x3"},
                {2.857, "x2.86"}, {std::numeric_limits<double>::quiet_NaN(), "x0"}};
    for (const auto &row : rows)
        EXPECT_EQ(AiModelCatalog::formatCostMultiplier(row.multiplier), QLatin1String(row.text)) << row.multiplier;

    // The two ends match the models with the lowest and highest normal blended rates in the table
    // above, 23 and 458.
    EXPECT_EQ(AiModelCatalog::formatCostMultiplierRange(100), QStringLiteral("x0.29 → x5.71"));
    const auto settings = AiBillingSettings::defaults();
    const QString grok = QStringLiteral("grok-4.7");
    // The arguments are auto, settings, fast, MAX and the model id. Fast prices double the
    // multiplier of this model: 0.76 becomes 1.52.
    EXPECT_EQ(AiModelCatalog::formatCostBadgeForSelection(false, settings, true, false, grok), QStringLiteral("x1.52"));
    EXPECT_EQ(AiModelCatalog::formatCostBadgeForSelection(false, settings, false, false, grok), QStringLiteral("x0.76"));
    // MAX shows the resolved model's normal multiplier even with fast prices.
    EXPECT_EQ(AiModelCatalog::formatCostBadgeForSelection(false, settings, true, true, grok), QStringLiteral("x0.76"));
    // Auto is the default model without fast; a model without fast ignores the flag.
    EXPECT_EQ(AiModelCatalog::formatCostBadgeForSelection(true, settings, true, false, QStringLiteral("kimi-k3")),
              QStringLiteral("x0.76"));
    // This id has no row in the rate table above, yet it does not get the default model's x0.76 as
    // the unknown id below does.
    EXPECT_EQ(AiModelCatalog::formatCostBadgeForSelection(false, settings, true, false, QStringLiteral("claude-opus-4-6")),
              QStringLiteral("x2.86"));
    EXPECT_EQ(AiModelCatalog::formatCostBadgeForSelection(false, settings, true, false, QStringLiteral("unknown")),
              QStringLiteral("x0.76"));
    EXPECT_EQ(AiModelCatalog::formatCostBadgeForModel(settings, model("composer-2.5"), true), QStringLiteral("x1.71"));
    // The multiplier is not taken from the rounded rate: 458 / 80 would be 5.725. It goes the
    // other way, as 80 x 5.714 is 457.1, rounded up to 458.
    EXPECT_NEAR(AiModelCatalog::resolveCostMultiplier(100, false, QStringLiteral("claude-fable-5-1")), 5.714, 0.0005);
}

TEST(AiTurnBillingAccumulatorTest, CountsPositiveDebitsPerCategory)
{
    AiTurnBillingAccumulator acc;
    acc.record(10, TurnBillingCategory::input, 1000);
    acc.record(5, TurnBillingCategory::output, 50);
    acc.record(3, TurnBillingCategory::meta, 300);
    // A debit of zero or less is ignored as a whole: its 999 context tokens must not reach the
    // total either, which stays at 1000 + 50 + 300 = 1350.
    acc.record(0, TurnBillingCategory::input, 999);
    acc.record(-4, TurnBillingCategory::meta, 999);
    EXPECT_EQ(acc.totalBilled(), 18);
    EXPECT_EQ(acc.totalContextTokens(), 1350);
    EXPECT_EQ(acc.metaBilled(), 3);
    EXPECT_EQ(acc.contextTokens(TurnBillingCategory::input), 1000);
    // Clearing resets both the debits and the context tokens, so the accumulator can be used for
    // another turn.
    acc.clear();
    EXPECT_EQ(acc.totalBilled(), 0);
    EXPECT_EQ(acc.totalContextTokens(), 0);
}

TEST(AiVertexUsageTest, MergesIntoANewUsage)
{
    const AiVertexUsage a{1, 2, 3, 4};
    const AiVertexUsage b{10, 20, 30, 40};
    // merge adds field by field into a new value; the two checks after it make sure neither
    // operand was changed.
    EXPECT_EQ(a.merge(b), (AiVertexUsage{11, 22, 33, 44}));
    EXPECT_EQ(a, (AiVertexUsage{1, 2, 3, 4}));
    EXPECT_EQ(b, (AiVertexUsage{10, 20, 30, 40}));
    EXPECT_TRUE(AiVertexUsage{}.isEmpty());
    // A negative count does not make a usage non-empty, while a single cache write does.
    EXPECT_TRUE((AiVertexUsage{0, -1, 0, 0}.isEmpty()));
    EXPECT_FALSE((AiVertexUsage{0, 0, 0, 1}.isEmpty()));
    EXPECT_EQ(a.toJson(), (QVariantMap{{"inputTokens", 1}, {"outputTokens", 2}, {"cacheReadTokens", 3},
                                       {"cacheWriteTokens", 4}}));
}

TEST(AiTurnBillingIntentTest, StoredFormKeepsItsOrderAndOmitsEmptyParts)
{
    AiTurnBillingIntent intent;
    intent.id = QStringLiteral("i1");
    intent.uid = QStringLiteral("u1");
    intent.projectId = QStringLiteral("p1");
    intent.chatId = QStringLiteral("c1");
    intent.modelTier = QStringLiteral("pro");
    // Set but empty, which differs from unset. The stored form leaves it out, so it reads back as
    // unset.
    intent.runToken = QString();
    intent.tokenPerCent = 61;
    // The second member tells UTC from local time and decides whether the text ends in "Z".
    intent.createdAt = {PreciseDateTime::fromMicrosecondsSinceEpoch(1767323045123456LL), true};
    intent.updatedAt = {PreciseDateTime::fromMicrosecondsSinceEpoch(1767323046000000LL), true};

    const auto json = intent.toJson();
    // messageId, aiTurnSessionId and the run token are missing from this list because they have no
    // content; the zero counters are written all the same.
    EXPECT_EQ(keysOf(json), (QStringList{"id", "uid", "projectId", "chatId", "modelTier", "estimateBillableFloor",
                                         "estimateContextTokens", "tokenPerCent", "alreadyBilled",
                                         "alreadyBilledContextTokens", "hadBillableWork", "status",
                                         "settleAttempts", "createdAt", "updatedAt"}));
    // Six fraction digits are written when there are microseconds below a millisecond, otherwise
    // three, as the next line shows.
    EXPECT_EQ(json["createdAt"], "2026-01-02T03:04:05.123456Z");
    EXPECT_EQ(json["updatedAt"], "2026-01-02T03:04:06.000Z");
    EXPECT_EQ(json["status"], "open");

    const auto back = AiTurnBillingIntent::fromJson(asVariantMap(json));
    EXPECT_EQ(back.runToken, std::nullopt);
    // The empty token cannot survive the round trip, so the comparison needs a copy in which it is
    // unset.
    auto withoutToken = intent;
    withoutToken.runToken.reset();
    EXPECT_EQ(back, withoutToken);
    EXPECT_EQ(back.toJson(), json);

    intent.runToken = QStringLiteral("secret-run-token");
    intent.messageId = QStringLiteral("m1");
    intent.aiTurnSessionId = QStringLiteral("s1");
    // The first four keys are the identity fields. The optional ones take fixed places after them,
    // around modelTier, and are not appended at the end.
    EXPECT_EQ(keysOf(intent.toJson()).mid(4, 4),
              (QStringList{"messageId", "modelTier", "aiTurnSessionId", "runToken"}));
    EXPECT_EQ(AiTurnBillingIntent::fromJson(asVariantMap(intent.toJson())), intent);
}

TEST(AiTurnBillingIntentTest, LocalTimesAreWrittenWithoutAZone)
{
    AiTurnBillingIntent intent;
    // 89 milliseconds must be padded to ".089"; without the zero the time would read back as 890.
    const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::LocalTime);
    intent.createdAt = {PreciseDateTime::fromDateTime(local), false};
    EXPECT_EQ(intent.toJson()["createdAt"], "2026-03-04T05:06:07.089");
    // Text without a zone must be read as local again: the flag is part of the value compared.
    const auto back = AiTurnBillingIntent::fromJson(asVariantMap(intent.toJson()));
    EXPECT_EQ(back.createdAt, intent.createdAt);
}

TEST(AiTurnBillingIntentTest, MalformedMapsStillRead)
{
    // The fallback time is midnight of 1 January 1970 in local time, marked as local, so as an
    // instant it differs from the Unix epoch wherever the zone has an offset.
    const QDateTime epochStart(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    const AiTurnBillingIntent::Instant start{PreciseDateTime::fromDateTime(epochStart), false};
    // Each entry breaks its field in a different way, and updatedAt is left out entirely. Reading
    // must not fail as a whole: a value that can be converted is, and any other gives that field
    // its default.
    const auto odd = AiTurnBillingIntent::fromJson({{"id", QVariant::fromValue(nullptr)},
                                                    {"uid", 42},
                                                    {"estimateBillableFloor", 12.9},
                                                    {"estimateContextTokens", QStringLiteral(" 77 ")},
                                                    {"tokenPerCent", QStringLiteral("many")},
                                                    {"alreadyBilled", std::numeric_limits<double>::infinity()},
                                                    {"alreadyBilledContextTokens", 1e300},
                                                    {"settleAttempts", QVariantList{1}},
                                                    {"hadBillableWork", QStringLiteral("true")},
                                                    {"status", QStringLiteral("SETTLED")},
                                                    {"createdAt", QStringLiteral("yesterday")},
                                                    {"messageId", 7}});
    EXPECT_EQ(odd.id, QString());
    EXPECT_EQ(odd.uid, QStringLiteral("42"));
    EXPECT_EQ(odd.messageId, QStringLiteral("7"));
    // Fractions are cut off, not rounded: 12.9 gives 12. The text " 77 " below is trimmed and
    // parsed.
    EXPECT_EQ(odd.estimateBillableFloor, 12);
    EXPECT_EQ(odd.estimateContextTokens, 77);
    EXPECT_EQ(odd.tokenPerCent, 0);
    // Infinity, and 1e300 on the next line, do not fit an integer, so they become 0 and are not
    // clamped to a maximum.
    EXPECT_EQ(odd.alreadyBilled, 0);
    EXPECT_EQ(odd.alreadyBilledContextTokens, 0);
    EXPECT_EQ(odd.settleAttempts, 0);
    // The text "true" is not accepted as a boolean.
    EXPECT_FALSE(odd.hadBillableWork);
    // Status names are case sensitive, so "SETTLED" is unknown and reads as open; the lower-case
    // names at the end are recognised.
    EXPECT_EQ(odd.status, AiTurnBillingIntentStatus::open);
    EXPECT_EQ(odd.createdAt, start);
    // A missing time and an unreadable one give the same fallback.
    EXPECT_EQ(odd.updatedAt, start);
    EXPECT_EQ(AiTurnBillingIntent::fromJson({{"status", "settling"}}).status, AiTurnBillingIntentStatus::settling);
    EXPECT_EQ(AiTurnBillingIntent::fromJson({{"status", "settled"}}).status, AiTurnBillingIntentStatus::settled);
}

TEST(AiTurnBillingIntentTest, CopyWithKeepsIdentityAndReplacesWhatIsGiven)
{
    AiTurnBillingIntent intent;
    intent.id = QStringLiteral("i");
    intent.messageId = QStringLiteral("m");
    intent.tokenPerCent = 23;
    intent.alreadyBilled = 5;
    intent.runToken = QStringLiteral("old");
    const AiTurnBillingIntent::Instant later{PreciseDateTime::fromMicrosecondsSinceEpoch(5000000), true};
    // Designated initializers must follow the order in which the members are declared, so moving
    // those members breaks this call. Whatever is not named keeps the value of the source.
    const auto copy = intent.copyWith(later, {.alreadyBilled = 9,
                                              .runToken = QStringLiteral("new"),
                                              .status = AiTurnBillingIntentStatus::settling});
    EXPECT_EQ(copy.id, intent.id);
    EXPECT_EQ(copy.messageId, intent.messageId);
    EXPECT_EQ(copy.tokenPerCent, 23);
    EXPECT_EQ(copy.createdAt, intent.createdAt);
    // The update time is a required argument, so a copy cannot silently keep the old one.
    EXPECT_EQ(copy.updatedAt, later);
    EXPECT_EQ(copy.alreadyBilled, 9);
    EXPECT_EQ(copy.runToken, QStringLiteral("new"));
    EXPECT_EQ(copy.status, AiTurnBillingIntentStatus::settling);
    // Without changes the token is carried over, and the value "old" also shows that the first
    // copy left its source alone.
    EXPECT_EQ(intent.copyWith(later).runToken, QStringLiteral("old"));
}

TEST(AiTurnBillingIntentTest, DebugFormNeverCarriesTheRunToken)
{
    AiTurnBillingIntent intent;
    intent.id = QStringLiteral("intent-1");
    intent.runToken = QStringLiteral("rt-very-secret");
    QString text;
    // The temporary QDebug writes its buffer out when it is destroyed at the end of this
    // statement, so the text is complete on the next line.
    QDebug(&text) << intent;
    // The id must appear, otherwise an empty output would satisfy the last check. The placeholder
    // says that a token is present without giving its value.
    EXPECT_TRUE(text.contains(QStringLiteral("intent-1")));
    EXPECT_TRUE(text.contains(QStringLiteral("runToken: <set>")));
    EXPECT_FALSE(text.contains(QStringLiteral("rt-very-secret")));
}
