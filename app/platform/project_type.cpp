/*
 * Holds the fixed catalogue of project types and finds entries in it by id. Section builders
 * supply the descriptive text, two factories fill in what the Flutter and the web types have in
 * common, and buildCatalogue puts the entries together. The catalogue is built once on first use;
 * a second, reordered copy serves the lookup. Both live until the program ends, so returned
 * references stay valid.
 */
#include "app/platform/project_type.h"

namespace orvane {

namespace {

using Section = ProjectTypeDetailSection;

// Id of the first catalogue entry, which is also the type fromId falls back to.
const QString appTypeId = QStringLiteral("flutter_app");

QList<Section> appSections()
{
    // A section fills either its second field with one text or its third with a list of points.
    // "AI guidance" is the kind with a text and an empty list; the other sections here pass no
    // text.
    return {
        {"Best for", std::nullopt, {"Productivity, social, e-commerce, and business applications"}},
        {"What you get",
         std::nullopt,
         {"One Flutter codebase for Android, iOS, Web, macOS, Windows, and Linux",
          "Material and Cupertino layouts out of the box"}},
        {"Setup",
         std::nullopt,
         {QStringLiteral("Firebase is optional — connect it later from the IDE for auth, data, and backend services")}},
        {"AI guidance", QStringLiteral("Orvane applies app architecture and design standards automatically."), {}},
    };
}

QList<Section> gameSections()
{
    return {
        {"Best for", std::nullopt, {"Casual, puzzle, RPG, strategy, and 2D multiplayer titles"}},
        {"What you get",
         std::nullopt,
         {"Same six platforms as App with game-specific HUD and menu patterns",
          "Flame when the brief needs a real-time 2D game loop"}},
        {"Setup",
         std::nullopt,
         {QStringLiteral(
             "Firebase is optional — connect it later from the IDE for leaderboards, saves, and live services")}},
        {"AI guidance",
         QStringLiteral("Orvane applies 2D game architecture and player-experience standards automatically."),
         {}},
    };
}

// Differs from the 2D sections mainly in its requirements: the Flutter version and Flutter GPU are
// named under "Setup", and GPU again under the platforms.
QList<Section> game3dSections()
{
    return {
        {"Best for", std::nullopt, {"3D explorers, racers, arena, and product-in-world titles"}},
        {"What you get",
         std::nullopt,
         {"Flutter Scene (PBR, glTF, IBL) composited under Flutter HUD chrome",
          QStringLiteral("Same six platforms as App — native needs Flutter GPU enabled")}},
        {"Setup",
         std::nullopt,
         {QStringLiteral(
              "Firebase is optional — connect it later from the IDE for leaderboards, saves, and live services"),
          "Flutter 3.47+ with Flutter GPU (Impeller is already default)"}},
        {"AI guidance",
         QStringLiteral("Orvane applies 3D scene, lighting, and HUD overlay standards automatically."),
         {}},
    };
}

// Shared by the web sections so that their wording stays the same. The second text names the
// Flutter types in plain words that are not tied to the labels in buildCatalogue, so a renamed
// label has to be changed here by hand.
const QString webNotForGames = QStringLiteral("Games, databases, Firebase backends, or app dashboards");
const QString webUseFlutterInstead = QStringLiteral("Use Flutter App, 2D Game, or 3D Game for those");
const QString webStack = QStringLiteral("Next.js (React + TypeScript) or static HTML / CSS / JS");

QList<Section> webBasicSections()
{
    // Only the "Not for" section passes a fourth value, true; the others leave that field at its
    // default. The premium and scroll sections follow the same pattern.
    return {
        {"Best for", std::nullopt, {"Simple landings, service pages, and small-business sites"}},
        {"Motion",
         std::nullopt,
         {QStringLiteral("Light GSAP — load animations and scroll reveals"),
          "No pinned scroll theater or heavy cinematic motion"}},
        {"Stack", std::nullopt, {webStack}},
        {"Not for", std::nullopt, {webNotForGames, webUseFlutterInstead}, true},
    };
}

QList<Section> webPremiumSections()
{
    return {
        {"Best for",
         std::nullopt,
         {QStringLiteral("Premium static marketing sites — landings, portfolios, hospitality"),
          "Agency and brand sites that need Awwwards-grade polish"}},
        {"Motion & craft", std::nullopt, {"Webflow-template structure with GSAP pin, scrub, and parallax"}},
        {"Stack", std::nullopt, {webStack, "Optional WebGL / Three.js when the brief needs real 3D"}},
        {"Not for",
         std::nullopt,
         {QStringLiteral("Scroll-world fly-throughs — choose Cinematic instead"), webNotForGames, webUseFlutterInstead},
         true},
    };
}

QList<Section> webScrollSections()
{
    // The premium and scroll sections point to each other in their "Not for" lists. These hints
    // are plain text too, so they have to be kept in step when either type is renamed or
    // withdrawn.
    return {
        {"Best for",
         std::nullopt,
         {"Immersive sites where scroll drives a camera through a continuous world",
          "Property journeys, hospitality fly-throughs, luxury brand films"}},
        {"Experience",
         std::nullopt,
         {"Photoreal generated stills and dive clips", "Scroll-world scrub engine with light GSAP on overlay chrome"}},
        {"Stack", std::nullopt, {"Next.js or static HTML with the scroll-world scrub engine"}},
        {"Not for",
         std::nullopt,
         {QStringLiteral("Premium GSAP pin theater — choose Premium Web instead"), "Games, databases, or app dashboards",
          webUseFlutterInstead},
         true},
    };
}

// Common starting lists. Entries that need more chips work on a copy or on the new list that +
// returns, so these stay unchanged for the other types.
const QStringList flutterChips{"Flutter", "Android", "iOS", "Web", "macOS", "Windows", "Linux"};
const QStringList webChipsBase{"Next.js", "React", "TypeScript", "HTML5", "CSS3", "JavaScript"};

// Fixes what all Flutter types share: the general skill id, Firebase support and store deployment,
// none of them marked as coming soon. The icon is a char32_t because values such as 0xF019B do not
// fit in 16 bits.
ProjectType flutterType(const QString &id, const QString &label, const QString &tagline, QList<Section> sections,
                        QStringList chips, char32_t icon, const QString &designSkillId)
{
    // The values are matched to the members of ProjectType by position, so a member added or moved
    // there must be followed here and in webType. The design skill id is passed twice, once by
    // itself and once as the only element of a list.
    return {id,         label, tagline, std::move(sections), std::move(chips), icon, QStringLiteral("flutter_skill"),
            designSkillId, {designSkillId},
            /*isFlutter=*/true, /*supportsFirebase=*/true, /*comingSoon=*/false, /*allowsStoreDeploy=*/true};
}

// The web counterpart of flutterType, with Firebase and store deployment off. Here comingSoon is a
// parameter because the web types differ in it: web_scroll passes true, the other two false.
ProjectType webType(const QString &id, const QString &label, const QString &tagline, QList<Section> sections,
                    QStringList chips, char32_t icon, const QString &designSkillId, bool comingSoon)
{
    return {id,         label, tagline, std::move(sections), std::move(chips), icon, QStringLiteral("web_skill"),
            designSkillId, {designSkillId},
            /*isFlutter=*/false, /*supportsFirebase=*/false, comingSoon, /*allowsStoreDeploy=*/false};
}

// Built in the order the create-project view offers the types.
QList<ProjectType> buildCatalogue()
{
    // Copies the shared list before inserting, which gives "Flutter", "Flutter Scene", "Android"
    // and so on for the 3D type only.
    QStringList game3dChips = flutterChips;
    game3dChips.insert(1, QStringLiteral("Flutter Scene"));
    // lookupOrder swaps entries by index, so inserting or moving a type before the web entries
    // means adjusting the indexes there.
    return {
        flutterType(appTypeId, "App", "Cross-platform apps with adaptive UI on every device.", appSections(),
                    flutterChips, 0xF019B, "ux_ui_app_skill"),
        flutterType("flutter_game", "2D Game", "Interactive 2D games with HUD, canvas, and player-experience UX.",
                    gameSections(), flutterChips, 0xF01BC, "ux_ui_game_skill"),
        flutterType("flutter_game_3d", "3D Game", "Realtime 3D games with Flutter Scene, glTF, and overlay HUD.",
                    game3dSections(), game3dChips, 0xF0289, "ux_ui_game_3d_skill"),
        webType("web_basic", "Web Basic", "Clean marketing sites with light motion.", webBasicSections(),
                webChipsBase + QStringList{"GSAP"}, 0xF83F, "ux_ui_web_basic_skill", false),
        webType("web_premium", "Web Premium", "Static sites with rich motion and premium polish.",
                webPremiumSections(), webChipsBase + QStringList{"GSAP", "WebGL (optional)"}, 0xF8E6,
                "ux_ui_web_skill", false),
        webType("web_scroll", "Web Cinematic", "Scroll-scrubbed fly-through world sites.", webScrollSections(),
                webChipsBase + QStringList{"Scroll scrub", "Video"}, 0xF0251, "ux_ui_web_cinematic_skill", true),
    };
}

} // namespace

// Compares ids rather than a stored flag, so a further game type has to be added here as well as
// to the catalogue.
bool ProjectType::isFlutterGame() const
{
    return id == QLatin1String("flutter_game") || id == QLatin1String("flutter_game_3d");
}

const QList<ProjectType> &ProjectType::createProjectOrder()
{
    // The catalogue reads this file's constant strings, so the first call must not come from the
    // initialiser of a global in another source file, where the order of construction is not
    // fixed.
    static const QList<ProjectType> types = buildCatalogue();
    return types;
}

const QList<ProjectType> &ProjectType::lookupOrder()
{
    static const QList<ProjectType> types = [] {
        // Works on a copy, so the display order is untouched. Counting from 0, web_basic is at 3
        // and web_premium at 4 before the swap.
        QList<ProjectType> out = createProjectOrder();
        out.swapItemsAt(3, 4); // web_premium is searched before web_basic
        return out;
    }();
    return types;
}

// Never fails: an unknown or empty id gives the first entry, flutter_app, which the swap in
// lookupOrder leaves in place. The match is exact and case-sensitive, so "Web_Basic" also ends up
// as flutter_app. Callers that must tell an unknown id apart have to compare the returned id with
// their own.
const ProjectType &ProjectType::fromId(const QString &typeId)
{
    const QList<ProjectType> &types = lookupOrder();
    for (const ProjectType &type : types) {
        if (type.id == typeId)
            return type;
    }
    return types.front();
}

// Tests the raw id without the fallback of fromId, so an unknown id is simply not a web type. The
// ids are listed by hand, and a new web type must be added here too.
bool ProjectType::isWebTypeId(const QString &typeId)
{
    return typeId == QLatin1String("web_premium") || typeId == QLatin1String("web_basic")
        || typeId == QLatin1String("web_scroll");
}

} // namespace orvane
