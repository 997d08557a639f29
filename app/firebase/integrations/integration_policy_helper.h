#pragma once

#include "app/firebase/integrations/integration_registry_helper.h"

#include <QStringList>

namespace orvane {

class IntegrationPolicyHelper {
public:
    // The entry's denied tool names, in rule order.
    static QStringList deniedToolNamesFor(const IntegrationEntryModel &item);
};

} // namespace orvane
