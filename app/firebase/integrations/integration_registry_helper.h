#pragma once

#include <QList>
#include <QString>

namespace orvane {

// One integration the catalogue offers.
struct IntegrationCatalogEntry {
    QString id;
    QString displayName;
};

class IntegrationRegistryHelper {
public:
    // In the catalogue's order.
    static const QList<IntegrationCatalogEntry> &all();
};

} // namespace orvane
