#include "app/firebase/integrations/integration_policy_helper.h"

namespace orvane {

QStringList IntegrationPolicyHelper::deniedToolNamesFor(const IntegrationEntryModel &item)
{
    QStringList names;
    for (const IntegrationToolPolicyRule &rule : item.toolPolicy) {
        if (rule.effect == IntegrationToolPolicyEffect::deny)
            names << rule.toolName;
    }
    return names;
}

} // namespace orvane
