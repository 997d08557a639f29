#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace orvane {

// The store listing catalogue a category belongs to.
enum class MarketplaceCategoryCatalog { playStoreApp, playStoreGame, web };

// A listing category: its stored id, the label shown and its catalogue.
struct MarketplaceCategory {
    QString id;
    QString label;
    MarketplaceCategoryCatalog catalog = MarketplaceCategoryCatalog::playStoreApp;

    // Identity is the id alone: a label may be reworded without making a
    // stored listing's category a different one.
    friend bool operator==(const MarketplaceCategory &a, const MarketplaceCategory &b) { return a.id == b.id; }
};

inline size_t qHash(const MarketplaceCategory &category, size_t seed = 0) { return qHash(category.id, seed); }

// The fixed category lists, per project type. They are constants of the
// program, never fetched.
class MarketplaceCategoryCatalogData {
public:
    static MarketplaceCategoryCatalog catalogForProjectType(const QString &projectTypeId);
    // Never empty; the listing dialog preselects the first entry.
    static QList<MarketplaceCategory> forProjectType(const QString &projectTypeId);
    static QString categoryDropdownLabelForProjectType(const QString &projectTypeId);
    static QList<MarketplaceCategory> forCatalog(MarketplaceCategoryCatalog catalog);
    // App, then game, then web categories.
    static QList<MarketplaceCategory> all();
};

} // namespace orvane
