/*
 * Pins the catalog that turns a project type and a skill id into an ordered list of tiered asset
 * paths. The profile tests reduce a list to runs of equal tiers and compare those with expected
 * counts, so both the order and the size of the tiers are fixed. Further tests cover fixed lists,
 * unknown ids and the presence of the listed assets in the Qt resources. Adding or moving an asset
 * in the catalog means updating the counts here.
 */
#include "app/ai/composer/orvane_skill_tier_catalog.h"
#include "tests/ai/qstring_printer.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Entries per tier, in order of first appearance.
QList<QPair<QString, int>> tierCounts(const QList<OrvaneSkillTierAssetEntry> &entries)
{
    QList<QPair<QString, int>> counts;
    for (const auto &entry : entries) {
        // A new pair starts whenever the tier changes, so a tier that comes back later is listed
        // twice: core, ui, core gives three pairs, not two. That makes the comparisons below fail
        // if a tier is split up. The isEmpty test must come first because constLast needs an
        // element.
        if (counts.isEmpty() || counts.constLast().first != entry.tier)
            counts.append({entry.tier, 0});
        ++counts.last().second;
    }
    return counts;
}

} // namespace

TEST(OrvaneSkillTierCatalogTest, TiersOfTheProfiles)
{
    using Counts = QList<QPair<QString, int>>;
    // The counts add up to the total checked below: 3 + 18 + 2 + 14 + 2 + 1 + 16 + 12 = 68.
    const Counts flutter{{"core", 3},        {"bootstrap", 18}, {"scaffold", 2}, {"infra", 14},
                         {"featureDocs", 2}, {"functions", 1},  {"utils", 16},   {"ui", 12}};
    const auto app = OrvaneSkillTierCatalog::tieredAssetsFor("flutter_app", "flutter_app_skill");
    EXPECT_EQ(app.size(), 68);
    EXPECT_EQ(tierCounts(app), flutter);
    EXPECT_EQ(app.constFirst(), (OrvaneSkillTierAssetEntry{"core", "assets/skills/flutter/app/SKILL.md"}));
    // flutter_skill follows the type; a web type reads as the app.
    EXPECT_EQ(OrvaneSkillTierCatalog::tieredAssetsFor("web_basic", "flutter_skill"), app);
    EXPECT_EQ(OrvaneSkillTierCatalog::tieredAssetsFor("flutter_game", "flutter_skill"),
              OrvaneSkillTierCatalog::tieredAssetsFor("", "flutter_game_skill"));

    // A specific id wins over the project type: the type is a web one, yet the 3D game list comes
    // back.
    const auto game3d = OrvaneSkillTierCatalog::tieredAssetsFor("web_basic", "flutter_game_3d_skill");
    EXPECT_EQ(game3d.size(), 85);
    EXPECT_EQ(tierCounts(game3d), (Counts{{"core", 3}, {"bootstrap", 18}, {"scaffold", 3}, {"infra", 14},
                                          {"featureDocs", 8}, {"functions", 1}, {"utils", 24}, {"ui", 14}}));
    EXPECT_EQ(OrvaneSkillTierCatalog::tieredAssetsFor("flutter_game_3d", "flutter_skill"), game3d);
    int homeViews = 0;
    int splashes = 0;
    for (const auto &entry : game3d) {
        // The trailing slash matters: "/flutter/game/" matches the plain game folder but not
        // "/flutter/game_3d/".
        EXPECT_FALSE(entry.tier == "core" && entry.assetPath.contains("/flutter/game/")) << entry.assetPath.toStdString();
        if (entry.assetPath.endsWith("/templates/view/home_view.dart.txt")) {
            ++homeViews;
            EXPECT_EQ(entry, (OrvaneSkillTierAssetEntry{
                                 "bootstrap", "assets/skills/flutter/game_3d/templates/view/home_view.dart.txt"}));
        }
        if (entry.assetPath.endsWith("/first_view_splash_config.dart.txt")) {
            ++splashes;
            EXPECT_EQ(entry.tier, "ui");
            EXPECT_TRUE(entry.assetPath.startsWith("assets/skills/flutter/game_3d/"));
        }
    }
    // Exactly one shows that the 3D file replaces the shared one: zero would mean it was lost, two
    // that both were listed.
    EXPECT_EQ(homeViews, 1);
    EXPECT_EQ(splashes, 1);

    const auto web = OrvaneSkillTierCatalog::tieredAssetsFor("web_premium", "web_skill");
    // Tiers without entries are absent from the result rather than present with a count of 0.
    EXPECT_EQ(tierCounts(web), (Counts{{"core", 2}, {"scaffold", 1}, {"featureDocs", 4}, {"ui", 24}}));
}

TEST(OrvaneSkillTierCatalogTest, FixedListsAndUnknownIds)
{
    const auto web = OrvaneSkillTierCatalog::tieredAssetsFor("flutter_app", "ux_ui_web_skill");
    EXPECT_EQ(web.size(), 15);
    for (const auto &entry : web)
        EXPECT_EQ(entry.tier, "core");
    EXPECT_EQ(web.constFirst().assetPath, "assets/skills/web/ux_ui.md");
    // Ids must match in full: "flutter" is only the start of a known id and "web_skil" lacks one
    // letter.
    for (const char *id : {"user:brand", "flutter", "web_skil", ""}) {
        EXPECT_TRUE(OrvaneSkillTierCatalog::tieredAssetsFor("flutter_app", id).isEmpty()) << id;
        EXPECT_EQ(OrvaneSkillTierCatalog::profileFor("flutter_app", id), std::nullopt) << id;
    }
    auto first = OrvaneSkillTierCatalog::tieredAssetsFor("flutter_app", "threejs_skill");
    // Emptying the returned list must not reach the catalog, so the next call still finds its one
    // entry.
    first.clear();
    EXPECT_EQ(OrvaneSkillTierCatalog::tieredAssetsFor("flutter_app", "threejs_skill").size(), 1);
    EXPECT_EQ(OrvaneSkillTierX::toString(OrvaneSkillTier::featureDocs), "OrvaneSkillTier.featureDocs");
    EXPECT_EQ(OrvaneSkillTierX::fromName("utils"), OrvaneSkillTier::utils);
}

TEST(OrvaneSkillTierCatalogTest, EveryListedAssetShipsInTheBundle)
{
    for (const char *type : {"flutter_app", "flutter_game", "flutter_game_3d", "web_basic"}) {
        for (const QString &id : OrvaneSkillTierCatalog::knownSkillIds()) {
            // The ":/" prefix addresses Qt resources, so an asset has to be compiled into the
            // binary, not just lie on disk.
            for (const auto &entry : OrvaneSkillTierCatalog::tieredAssetsFor(type, id))
                EXPECT_TRUE(QFile::exists(":/" + entry.assetPath)) << id.toStdString() << " " << entry.assetPath.toStdString();
        }
    }
}
