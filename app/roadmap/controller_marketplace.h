#pragma once

#include "app/account/user_model.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"
#include "app/roadmap/marketplace_category.h"
#include "app/roadmap/marketplace_listing_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class ControllerAccount;
class ControllerConfig;

// The marketplace page's state: search text, filters and listings. The
// marketplace is switched off in this build: nothing loads listings, and
// creating a listing or cashing out answers the unavailability sentence.
class ControllerMarketplace : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 searchNotifyDelayMs = 200;

    // The process's account and configuration controllers.
    ControllerMarketplace();
    // The earnings come from `account`'s user, the commission from `config`'s
    // remote configuration; both outlive the controller.
    ControllerMarketplace(ControllerAccount &account, ControllerConfig &config);
    ~ControllerMarketplace() override;

    const QString &searchQuery() const { return m_searchQuery; }
    MarketplaceExclusiveFilter exclusiveFilter() const { return m_exclusiveFilter; }
    MarketplaceCatalogFilter catalogFilter() const { return m_catalogFilter; }
    const std::optional<QString> &categoryId() const { return m_categoryId; }
    const QList<MarketplaceListingModel> &listings() const { return m_listings; }

    // Listeners hear of typing once it rests for the delay.
    void setSearchQuery(const QString &text);
    void setExclusiveFilter(MarketplaceExclusiveFilter filter);
    // Clears the category: the choices follow the type.
    void setCatalogFilter(MarketplaceCatalogFilter filter);
    void setCategoryId(const std::optional<QString> &id);

    double marketplaceEarningsUsd() const;
    int commissionPercent() const;

    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> createListing(QString categoryId);
    QCoro::Task<std::optional<QString>> requestCashout();
    void cancelStream();

    // The categories a type filter offers: every one for `all`.
    static QList<MarketplaceCategory> categoriesForFilter(MarketplaceCatalogFilter filter);

private:
    friend class MarketplaceView;

    // The listings the filters and the search let through, by title.
    QList<MarketplaceListingModel> _filteredListings() const;

    ControllerAccount &m_account;
    ControllerConfig &m_config;
    QString m_searchQuery;
    TimerHandle m_searchNotify;
    MarketplaceExclusiveFilter m_exclusiveFilter = MarketplaceExclusiveFilter::all;
    MarketplaceCatalogFilter m_catalogFilter = MarketplaceCatalogFilter::all;
    std::optional<QString> m_categoryId;
    QList<MarketplaceListingModel> m_listings;
    Subscription m_listingsSubscription;
};

} // namespace orvane
