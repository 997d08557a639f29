#pragma once

#include "app/core/ordered_json.h"

#include <QVariantMap>

namespace orvane {

// Credential records travel to the back end as maps and are kept here as
// JSON objects.
class IntegrationVaultJson {
public:
    static QVariantMap toVariantMap(const Json &object);
    // An object; empty for anything else.
    static Json fromVariantMap(const QVariantMap &map);
};

} // namespace orvane
