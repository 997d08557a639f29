/*
 * Checks the project type catalogue against values written out by hand, so a change to the
 * catalogue has to be made here as well. Two tables hold the expected data, one for the plain
 * values and one for the detail sections, and the tests look each row up through fromId by its id.
 * The remaining tests cover the two list orders, the answer for ids that are not known, and the
 * test for web ids. That last one is also compared with the isFlutter flag of every type on offer,
 * so the two ways of telling web from Flutter cannot drift apart.
 */
#include "app/platform/project_type.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvane {

// Shows both sides of a failed section comparison as text.
void PrintTo(const ProjectTypeDetailSection &s, std::ostream *os)
{
    *os << '{' << s.title.toStdString() << " | " << (s.body ? s.body->toStdString() : "<none>") << " | "
        << s.items.join(QStringLiteral(" / ")).toStdString() << (s.isCaution ? " | caution}" : "}");
}

} // namespace orvane

using namespace orvane;

namespace {

// Keeps the order of the list and any duplicates, so one comparison of the result checks order,
// count and membership together.
QStringList idsOf(const QList<ProjectType> &types)
{
    QStringList ids;
    for (const ProjectType &t : types)
        ids << t.id;
    return ids;
}

// Rows are filled by position. The four flags stand side by side and would compile in any order,
// so a new field must go to the same place here and in every row. There is no column for
// allowsStoreDeploy because the test expects it to equal isFlutter.
struct CatalogueRow {
    const char *id;
    const char *label;
    const char *tagline;
    bool isFlutter;
    bool supportsFirebase;
    bool comingSoon;
    bool isFlutterGame;
    const char *primarySkillId;
    const char *designSkillId;
    QStringList defaultAddonSkillIds;
    // A full code point, not a 16-bit unit: 0xF019B is above 0xFFFF and would not fit into a
    // single QChar.
    char32_t icon;
    QStringList platformChips;
};

// Shared by the app and the 2D game. The 3D game spells out its own list because it has "Flutter
// Scene" in second place. It must stay above the table, which copies it while the globals of this
// file are initialised from top to bottom.
const QStringList flutterChips{"Flutter", "Android", "iOS", "Web", "macOS", "Windows", "Linux"};

// The order of the rows does not matter, since each is looked up by id. The order of the chips
// inside a row does, because the lists are compared as a whole.
const CatalogueRow catalogueRows[] = {
    {"flutter_app", "App", "Cross-platform apps with adaptive UI on every device.", true, true, false, false,
     "flutter_skill", "ux_ui_app_skill", {"ux_ui_app_skill"}, 0xF019B, flutterChips},
    {"flutter_game", "2D Game", "Interactive 2D games with HUD, canvas, and player-experience UX.", true, true, false,
     true, "flutter_skill", "ux_ui_game_skill", {"ux_ui_game_skill"}, 0xF01BC, flutterChips},
    {"flutter_game_3d", "3D Game", "Realtime 3D games with Flutter Scene, glTF, and overlay HUD.", true, true, false,
     true, "flutter_skill", "ux_ui_game_3d_skill", {"ux_ui_game_3d_skill"}, 0xF0289,
     {"Flutter", "Flutter Scene", "Android", "iOS", "Web", "macOS", "Windows", "Linux"}},
    {"web_basic", "Web Basic", "Clean marketing sites with light motion.", false, false, false, false, "web_skill",
     "ux_ui_web_basic_skill", {"ux_ui_web_basic_skill"}, 0xF83F,
     {"Next.js", "React", "TypeScript", "HTML5", "CSS3", "JavaScript", "GSAP"}},
    {"web_premium", "Web Premium", "Static sites with rich motion and premium polish.", false, false, false, false,
     "web_skill", "ux_ui_web_skill", {"ux_ui_web_skill"}, 0xF8E6,
     {"Next.js", "React", "TypeScript", "HTML5", "CSS3", "JavaScript", "GSAP", "WebGL (optional)"}},
    {"web_scroll", "Web Cinematic", "Scroll-scrubbed fly-through world sites.", false, false, true, false, "web_skill",
     "ux_ui_web_cinematic_skill", {"ux_ui_web_cinematic_skill"}, 0xF0251,
     {"Next.js", "React", "TypeScript", "HTML5", "CSS3", "JavaScript", "Scroll scrub", "Video"}},
};

using Section = ProjectTypeDetailSection;

// Ties an id to its complete list of sections, with the list order being the order expected from
// the catalogue.
struct SectionsRow {
    const char *id;
    QList<Section> sections;
};

const SectionsRow sectionRows[] = {
    {"flutter_app", {
        {"Best for", {}, {"Productivity, social, e-commerce, and business applications"}, false},
        {"What you get", {}, {"One Flutter codebase for Android, iOS, Web, macOS, Windows, and Linux", "Material and Cupertino layouts out of the box"}, false},
        {"Setup", {}, {"Firebase is optional — connect it later from the IDE for auth, data, and backend services"}, false},
        {"AI guidance", "Orvane applies app architecture and design standards automatically.", {}, false},
    }},
    {"flutter_game", {
        {"Best for", {}, {"Casual, puzzle, RPG, strategy, and 2D multiplayer titles"}, false},
        {"What you get", {}, {"Same six platforms as App with game-specific HUD and menu patterns", "Flame when the brief needs a real-time 2D game loop"}, false},
        {"Setup", {}, {"Firebase is optional — connect it later from the IDE for leaderboards, saves, and live services"}, false},
        {"AI guidance", "Orvane applies 2D game architecture and player-experience standards automatically.", {}, false},
    }},
    {"flutter_game_3d", {
        {"Best for", {}, {"3D explorers, racers, arena, and product-in-world titles"}, false},
        {"What you get", {}, {"Flutter Scene (PBR, glTF, IBL) composited under Flutter HUD chrome", "Same six platforms as App — native needs Flutter GPU enabled"}, false},
        {"Setup", {}, {"Firebase is optional — connect it later from the IDE for leaderboards, saves, and live services", "Flutter 3.47+ with Flutter GPU (Impeller is already default)"}, false},
        {"AI guidance", "Orvane applies 3D scene, lighting, and HUD overlay standards automatically.", {}, false},
    }},
    {"web_basic", {
        {"Best for", {}, {"Simple landings, service pages, and small-business sites"}, false},
        {"Motion", {}, {"Light GSAP — load animations and scroll reveals", "No pinned scroll theater or heavy cinematic motion"}, false},
        {"Stack", {}, {"Next.js (React + TypeScript) or static HTML / CSS / JS"}, false},
        {"Not for", {}, {"Games, databases, Firebase backends, or app dashboards", "Use Flutter App, 2D Game, or 3D Game for those"}, true},
    }},
    {"web_premium", {
        {"Best for", {}, {"Premium static marketing sites — landings, portfolios, hospitality", "Agency and brand sites that need Awwwards-grade polish"}, false},
        {"Motion & craft", {}, {"Webflow-template structure with GSAP pin, scrub, and parallax"}, false},
        {"Stack", {}, {"Next.js (React + TypeScript) or static HTML / CSS / JS", "Optional WebGL / Three.js when the brief needs real 3D"}, false},
        {"Not for", {}, {"Scroll-world fly-throughs — choose Cinematic instead", "Games, databases, Firebase backends, or app dashboards", "Use Flutter App, 2D Game, or 3D Game for those"}, true},
    }},
    {"web_scroll", {
        {"Best for", {}, {"Immersive sites where scroll drives a camera through a continuous world", "Property journeys, hospitality fly-throughs, luxury brand films"}, false},
        {"Experience", {}, {"Photoreal generated stills and dive clips", "Scroll-world scrub engine with light GSAP on overlay chrome"}, false},
        {"Stack", {}, {"Next.js or static HTML with the scroll-world scrub engine"}, false},
        {"Not for", {}, {"Premium GSAP pin theater — choose Premium Web instead", "Games, databases, or app dashboards", "Use Flutter App, 2D Game, or 3D Game for those"}, true},
    }},
};

} // namespace

TEST(ProjectTypeTest, EveryTypeCarriesItsCatalogueValues)
{
    for (const CatalogueRow &row : catalogueRows) {
        // The checks below do not stop the test and are the same for every row, so a failure needs
        // the id to show which type it belongs to.
        SCOPED_TRACE(row.id);
        const ProjectType &t = ProjectType::fromId(QString::fromUtf8(row.id));
        // This check gives the others their meaning. An id the catalogue does not know is answered
        // with the app type, so a missing "web_basic" would show up here as "flutter_app".
        EXPECT_EQ(t.id, QString::fromUtf8(row.id));
        EXPECT_EQ(t.label, QString::fromUtf8(row.label));
        EXPECT_EQ(t.tagline, QString::fromUtf8(row.tagline));
        EXPECT_EQ(t.isFlutter, row.isFlutter);
        // Only Flutter builds can go to the app stores.
        EXPECT_EQ(t.allowsStoreDeploy, row.isFlutter);
        EXPECT_EQ(t.supportsFirebase, row.supportsFirebase);
        EXPECT_EQ(t.comingSoon, row.comingSoon);
        // Both the 2D and the 3D game count as Flutter games, while the app is Flutter but not a
        // game.
        EXPECT_EQ(t.isFlutterGame(), row.isFlutterGame);
        EXPECT_EQ(t.primarySkillId, QString::fromUtf8(row.primarySkillId));
        EXPECT_EQ(t.designSkillId, QString::fromUtf8(row.designSkillId));
        EXPECT_EQ(t.defaultAddonSkillIds, row.defaultAddonSkillIds);
        EXPECT_EQ(t.icon, row.icon);
        EXPECT_EQ(t.platformChips, row.platformChips);
    }
}

TEST(ProjectTypeTest, DetailSectionsInDisplayOrder)
{
    for (const SectionsRow &row : sectionRows) {
        SCOPED_TRACE(row.id);
        // A missing, extra or moved section fails just like a changed text. The failure message
        // goes through PrintTo, which is found because it lives in the same namespace as the
        // section type.
        EXPECT_EQ(ProjectType::fromId(QString::fromUtf8(row.id)).detailSections, row.sections);
    }
}

TEST(ProjectTypeTest, TheTwoOrdersHoldAllSixTypes)
{
    // The two orders differ in one place: here web_premium comes before web_basic, and in the
    // create-project order it comes after.
    EXPECT_EQ(idsOf(ProjectType::lookupOrder()),
              QStringList({"flutter_app", "flutter_game", "flutter_game_3d", "web_premium", "web_basic", "web_scroll"}));
    // With three Flutter types in front, indexes 0 to 2 must be Flutter and 3 to 5 must not. The
    // id comparison also ensures that the loop further down has six entries to check.
    const QList<ProjectType> &offered = ProjectType::createProjectOrder();
    EXPECT_EQ(idsOf(offered),
              QStringList({"flutter_app", "flutter_game", "flutter_game_3d", "web_basic", "web_premium", "web_scroll"}));
    // The create-project view splits its order into the Flutter group, then the web group.
    for (qsizetype i = 0; i < offered.size(); ++i)
        EXPECT_EQ(offered[i].isFlutter, i < 3) << offered[i].id.toStdString();
}

TEST(ProjectTypeTest, FromIdFallsBackToTheAppType)
{
    // Neither case nor surrounding space is forgiven, and the beginning of a valid id is not
    // enough: "Web_Basic", " web_basic" and "flutter" all count as unknown.
    const QString cases[] = {QString(), QStringLiteral(""), QStringLiteral("desktop_app"),
                             QStringLiteral("Web_Basic"), QStringLiteral(" web_basic"), QStringLiteral("flutter")};
    for (const QString &id : cases) {
        // An absent and an empty string both turn into empty text, so the absent one is given a
        // name of its own in the trace.
        SCOPED_TRACE(id.isNull() ? std::string("<absent>") : id.toStdString());
        const ProjectType &t = ProjectType::fromId(id);
        EXPECT_EQ(t.id, QStringLiteral("flutter_app"));
        EXPECT_EQ(t.label, QStringLiteral("App"));
        EXPECT_TRUE(t.isFlutter);
        EXPECT_FALSE(t.isFlutterGame());
    }
}

TEST(ProjectTypeTest, IsWebTypeIdComparesIdsExactly)
{
    // The near misses differ from a real id only by case, by spaces or by being cut short, so a
    // comparison that trims, folds case or matches a prefix would fail here.
    const struct {
        QString id;
        bool web;
    } cases[] = {
        {QStringLiteral("web_basic"), true},
        {QStringLiteral("web_premium"), true},
        {QStringLiteral("web_scroll"), true}, // listed although not yet offered
        {QString(), false},
        {QStringLiteral(""), false},
        {QStringLiteral("flutter_app"), false},
        {QStringLiteral("flutter_game"), false},
        {QStringLiteral("flutter_game_3d"), false},
        {QStringLiteral("Web_Basic"), false},
        {QStringLiteral("WEB_BASIC"), false},
        {QStringLiteral(" web_basic "), false},
        {QStringLiteral("web"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.isNull() ? std::string("<absent>") : c.id.toStdString());
        EXPECT_EQ(ProjectType::isWebTypeId(c.id), c.web);
    }
}

TEST(ProjectTypeTest, WebTypeIdsAreExactlyTheNonFlutterTypes)
{
    // Goes through the catalogue instead of a fixed list. A web type added there but not
    // recognised by isWebTypeId fails here without a new row in the table above.
    for (const ProjectType &t : ProjectType::createProjectOrder())
        EXPECT_EQ(ProjectType::isWebTypeId(t.id), !t.isFlutter) << t.id.toStdString();
}
