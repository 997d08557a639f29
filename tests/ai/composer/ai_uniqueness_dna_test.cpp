#include "app/ai/composer/ai_uniqueness_dna.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QStringList jsonKeys(const nlohmann::ordered_json &json)
{
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// The picks that never read the brief.
QStringList briefFreeFields(const AiUniquenessDna &dna)
{
    return {dna.layout, dna.material, dna.signature, dna.imageryPremise, dna.chrome, dna.antiClone};
}

} // namespace

TEST(AiUniquenessDnaTest, SeedIsFnv1aOverUtf16UnitsOfTheKey)
{
    // Computed apart from this code: FNV-1a over "web_premium", U+001F, "proj-42".
    EXPECT_EQ(AiUniquenessDnaHelper::forProject("web_premium", " proj-42 ", "Shop", "Shoes").seed, 1429179076u);
    // Without an id: name, U+001F, description, U+001F, type.
    EXPECT_EQ(AiUniquenessDnaHelper::forProject("web_basic", "", " Bakery ", "Fresh bread").seed, 1398083080u);
    // Units beyond Latin-1 go in whole, not byte by byte.
    EXPECT_EQ(AiUniquenessDnaHelper::seedOf(QStringLiteral("flutter_app\x1f") + QString::fromUtf8("é€")), 4039627023u);
    EXPECT_EQ(AiUniquenessDnaHelper::mix(1429179076u, 2), 4007816771u);
}

TEST(AiUniquenessDnaTest, EqualInputsGiveEqualIdentities)
{
    for (const char *type : {"flutter_app", "flutter_game", "flutter_game_3d", "web_basic", "web_premium", "web_scroll"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(AiUniquenessDnaHelper::forProject(type, "p1", "Name", "Desc", "a racing game"),
                  AiUniquenessDnaHelper::forProject(type, "p1", "Name", "Desc", "a racing game"));
        EXPECT_EQ(AiUniquenessDnaHelper::forProject(type, "", "Name", "Desc"),
                  AiUniquenessDnaHelper::forProject(type, "", "Name", "Desc"));
        EXPECT_FALSE(AiUniquenessDnaHelper::forProject(type, "p1", "Name", "Desc").layout.isEmpty());
    }
    // An unknown type is an app project, seeded as one.
    const AiUniquenessDna unknown = AiUniquenessDnaHelper::forProject("no_such_type", "p1", "Name", "Desc");
    EXPECT_EQ(unknown, AiUniquenessDnaHelper::forProject("flutter_app", "p1", "Name", "Desc"));
    EXPECT_EQ(unknown.seed, AiUniquenessDnaHelper::seedOf(QStringLiteral("flutter_app\x1fp1")));
}

TEST(AiUniquenessDnaTest, RenamingChangesOnlyTheBriefReadingPicks)
{
    int frauncesProjects = 0;
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("project-%1").arg(i);
        const AiUniquenessDna plain = AiUniquenessDnaHelper::forProject("web_premium", id, "Studio", "Portfolio");
        const AiUniquenessDna bakery = AiUniquenessDnaHelper::forProject("web_premium", id, "Bakery", "Fresh bread");
        ASSERT_EQ(plain.seed, bakery.seed);
        ASSERT_EQ(briefFreeFields(plain), briefFreeFields(bakery));
        ASSERT_NE(bakery.typeDisplay, QStringLiteral("Fraunces"));
        if (plain.typeDisplay == QLatin1String("Fraunces")) {
            // The next pair of the pool is taken instead.
            ++frauncesProjects;
            EXPECT_EQ(bakery.typeDisplay, QStringLiteral("Playfair Display"));
            EXPECT_EQ(bakery.typeBody, QStringLiteral("Outfit"));
        } else {
            EXPECT_EQ(plain.typeDisplay, bakery.typeDisplay);
        }
    }
    EXPECT_GT(frauncesProjects, 0);
}

TEST(AiUniquenessDnaTest, ThreeDGenresComeFromTheBrief)
{
    const struct {
        const char *brief;
        const char *genre;
    } cases[] = {
        {"Need for Speed style drifting", "racing"}, {"a WWII shooter", "war"},  {"kung-fu versus mode", "fight"},
        {"jump and run platformer", "platformer"},   {"space starfighter", "flight"}, {"survive the horde", "arena"},
        {"a chess game", "board"},                   {"a city walk", "urban"},     {"raceway", "urban"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ai3dKitCatalog::genreForBrief(QString::fromUtf8(c.brief)), QString::fromUtf8(c.genre)) << c.brief;

    // Board has no pools of its own: a chess brief reads the urban pools, as
    // does a brief without a genre word.
    const AiUniquenessDna chess = AiUniquenessDnaHelper::forProject("flutter_game_3d", "p7", "Chess", "3D chess");
    const AiUniquenessDna plain = AiUniquenessDnaHelper::forProject("flutter_game_3d", "p7", "Stroll", "a calm walk");
    EXPECT_EQ(briefFreeFields(chess), briefFreeFields(plain));
    EXPECT_EQ(chess.authorHero, plain.authorHero);
    EXPECT_EQ(chess.authorTitle, plain.authorTitle);
    EXPECT_TRUE(chess.imageryPremise.endsWith(QStringLiteral("; ") + chess.authorSky));
    EXPECT_TRUE(chess.imageryPremise.startsWith(QStringLiteral("a ")));
}

TEST(AiUniquenessDnaTest, JsonKeepsItsKeyOrderWithAuthorKeysForThreeDGamesOnly)
{
    const QStringList base{"seed", "layout", "typeDisplay", "typeBody", "colorWorld", "material", "signature",
                           "imageryPremise", "chrome", "antiClone"};
    for (const char *type : {"flutter_app", "flutter_game", "web_basic", "web_premium", "web_scroll"}) {
        const nlohmann::ordered_json json = AiUniquenessDnaHelper::forProject(type, "p1", "N", "D").toJson();
        EXPECT_EQ(jsonKeys(json), base + QStringList({"lockedFromRequest"})) << type;
        EXPECT_EQ(json["lockedFromRequest"], false);
    }
    const AiUniquenessDna game = AiUniquenessDnaHelper::forProject("flutter_game_3d", "p1", "Rally", "mud racing");
    const nlohmann::ordered_json json = game.toJson(true);
    EXPECT_EQ(jsonKeys(json), base + QStringList({"authorHero", "authorWorld", "authorSky", "authorTitle",
                                                  "lockedFromRequest"}));
    EXPECT_EQ(json["seed"].get<uint32_t>(), game.seed);
    EXPECT_EQ(json["lockedFromRequest"], true);
    EXPECT_TRUE(game.authorTitle.startsWith(QStringLiteral("layout ")));
}

TEST(AiUniquenessDnaTest, KindsCarryTheirFixedTexts)
{
    const AiUniquenessDna basic = AiUniquenessDnaHelper::forProject("web_basic", "p1", "N", "D");
    EXPECT_TRUE(basic.antiClone.endsWith(QStringLiteral("not Premium pin/hscroll theater, not a scroll-world fly-through")));
    const AiUniquenessDna premium = AiUniquenessDnaHelper::forProject("web_premium", "p1", "N", "D");
    EXPECT_TRUE(premium.antiClone.endsWith(QStringLiteral("not fade-up-only motion, not a scroll-world fly-through")));
    EXPECT_EQ(AiUniquenessDnaHelper::forProject("web_scroll", "p1", "N", "D").chrome,
              QStringLiteral("Light overlay chrome only — scrub engine owns the flight"));
    const AiUniquenessDna game = AiUniquenessDnaHelper::forProject("flutter_game", "p1", "N", "D");
    EXPECT_TRUE(game.chrome.endsWith(QStringLiteral("; pause/title wear the same art language as the board (")
                                     + game.material + QStringLiteral(")")));
    EXPECT_TRUE(game.authorHero.isEmpty());
}
