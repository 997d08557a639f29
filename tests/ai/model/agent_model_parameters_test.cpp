/*
 * Follows the thinking, effort and fast settings from a model's parameter definition to the id and
 * value pairs sent for a turn. CursorModelCatalogHelper gives the definition, nearestValue() fits
 * a wanted level to the values a parameter accepts, the thinking helper derives what can be
 * offered, and AiCursorTurnModelParamsResolver builds the final list. The tests are driven by
 * tables with real catalogue ids, so a change to a definition shows up in several of them.
 * AiModelEffortX is tested last, for the ids under which an effort is stored.
 */
#include "app/ai/model/ai_cursor_turn_model_params.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/ai/model/cursor_model_definition.h"
#include "app/ai/model/cursor_model_thinking_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

using Wire = QList<QMap<QString, QString>>;

// Builds one wire entry as a map with the keys "id" and "value". Wire is a list of such maps, so
// the order of entries matters in comparisons, for instance fast before reasoning_effort.
QMap<QString, QString> pair(const char *id, const char *value)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("value"), QString::fromLatin1(value)}};
}

} // namespace

TEST(CursorModelDefinitionTest, LooksUpTrimmedIdsExactly)
{
    // Blanks around a model id are trimmed but its case counts, which is why "GROK-4.7" finds
    // nothing below.
    const auto grok = CursorModelCatalogHelper::definitionFor(QStringLiteral("  grok-4.7 "));
    ASSERT_TRUE(grok);
    EXPECT_EQ(grok->parameters.size(), 2);
    EXPECT_TRUE(grok->supportsFast());
    EXPECT_EQ(grok->thinkingParameter()->id, QStringLiteral("reasoning_effort"));
    // Parameter names are looser than model ids: both blanks and case are ignored, so " FAST "
    // finds fast.
    EXPECT_EQ(grok->parameter(QStringLiteral(" FAST "))->values, (QStringList{"false", "true"}));
    EXPECT_EQ(CursorModelCatalogHelper::definitionFor(QStringLiteral("GROK-4.7")), std::nullopt);
    EXPECT_EQ(CursorModelCatalogHelper::definitionFor(QString()), std::nullopt);
    const auto kimi = CursorModelCatalogHelper::definitionFor(QStringLiteral("kimi-k3"));
    ASSERT_TRUE(kimi);
    // A known model may have no parameters. That is different from an unknown id, for which
    // definitionFor() gives no definition at all.
    EXPECT_TRUE(kimi->parameters.isEmpty());
    EXPECT_EQ(kimi->thinkingParameter(), std::nullopt);
}

TEST(CursorModelDefinitionTest, NearestValueWalksTheLadder)
{
    // The three lists test different things: one that includes "false", one written in capitals,
    // and one whose words are no levels at all.
    const CursorModelParameter thinking{QStringLiteral("thinking"), {"false", "low", "medium", "high"}};
    const CursorModelParameter level{QStringLiteral("thinking_level"), {"LOW", "MEDIUM", "HIGH"}};
    const CursorModelParameter odd{QStringLiteral("x"), {"alpha", "beta"}};
    struct Row {
        const CursorModelParameter *parameter;
        const char *wanted;
        std::optional<QString> expected;
    };
    // A wanted level beyond the end of the list comes out as the nearest end: "Max" gives "high"
    // and "minimal" gives "LOW". A word that is no level counts as medium, "true" as high and
    // "OFF" as "false". The result keeps the spelling of the parameter's own list, so "medium"
    // returns "MEDIUM". If no listed value is a level, the first one is taken, here "alpha".
    const Row rows[] = {
        {&thinking, "Max", QStringLiteral("high")},
        {&thinking, "unknown-word", QStringLiteral("medium")},
        {&thinking, "true", QStringLiteral("high")},
        {&thinking, " OFF ", QStringLiteral("false")},
        {&thinking, "med", QStringLiteral("medium")},
        {&level, "medium", QStringLiteral("MEDIUM")},
        {&level, "minimal", QStringLiteral("LOW")},
        {&level, "xhigh", QStringLiteral("HIGH")},
        {&level, "extra_high", QStringLiteral("HIGH")},
        {&odd, "high", QStringLiteral("alpha")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.parameter->nearestValue(QString::fromLatin1(row.wanted)), row.expected) << row.wanted;
    // Without values there is nothing to choose from, so all three lookups return nullopt and not
    // an empty string.
    EXPECT_EQ(CursorModelParameter{}.nearestValue(QStringLiteral("low")), std::nullopt);
    EXPECT_EQ(CursorModelParameter{}.lowestValue(), std::nullopt);
    EXPECT_EQ(CursorModelParameter{}.highestValue(), std::nullopt);
    // "minimal" and "off" are both one step from "none": the earlier value wins the tie.
    const CursorModelParameter tie{QStringLiteral("t"), {"minimal", "off"}};
    EXPECT_EQ(tie.nearestValue(QStringLiteral("none")), QStringLiteral("minimal"));
}

TEST(CursorModelThinkingHelperTest, CapabilitiesOfTheCatalogue)
{
    using E = AiModelEffort;
    struct Row {
        const char *id;
        CursorModelThinkingCapabilities caps;
        bool fast;
    };
    const Row rows[] = {
        {"composer-2.5", {false, false, {}}, true},
        {"gemini-3.8-flash", {false, true, {E::low, E::medium, E::high}}, false},
        {"gemini-3.1-pro", {false, true, {E::low, E::medium, E::high}}, false},
        {"claude-haiku-4-5", {true, false, {E::low, E::medium, E::high}}, false},
        {"claude-sonnet-5", {true, false, {E::low, E::medium, E::high}}, false},
        {"claude-opus-5", {false, true, {E::low, E::medium, E::high, E::max}}, false},
        {"claude-fable-5-1", {false, true, {E::low, E::medium, E::high, E::max}}, false},
        {"kimi-k3", {false, false, {}}, false},
        {"grok-4.7", {false, true, {E::low, E::medium, E::high, E::extraHigh}}, true},
    };
    for (const Row &row : rows) {
        // The optional is dereferenced unchecked, so an id added to the table must exist in the
        // catalogue.
        const auto model = *AiModelCatalog::findById(QString::fromLatin1(row.id));
        SCOPED_TRACE(row.id);
        EXPECT_EQ(CursorModelThinkingHelper::capabilitiesFor(model), row.caps);
        EXPECT_EQ(AiModelCatalog::supportsFastFor(false, false, model.id), row.fast);
        EXPECT_EQ(AiModelCatalog::supportsThinkingToggleFor(false, false, model.id), row.caps.supportsThinkingToggle);
        // An effort choice is offered only when there is more than one level to choose from; an
        // empty list or a single level gives false.
        EXPECT_EQ(AiModelCatalog::supportsEffortFor(false, false, model.id), row.caps.effortLevels.size() > 1);
        // MAX offers none of them.
        EXPECT_FALSE(AiModelCatalog::supportsFastFor(false, true, model.id));
        EXPECT_FALSE(AiModelCatalog::supportsThinkingToggleFor(false, true, model.id));
        EXPECT_FALSE(AiModelCatalog::supportsEffortFor(false, true, model.id));
    }
    // Auto is the default model (Grok); an unknown selection has no model.
    EXPECT_TRUE(AiModelCatalog::supportsFastFor(true, false, QStringLiteral("kimi-k3")));
    EXPECT_FALSE(AiModelCatalog::supportsEffortFor(false, false, QStringLiteral("no-such-model")));
    EXPECT_FALSE(AiModelCatalog::modelSupportsCursorFast(std::nullopt));

    // Only firebaseModelId is set, so this is the field that leads to the definition; without a
    // definition the capabilities equal the default ones.
    AiModelOption unknown;
    unknown.firebaseModelId = QStringLiteral("no-definition");
    EXPECT_EQ(CursorModelThinkingHelper::capabilitiesFor(unknown), CursorModelThinkingCapabilities{});
    // Levels keep the order in which they first appear. " HIGH" is trimmed and read without regard
    // to case, "med" and "medium" merge into one entry, and "true" is dropped because it is no
    // effort level.
    EXPECT_EQ(CursorModelThinkingHelper::effortLevelsFromApiValues({" HIGH", "low", "med", "medium", "true", "xhigh"}),
              (QList<E>{E::high, E::low, E::medium, E::extraHigh}));
}

TEST(AiCursorTurnModelParamsTest, WireListsPerModel)
{
    using E = AiModelEffort;
    struct Row {
        const char *model;
        bool fast, max;
        E effort;
        bool thinking;
        Wire wire;
    };
    // With max on, the fast entry disappears and the thinking value goes to the top whatever
    // effort and toggle say: Sonnet with low and thinking off still sends "high". With thinking
    // off and no max, Sonnet sends "false", while Opus has no such value and drops to "low". An
    // effort a model lacks is fitted to its list, so extraHigh becomes "high" for Sonnet and "max"
    // for Opus. Composer has fast as its sole entry, so max leaves its list empty.
    const Row rows[] = {
        {"grok-4.7", true, false, E::max, true, {pair("fast", "true"), pair("reasoning_effort", "xhigh")}},
        {"grok-4.7", true, true, E::max, true, {pair("reasoning_effort", "xhigh")}},
        {"grok-4.7", false, false, E::low, false, {pair("reasoning_effort", "low")}},
        {"claude-sonnet-5", false, false, E::high, false, {pair("thinking", "false")}},
        {"claude-sonnet-5", false, true, E::low, false, {pair("thinking", "high")}},
        {"claude-sonnet-5", false, false, E::extraHigh, true, {pair("thinking", "high")}},
        {"claude-opus-5", false, false, E::high, false, {pair("reasoning_effort", "low")}},
        {"claude-opus-5", false, false, E::extraHigh, true, {pair("reasoning_effort", "max")}},
        {"claude-opus-5", false, true, E::low, true, {pair("reasoning_effort", "max")}},
        {"gemini-3.1-pro", false, false, E::medium, true, {pair("thinking_level", "MEDIUM")}},
        {"gemini-3.1-pro", false, false, E::medium, false, {pair("thinking_level", "LOW")}},
        {"gemini-2.5-flash", false, false, E::medium, false, {pair("thinking_level", "MINIMAL")}},
        {"gemini-2.5-flash", false, true, E::low, true, {pair("thinking_level", "HIGH")}},
        {"composer-2.5", true, false, E::medium, true, {pair("fast", "true")}},
        {"composer-2.5", true, true, E::medium, true, {}},
        {"kimi-k3", true, false, E::high, true, {}},
        {"no-such-model", true, false, E::high, true, {}},
    };
    for (const Row &row : rows) {
        const auto params = AiCursorTurnModelParamsResolver::resolve(row.fast, row.max, QString::fromLatin1(row.model),
                                                                     row.effort, row.thinking);
        EXPECT_EQ(params.toSdkParams(), row.wire) << row.model << " max " << row.max;
        // For resolved parameters isEmpty() has to agree with the wire list, so callers can rely
        // on either.
        EXPECT_EQ(params.isEmpty(), row.wire.isEmpty()) << row.model;
    }
    // Blanks around the parameter are trimmed on the wire; a blank value sends nothing.
    EXPECT_EQ((AiCursorTurnModelParams{false, QStringLiteral(" effort "), QStringLiteral(" high ")}.toSdkParams()),
              (Wire{pair("effort", "high")}));
    // The two differ on a blank value set by hand: nothing is sent, yet isEmpty() is false. It
    // therefore does not tell whether the wire list has entries.
    const AiCursorTurnModelParams blank{false, QStringLiteral("effort"), QStringLiteral("  ")};
    EXPECT_TRUE(blank.toSdkParams().isEmpty());
    EXPECT_FALSE(blank.isEmpty());
}

TEST(AiModelEffortTest, ReadsStoredIdsExactly)
{
    using E = AiModelEffort;
    // Reading a stored id neither trims nor ignores case, and whatever is not recognised becomes
    // medium. Both "extraHigh" and "xhigh" are accepted, but "extra_high" is not, although
    // nearestValue() understands it.
    const struct {
        const char *id;
        E effort;
    } rows[] = {{"low", E::low},         {"medium", E::medium}, {"high", E::high}, {"extraHigh", E::extraHigh},
                {"xhigh", E::extraHigh}, {"max", E::max},       {"Max", E::medium}, {"HIGH", E::medium},
                {"", E::medium},         {"extra_high", E::medium}};
    for (const auto &row : rows)
        EXPECT_EQ(AiModelEffortX::fromId(QString::fromLatin1(row.id)), row.effort) << row.id;
    // Every effort has to survive being written by id() and read by fromId(); otherwise a stored
    // choice would silently turn into medium.
    for (E e : {E::low, E::medium, E::high, E::extraHigh, E::max})
        EXPECT_EQ(AiModelEffortX::fromId(AiModelEffortX::id(e)), e);
    EXPECT_EQ(AiModelEffortX::agentLabel(E::extraHigh), QStringLiteral("xhigh"));
}
