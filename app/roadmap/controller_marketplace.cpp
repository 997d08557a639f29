/*
 * Holds the search text and filters of the marketplace page and works out from them which listings
 * to show. The setters store their value and notify listeners; the list is not cached but computed
 * by _filteredListings on each call. Earnings and commission are read through from the account and
 * configuration controllers, so they are current at the time of the call. The two actions answer
 * at once with the unavailability text.
 */
#include "app/roadmap/controller_marketplace.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/app_constant.h"
#include "app/platform/controller_config.h"

#include <algorithm>

namespace orvane {

namespace {

// None means no restriction by type, which is what `all` stands for. The switch has no default
// branch, so a compiler can warn when a new filter value is not handled.
std::optional<MarketplaceCategoryCatalog> catalogOfFilter(MarketplaceCatalogFilter filter)
{
    switch (filter) {
    case MarketplaceCatalogFilter::app:
        return MarketplaceCategoryCatalog::playStoreApp;
    case MarketplaceCatalogFilter::game:
        return MarketplaceCategoryCatalog::playStoreGame;
    case MarketplaceCatalogFilter::web:
        return MarketplaceCategoryCatalog::web;
    case MarketplaceCatalogFilter::all:
        break;
    }
    return std::nullopt;
}

// Finds the type through the category, since the type filter has no other link to a listing here.
// An unknown id gives none.
std::optional<MarketplaceCategoryCatalog> catalogOfCategoryId(const QString &categoryId)
{
    const QList<MarketplaceCategory> every = MarketplaceCategoryCatalogData::all();
    const auto found = std::find_if(every.begin(), every.end(),
                                    [&](const MarketplaceCategory &category) { return category.id == categoryId; });
    if (found == every.end())
        return std::nullopt;
    return found->catalog;
}

// The needle must already be lower case, since only the listing's side is lowered here. A part of
// the title or of any one search key is enough.
bool listingMatchesSearch(const MarketplaceListingModel &listing, const QString &needle)
{
    if (listing.title.toLower().contains(needle))
        return true;
    return std::any_of(listing.searchKeys.begin(), listing.searchKeys.end(),
                       [&](const QString &key) { return key.toLower().contains(needle); });
}

} // namespace

ControllerMarketplace::ControllerMarketplace()
    : ControllerMarketplace(appContainer().read<ControllerAccount>(), appContainer().read<ControllerConfig>())
{
}

ControllerMarketplace::ControllerMarketplace(ControllerAccount &account, ControllerConfig &config)
    : m_account(account), m_config(config)
{
}

// Drops a notification that is still waiting for its delay.
ControllerMarketplace::~ControllerMarketplace() { m_searchNotify.cancel(); }

// The text is stored at once and only the notification waits. Each call restarts the 200 ms:
// keystrokes at 0, 100 and 150 ms lead to a single notification at 350 ms. A filter change in
// between notifies immediately, and listeners then already see the new text.
void ControllerMarketplace::setSearchQuery(const QString &text)
{
    m_searchQuery = text;
    m_searchNotify.cancel();
    m_searchNotify = Clock::instance().singleShot(searchNotifyDelayMs, this, [this] { notifyListeners(); });
}

void ControllerMarketplace::setExclusiveFilter(MarketplaceExclusiveFilter filter)
{
    if (filter == m_exclusiveFilter)
        return;
    m_exclusiveFilter = filter;
    notifyListeners();
}

void ControllerMarketplace::setCatalogFilter(MarketplaceCatalogFilter filter)
{
    if (filter == m_catalogFilter)
        return;
    m_catalogFilter = filter;
    // Reset before notifying, so listeners never see the new type paired with a category chosen
    // under the old one. Choosing the same type again returns earlier and keeps the category.
    m_categoryId.reset();
    notifyListeners();
}

void ControllerMarketplace::setCategoryId(const std::optional<QString> &id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    notifyListeners();
}

// A listing has to pass every check; an unset filter or a blank search lets all through. The
// result is a new list, so m_listings keeps its order.
QList<MarketplaceListingModel> ControllerMarketplace::_filteredListings() const
{
    const std::optional<MarketplaceCategoryCatalog> catalog = catalogOfFilter(m_catalogFilter);
    const QString needle = m_searchQuery.trimmed().toLower();
    QList<MarketplaceListingModel> shown;
    for (const MarketplaceListingModel &listing : m_listings) {
        if (listing.status != MarketplaceListingStatus::active)
            continue;
        if (m_exclusiveFilter == MarketplaceExclusiveFilter::exclusive && !listing.isExclusive)
            continue;
        if (m_exclusiveFilter == MarketplaceExclusiveFilter::multiLicense && listing.isExclusive)
            continue;
        // A listing whose category is unknown has no type, so it differs from any chosen one: it
        // is hidden under app, game and web, and shown under `all`.
        if (catalog && catalogOfCategoryId(listing.categoryId) != catalog)
            continue;
        if (m_categoryId && !m_categoryId->isEmpty() && listing.categoryId != *m_categoryId)
            continue;
        if (!needle.isEmpty() && !listingMatchesSearch(listing, needle))
            continue;
        shown.append(listing);
    }
    // Sorts by lower-cased title, so "alpha" comes before "Beta". Listings with equal titles keep
    // their order in m_listings.
    std::stable_sort(shown.begin(), shown.end(), [](const MarketplaceListingModel &a, const MarketplaceListingModel &b) {
        return a.title.toLower() < b.title.toLower();
    });
    return shown;
}

// Reads 0 while nobody is signed in.
double ControllerMarketplace::marketplaceEarningsUsd() const
{
    const std::optional<UserModel> &user = m_account.user();
    return user ? user->marketplaceEarningsUsd : 0.0;
}

int ControllerMarketplace::commissionPercent() const
{
    return m_config.remoteConfig().marketplaceCommissionPercent;
}

// The argument is left unnamed because it is not used; nothing is sent or stored.
QCoro::Task<std::optional<QString>> ControllerMarketplace::createListing(QString)
{
    co_return AppConstant::marketplaceUnavailableText;
}

QCoro::Task<std::optional<QString>> ControllerMarketplace::requestCashout()
{
    co_return AppConstant::marketplaceUnavailableText;
}

void ControllerMarketplace::cancelStream() { m_listingsSubscription.cancel(); }

QList<MarketplaceCategory> ControllerMarketplace::categoriesForFilter(MarketplaceCatalogFilter filter)
{
    const std::optional<MarketplaceCategoryCatalog> catalog = catalogOfFilter(filter);
    return catalog ? MarketplaceCategoryCatalogData::forCatalog(*catalog) : MarketplaceCategoryCatalogData::all();
}

} // namespace orvane
