#pragma once

#include <QList>
#include <QString>

namespace orvane {

// One integration the catalogue offers.
struct IntegrationSpecModel {
    QString id;
    QString displayName;
};

class IntegrationRegistryHelper {
public:
    // In the catalogue's order.
    static const QList<IntegrationSpecModel> &all();
};

} // namespace orvane
