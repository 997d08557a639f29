#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

enum class MarketplaceListingStatus { active, paused, sold };

// One listing of the marketplace. The marketplace is switched off, so no
// code builds one; the page's filters read these fields.
struct MarketplaceListingModel {
    QString title;
    QString categoryId;
    QStringList searchKeys;
    // An exclusive licence is sold once; otherwise many buyers may license it.
    bool isExclusive = false;
    MarketplaceListingStatus status = MarketplaceListingStatus::active;
};

enum class MarketplaceExclusiveFilter { all, exclusive, multiLicense };

// `app`, `game` and `web` stand for the catalogues of the same order.
enum class MarketplaceCatalogFilter { all, app, game, web };

} // namespace orvane
