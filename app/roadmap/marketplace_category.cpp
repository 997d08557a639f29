/*
 * Holds the fixed category tables and maps a project type to one of them. catalogForProjectType()
 * makes that choice in one place, and both the category list and the dropdown label follow it, so
 * the two cannot disagree for the same project type. Each call builds a fresh list from the
 * constant rows, so there is no shared state to guard.
 */
#include "app/roadmap/marketplace_category.h"

#include "app/platform/project_type.h"

#include <utility>

namespace orvane {

namespace {

using CategoryRow = std::pair<const char *, const char *>;

// Each row is the stored id, then the label shown. Labels can be reworded freely, but a changed id
// no longer matches listings saved with the old one. Row order matters too, as lists keep it and
// the first entry is the one preselected.
const CategoryRow kAppCategories[] = {
    {"art_and_design", "Art & Design"},
    {"auto_and_vehicles", "Auto & Vehicles"},
    {"beauty", "Beauty"},
    {"books_and_reference", "Books & Reference"},
    {"business", "Business"},
    {"comics", "Comics"},
    {"communication", "Communication"},
    {"dating", "Dating"},
    {"education", "Education"},
    {"entertainment", "Entertainment"},
    {"events", "Events"},
    {"finance", "Finance"},
    {"food_and_drink", "Food & Drink"},
    {"health_and_fitness", "Health & Fitness"},
    {"house_and_home", "House & Home"},
    {"libraries_and_demo", "Libraries & Demo"},
    {"lifestyle", "Lifestyle"},
    {"maps_and_navigation", "Maps & Navigation"},
    {"medical", "Medical"},
    {"music_and_audio", "Music & Audio"},
    {"news_and_magazines", "News & Magazines"},
    {"parenting", "Parenting"},
    {"personalization", "Personalization"},
    {"photography", "Photography"},
    {"productivity", "Productivity"},
    {"shopping", "Shopping"},
    {"social", "Social"},
    {"sports", "Sports"},
    {"tools", "Tools"},
    {"travel_and_local", "Travel & Local"},
    {"video_players_and_editors", "Video Players & Editors"},
    {"weather", "Weather"},
};

// The prefix keeps ids distinct across catalogues, which matters because categories compare by id
// alone: "sports" and "game_sports" both read "Sports" but are different categories. A new game
// row needs the prefix as well.
const CategoryRow kGameCategories[] = {
    {"game_action", "Action"},       {"game_adventure", "Adventure"},
    {"game_arcade", "Arcade"},       {"game_board", "Board"},
    {"game_card", "Card"},           {"game_casino", "Casino"},
    {"game_casual", "Casual"},       {"game_educational", "Educational"},
    {"game_music", "Music"},         {"game_puzzle", "Puzzle"},
    {"game_racing", "Racing"},       {"game_role_playing", "Role Playing"},
    {"game_simulation", "Simulation"}, {"game_sports", "Sports"},
    {"game_strategy", "Strategy"},   {"game_trivia", "Trivia"},
    {"game_word", "Word"},
};

// These ids carry a prefix for the same reason: "education" is an app category and "web_education"
// a web one.
const CategoryRow kWebCategories[] = {
    {"web_landing_page", "Landing Page"},
    {"web_saas_dashboard", "SaaS & Dashboard"},
    {"web_ecommerce", "E-Commerce"},
    {"web_portfolio", "Portfolio"},
    {"web_blog_magazine", "Blog & Magazine"},
    {"web_documentation", "Documentation"},
    {"web_marketing", "Marketing & Campaign"},
    {"web_community", "Community & Forum"},
    {"web_education", "Education & Course"},
    {"web_entertainment", "Entertainment & Media"},
    {"web_interactive_3d", "3D & Interactive"},
    {"web_tools_utilities", "Tools & Utilities"},
    {"web_corporate_agency", "Corporate & Agency"},
    {"web_real_estate", "Real Estate"},
    {"web_restaurant_food", "Restaurant & Food"},
};

// Taking the array by reference keeps its length in the type, so N follows the table: the 17 game
// rows give N = 17, and an added row needs no count changed by hand. The catalogue is not in the
// rows and is stamped on each entry here.
template<size_t N>
QList<MarketplaceCategory> marketplaceCategoryList(const CategoryRow (&rows)[N], MarketplaceCategoryCatalog catalog)
{
    QList<MarketplaceCategory> list;
    list.reserve(int(N));
    for (const CategoryRow &row : rows)
        list.append({QString::fromUtf8(row.first), QString::fromUtf8(row.second), catalog});
    return list;
}

} // namespace

MarketplaceCategoryCatalog MarketplaceCategoryCatalogData::catalogForProjectType(const QString &projectTypeId)
{
    // The checks below use the resolved type and its id, not the text passed in.
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    // Games are tested first, so a type that met both tests would count as a game. Whatever is
    // neither game nor web gets the app catalogue, which makes it the fallback.
    if (type.isFlutterGame())
        return MarketplaceCategoryCatalog::playStoreGame;
    if (ProjectType::isWebTypeId(type.id))
        return MarketplaceCategoryCatalog::web;
    return MarketplaceCategoryCatalog::playStoreApp;
}

QList<MarketplaceCategory> MarketplaceCategoryCatalogData::forCatalog(MarketplaceCategoryCatalog catalog)
{
    switch (catalog) {
    case MarketplaceCategoryCatalog::playStoreGame:
        return marketplaceCategoryList(kGameCategories, catalog);
    case MarketplaceCategoryCatalog::web:
        return marketplaceCategoryList(kWebCategories, catalog);
    // The app case leaves the switch to share the final return, which also covers a value outside
    // the enum, so the result is never an empty list. With no default label, compilers can warn
    // when a new catalogue is not handled here.
    case MarketplaceCategoryCatalog::playStoreApp:
        break;
    }
    return marketplaceCategoryList(kAppCategories, MarketplaceCategoryCatalog::playStoreApp);
}

QList<MarketplaceCategory> MarketplaceCategoryCatalogData::forProjectType(const QString &projectTypeId)
{
    // For a game type this resolves to playStoreGame and returns the 17 game rows.
    return forCatalog(catalogForProjectType(projectTypeId));
}

QString MarketplaceCategoryCatalogData::categoryDropdownLabelForProjectType(const QString &projectTypeId)
{
    // Has the same shape as forCatalog(): a new catalogue needs a case in both, or it falls back
    // to the app wording here and the app rows there.
    switch (catalogForProjectType(projectTypeId)) {
    case MarketplaceCategoryCatalog::playStoreGame:
        return QStringLiteral("Play Store game category");
    case MarketplaceCategoryCatalog::web:
        return QStringLiteral("Web category");
    case MarketplaceCategoryCatalog::playStoreApp:
        break;
    }
    return QStringLiteral("Play Store / App Store category");
}

QList<MarketplaceCategory> MarketplaceCategoryCatalogData::all()
{
    // Yields 32 app, 17 game and 15 web entries, 64 in all, in that order.
    return forCatalog(MarketplaceCategoryCatalog::playStoreApp) + forCatalog(MarketplaceCategoryCatalog::playStoreGame) +
           forCatalog(MarketplaceCategoryCatalog::web);
}

} // namespace orvane
