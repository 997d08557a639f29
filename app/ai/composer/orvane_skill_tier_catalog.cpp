/*
 * Maps a skill id, and for "flutter_skill" also the project type, to an ordered list of asset
 * paths, each labelled with a tier name. Ids with a fixed list are answered first, with their
 * whole list in the core tier. Other ids are resolved to a profile, whose tier map supplies the
 * paths and whose tier order decides their sequence. The 3D game profile is derived from the 2D
 * game map, so edits to the shared Flutter lists reach it too. Nothing here checks that the files
 * exist; the code only builds paths, and it keeps no state beyond the constant table of fixed
 * lists.
 */
#include "app/ai/composer/orvane_skill_tier_catalog.h"

#include "app/platform/project_type.h"

#include <utility>
#include <vector>

namespace orvane {

namespace {

using Tier = OrvaneSkillTier;

// Skills whose files are not split by tier, with paths relative to assets/skills/. A vector of
// pairs is used because the written order matters: knownSkillIds returns the ids in this order,
// and tieredAssetsFor returns the paths as listed. An id added here takes precedence over a
// profile of the same id.
const std::vector<std::pair<QString, QStringList>> &tierFixedLists()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::pair<QString, QStringList>> lists{
        {"ux_ui_app_skill",
         {"flutter/app/ux_ui.md", "flutter/app/visual_identity.md", "flutter/app/theme.md",
          "vendor/taste/taste_flutter_app.md", "vendor/tavik/tavik_design_eng.md",
          "vendor/frontend_design/frontend_design_flutter_app.md"}},
        {"ux_ui_game_skill",
         {"flutter/game/ux_ui.md", "flutter/game/visual_fidelity.md", "flutter/app/theme.md",
          "vendor/taste/taste_flutter_game.md", "vendor/frontend_design/frontend_design_flutter_game.md"}},
        {"ux_ui_game_3d_skill",
         {"flutter/game_3d/ux_ui.md", "flutter/game_3d/visual_fidelity.md", "flutter/game_3d/gameplay.md",
          "flutter/game_3d/genres.md", "flutter/game_3d/vehicle.md", "flutter/game_3d/kits.md", "flutter/app/theme.md",
          "vendor/taste/taste_flutter_game_3d.md", "vendor/frontend_design/frontend_design_flutter_game_3d.md"}},
        {"ux_ui_web_skill",
         {"web/ux_ui.md", "web/webflow_parity.md", "web/uniqueness.md", "web/visual_design.md", "web/imagery.md",
          "web/families/README.md", "web/recipes/sections.md", "web/recipes/interactions.md", "web/animations.md",
          "vendor/taste/taste_cinematic_web.md", "vendor/tavik/tavik_design_eng.md", "vendor/impeccable/craft_floor.md",
          "vendor/impeccable/layout.md", "vendor/impeccable/typeset.md", "vendor/frontend_design/frontend_design_web.md"}},
        {"ux_ui_web_basic_skill",
         {"web/ux_ui_basic.md", "web/uniqueness.md", "web/visual_design.md", "web/imagery.md",
          "web/families/README.md", "web/families/basic_override.md", "web/families/services-trust.md",
          "web/families/saas-clean.md", "web/families/portfolio-minimal.md", "web/families/hospitality-warm.md",
          "web/recipes/sections.md", "vendor/taste/taste_basic_web.md", "vendor/tavik/tavik_design_eng.md",
          "vendor/impeccable/craft_floor.md", "vendor/impeccable/layout.md", "vendor/impeccable/typeset.md",
          "vendor/frontend_design/frontend_design_web.md"}},
        {"ux_ui_web_cinematic_skill",
         {"web/cinematic/SKILL.md", "web/cinematic/prompts.md", "web/cinematic/pipeline.md",
          "vendor/taste/taste_scroll_cinematic.md", "vendor/frontend_design/frontend_design_web_cinematic.md"}},
        {"threejs_skill", {"threejs/SKILL.md"}},
        {"design_skill", {"design_skill/SKILL.md"}},
    };
    return lists;
}

// The folder is given without a trailing slash: "assets/skills/web" and "tiers.md" become
// "assets/skills/web/tiers.md". The order of the input is kept.
QStringList tierPrefixed(const QString &folder, const QStringList &relative)
{
    QStringList paths;
    for (const QString &path : relative)
        paths << folder + QLatin1Char('/') + path;
    return paths;
}

// The app and the 2D game profiles hold the same relative files and differ only in the folder. A
// name added here must therefore exist below both flutter/app and flutter/game, and the 3D profile
// takes it over from the game folder unless it belongs to the core tier.
QMap<Tier, QStringList> tierFlutterMap(const QString &folder)
{
    // These names get two prefixes, first templates/utils/ and then the folder, as in
    // assets/skills/flutter/app/templates/utils/hexColor/hex_color.dart.txt. The start-up and
    // sign-in helpers from the same directory are listed under bootstrap instead; naming them here
    // as well would return them twice, because duplicates are not removed later.
    QStringList utils;
    for (const char *name :
         {"navigation_service.dart.txt", "app_constant.dart.txt", "app_version.dart.txt", "custom_colors.dart.txt",
          "custom_text_size.dart.txt", "restart_app.dart.txt", "hexColor/hex_color.dart.txt",
          "helper/app_check_helper.dart.txt", "helper/app_life_cycle_helper.dart.txt", "helper/theme_helper.dart.txt",
          "helper/network_time_helper.dart.txt", "helper/notifications_helper.dart.txt",
          "helper/rate_app_helper.dart.txt", "helper/deep_link_helper.dart.txt", "helper/download_helper.dart.txt",
          "helper/file_helper.dart.txt"})
        utils << QStringLiteral("templates/utils/") + QString::fromLatin1(name);
    // All eight tiers have an entry. The order inside each list is the order callers receive,
    // while the order of the tiers comes from _profileTierOrder and not from this map.
    return {
        {Tier::core, tierPrefixed(folder, {"SKILL.md", "projects.md", "tiers.md"})},
        {Tier::bootstrap,
         tierPrefixed(folder,
                      {"templates/README.md", "templates/main.dart.txt", "templates/view/first_view.dart.txt",
                       "templates/view/sign_in_view.dart.txt", "templates/controller/app_controllers.dart.txt",
                       "templates/utils/helper/init_app_helper.dart.txt",
                       "templates/utils/helper/google_sign_in_helper.dart.txt",
                       "templates/utils/helper/google_oauth_client_id.dart.txt",
                       "templates/utils/helper/desktop_google_sign_in_helper.dart.txt",
                       "templates/utils/helper/desktop_google_sign_in_io.dart.txt",
                       "templates/utils/helper/desktop_google_sign_in_stub.dart.txt",
                       "templates/controller/account_controller/controller_account.dart.txt",
                       "templates/model/controller_account/user_model.dart.txt",
                       "templates/model/controller_account/user_provider.dart.txt",
                       "templates/view/main_view.dart.txt", "templates/view/home_view.dart.txt",
                       "templates/test/widget_test.dart.txt", "templates/test/get_storage_helper_test.dart.txt"})},
        {Tier::scaffold, tierPrefixed(folder, {"scaffold.md", "notifications.md"})},
        {Tier::infra,
         tierPrefixed(folder,
                      {"templates/locale/audio_helper.dart.txt", "templates/locale/get_storage_helper.dart.txt",
                       "templates/remote/request.dart.txt", "templates/remote/services.dart.txt",
                       "templates/remote/apis_model.dart.txt", "templates/remote/firebase/crud_firestore.dart.txt",
                       "templates/remote/firebase/crud_firebase_storage.dart.txt",
                       "templates/remote/firebase/crud_realtime_database.dart.txt",
                       "templates/controller/config_controller/controller_config.dart.txt",
                       "templates/controller/network_controller/controller_network.dart.txt",
                       "templates/controller/first_view_controller/controller_first_view.dart.txt",
                       "templates/controller/navigator_controller/controller_navigator.dart.txt",
                       "templates/model/config_controller/remote_config_model.dart.txt",
                       "templates/model/config_controller/ads_remote_config.dart.txt"})},
        {Tier::featureDocs, tierPrefixed(folder, {"architecture.md", "database.md"})},
        {Tier::functions, tierPrefixed(folder, {"functions.md"})},
        {Tier::utils, tierPrefixed(folder, utils)},
        {Tier::ui,
         tierPrefixed(folder,
                      {"templates/view/loading/loading_view.dart.txt",
                       "templates/view/loading/loading_no_internet_view.dart.txt",
                       "templates/view/loading/loading_maintenance_view.dart.txt",
                       "templates/view/loading/loading_old_app_version_view.dart.txt",
                       "templates/widgets/first_view/first_view_splash_config.dart.txt",
                       "templates/widgets/first_view/first_view_background_widget.dart.txt",
                       "templates/widgets/first_view/first_view_brand_widget.dart.txt",
                       "templates/widgets/first_view/first_view_progress_panel_widget.dart.txt",
                       "templates/widgets/loading/loading_gate_shell_widget.dart.txt",
                       "templates/widgets/loading/loading_widget.dart.txt",
                       "templates/widgets/background_handler/background_handler_default.dart.txt",
                       "templates/widgets/buttons/animated_button.dart.txt"})},
    };
}

// Only four tiers have entries, the same four that _profileTierOrder gives for the web profile. A
// tier added here must be added there too, or its files will not be returned.
QMap<Tier, QStringList> tierWebMap()
{
    const QString folder = QStringLiteral("assets/skills/web");
    return {
        {Tier::core, tierPrefixed(folder, {"SKILL.md", "tiers.md"})},
        {Tier::scaffold, tierPrefixed(folder, {"scaffold.md"})},
        {Tier::featureDocs, tierPrefixed(folder, {"architecture.md", "performance.md", "accessibility.md", "pwa.md"})},
        {Tier::ui,
         tierPrefixed(folder,
                      {"webflow_parity.md", "uniqueness.md", "families/README.md", "families/saas-clean.md",
                       "families/agency-editorial.md", "families/dark-tech.md", "families/ecommerce-gallery.md",
                       "families/portfolio-minimal.md", "families/hospitality-warm.md", "families/services-trust.md",
                       "families/startup-bold.md", "families/product-scroll.md", "recipes/sections.md",
                       "recipes/interactions.md", "animations.md", "visual_design.md", "imagery.md", "components.md",
                       "templates/README.md", "templates/index.html.txt", "templates/tokens.css.txt",
                       "templates/base.css.txt", "templates/components.css.txt", "templates/motion.js.txt"})},
    };
}

} // namespace

QString OrvaneSkillTierX::name(OrvaneSkillTier tier)
{
    // There is no default case, so a compiler can warn when a new tier lacks a name. The strings
    // are the labels put into asset entries and the ones fromName reads back, so renaming one
    // changes both. A value outside the enumeration gives an empty string.
    switch (tier) {
    case Tier::core: return QStringLiteral("core");
    case Tier::bootstrap: return QStringLiteral("bootstrap");
    case Tier::scaffold: return QStringLiteral("scaffold");
    case Tier::infra: return QStringLiteral("infra");
    case Tier::featureDocs: return QStringLiteral("featureDocs");
    case Tier::functions: return QStringLiteral("functions");
    case Tier::utils: return QStringLiteral("utils");
    case Tier::ui: return QStringLiteral("ui");
    }
    return QString();
}

QString OrvaneSkillTierX::toString(OrvaneSkillTier tier)
{
    return QStringLiteral("OrvaneSkillTier.") + name(tier);
}

// Compares against name() for each listed tier, so the two directions cannot drift apart. The
// match is exact: "ui" is found, while "UI" and the toString form "OrvaneSkillTier.ui" are not. A
// new tier has to be added to the list in this loop.
std::optional<OrvaneSkillTier> OrvaneSkillTierX::fromName(const QString &name)
{
    for (Tier tier : {Tier::core, Tier::bootstrap, Tier::scaffold, Tier::infra, Tier::featureDocs, Tier::functions,
                      Tier::utils, Tier::ui}) {
        // The class qualifier is needed because the parameter called name hides the function.
        if (OrvaneSkillTierX::name(tier) == name)
            return tier;
    }
    return std::nullopt;
}

// The sequence in which tieredAssetsFor emits tiers. The three Flutter profiles share the full
// list of eight, and web skips the four for which tierWebMap has no files.
QList<OrvaneSkillTier> OrvaneSkillTierCatalog::_profileTierOrder(OrvaneSkillProfile profile)
{
    if (profile == OrvaneSkillProfile::web)
        return {Tier::core, Tier::scaffold, Tier::featureDocs, Tier::ui};
    return {Tier::core, Tier::bootstrap, Tier::scaffold, Tier::infra,
            Tier::featureDocs, Tier::functions, Tier::utils, Tier::ui};
}

// The maps are built anew on each call, so a caller that needs several tiers should keep the
// result, as tieredAssetsFor does.
QMap<OrvaneSkillTier, QStringList> OrvaneSkillTierCatalog::_assetsByTierFor(OrvaneSkillProfile profile)
{
    switch (profile) {
    case OrvaneSkillProfile::flutterApp: return tierFlutterMap(QStringLiteral("assets/skills/flutter/app"));
    case OrvaneSkillProfile::flutterGame: return tierFlutterMap(QStringLiteral("assets/skills/flutter/game"));
    case OrvaneSkillProfile::flutterGame3d: return _flutterGame3dAssetsByTier();
    case OrvaneSkillProfile::web: return tierWebMap();
    }
    return {};
}

// Takes the 2D game's map, redirects two files to the 3D folder and appends the 3D additions.
// Paths that are not redirected still point into flutter/game, so the result mixes both folders:
// scaffold, for example, holds the game's scaffold.md and notifications.md followed by the 3D
// scaffold.md.
QMap<OrvaneSkillTier, QStringList> OrvaneSkillTierCatalog::_flutterGame3dAssetsByTier()
{
    const QString g = QStringLiteral("assets/skills/flutter/game_3d");
    const QMap<Tier, QStringList> game = tierFlutterMap(QStringLiteral("assets/skills/flutter/game"));
    // Replaces a path where it stands, so the 3D home view keeps the place the 2D one had in the
    // bootstrap list. The leading slash in each suffix makes the match cover the whole directory
    // and file name. The lambda holds references to g and game and is used only while both are
    // alive.
    const auto swapped = [&](Tier tier) {
        QStringList paths;
        for (const QString &path : game.value(tier)) {
            if (path.endsWith(QLatin1String("/templates/view/home_view.dart.txt")))
                paths << g + QStringLiteral("/templates/view/home_view.dart.txt");
            else if (path.endsWith(QLatin1String("/templates/widgets/first_view/first_view_splash_config.dart.txt")))
                paths << g + QStringLiteral("/templates/widgets/first_view/first_view_splash_config.dart.txt");
            else
                paths << path;
        }
        return paths;
    };
    // Core is the one tier that takes nothing from the game map, so the 2D SKILL.md never appears
    // beside the 3D one. In the tiers with additions the shared files come first: featureDocs has
    // the game's two documents and then six from the 3D folder.
    return {
        {Tier::core, tierPrefixed(g, {"SKILL.md", "projects.md", "tiers.md"})},
        {Tier::bootstrap, swapped(Tier::bootstrap)},
        {Tier::scaffold, swapped(Tier::scaffold) + tierPrefixed(g, {"scaffold.md"})},
        {Tier::infra, swapped(Tier::infra)},
        {Tier::featureDocs,
         swapped(Tier::featureDocs) +
             tierPrefixed(g, {"scene.md", "visual_fidelity.md", "kits.md", "gameplay.md", "genres.md", "vehicle.md"})},
        {Tier::functions, swapped(Tier::functions)},
        {Tier::utils,
         swapped(Tier::utils) +
             tierPrefixed(g, {"templates/utils/helper/scene_view_helper.dart.txt",
                              "templates/utils/helper/world_loop_helper.dart.txt",
                              "templates/utils/helper/world_ambient_helper.dart.txt",
                              "templates/utils/helper/vehicle_rig_helper.dart.txt",
                              "templates/utils/helper/race_arcade_helper.dart.txt",
                              "templates/utils/helper/character_clip_helper.dart.txt", "templates/tool/author_glb.py.txt",
                              "templates/hook/build.dart.txt"})},
        {Tier::ui, swapped(Tier::ui) + tierPrefixed(g, {"templates/widgets/home_view/game_hud_overlay_widget.dart.txt",
                                                         "templates/widgets/home_view/scene_loading_gate_widget.dart.txt"})},
    };
}

// Only "flutter_skill" looks at the project type; the other ids name their profile directly, and
// the type is ignored for them. Ids with a fixed list give no profile here, which is why
// tieredAssetsFor searches those lists first.
std::optional<OrvaneSkillProfile> OrvaneSkillTierCatalog::profileFor(const QString &projectTypeId,
                                                                     const QString &skillId)
{
    if (skillId == QLatin1String("web_skill"))
        return OrvaneSkillProfile::web;
    if (skillId == QLatin1String("flutter_app_skill"))
        return OrvaneSkillProfile::flutterApp;
    if (skillId == QLatin1String("flutter_game_skill"))
        return OrvaneSkillProfile::flutterGame;
    if (skillId == QLatin1String("flutter_game_3d_skill"))
        return OrvaneSkillProfile::flutterGame3d;
    if (skillId == QLatin1String("flutter_skill")) {
        const ProjectType &type = ProjectType::fromId(projectTypeId);
        // Tested before isFlutterGame(), so the 3D type gets its own profile whatever that method
        // answers for it. A type that passes neither test falls back to the app profile.
        if (type.id == QLatin1String("flutter_game_3d"))
            return OrvaneSkillProfile::flutterGame3d;
        if (type.isFlutterGame())
            return OrvaneSkillProfile::flutterGame;
        return OrvaneSkillProfile::flutterApp;
    }
    return std::nullopt;
}

// An unknown skill id gives an empty list, not an error. The project type affects the result only
// for "flutter_skill".
QList<OrvaneSkillTierAssetEntry> OrvaneSkillTierCatalog::tieredAssetsFor(const QString &projectTypeId,
                                                                         const QString &skillId)
{
    QList<OrvaneSkillTierAssetEntry> entries;
    for (const auto &[id, paths] : tierFixedLists()) {
        if (id != skillId)
            continue;
        // Fixed lists have no tiers of their own, so each file is labelled core. "threejs_skill"
        // gives a single entry, core with assets/skills/threejs/SKILL.md.
        for (const QString &path : paths)
            entries.append({QStringLiteral("core"), QStringLiteral("assets/skills/") + path});
        return entries;
    }
    const auto profile = profileFor(projectTypeId, skillId);
    if (!profile)
        return entries;
    const QMap<Tier, QStringList> byTier = _assetsByTierFor(*profile);
    // Walks the profile's order because a QMap iterates by key, which would tie the result to the
    // enum values. A tier without an entry in the map yields an empty list and adds nothing. For
    // web this gives 2 core files, 1 scaffold, 4 featureDocs and 24 ui, 31 in all.
    for (Tier tier : _profileTierOrder(*profile)) {
        for (const QString &path : byTier.value(tier))
            entries.append({OrvaneSkillTierX::name(tier), path});
    }
    return entries;
}

// Returns the eight fixed-list ids and then the five that profileFor recognises. New fixed lists
// show up by themselves, but the five are written out and must match the literals in profileFor.
QStringList OrvaneSkillTierCatalog::knownSkillIds()
{
    QStringList ids;
    for (const auto &entry : tierFixedLists())
        ids << entry.first;
    ids << QStringLiteral("web_skill") << QStringLiteral("flutter_app_skill") << QStringLiteral("flutter_game_skill")
        << QStringLiteral("flutter_game_3d_skill") << QStringLiteral("flutter_skill");
    return ids;
}

} // namespace orvane
