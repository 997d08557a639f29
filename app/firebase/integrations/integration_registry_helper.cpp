#include "app/firebase/integrations/integration_registry_helper.h"

namespace orvane {

const QList<IntegrationCatalogEntry> &IntegrationRegistryHelper::all()
{
    static const QList<IntegrationCatalogEntry> entries{
        {QStringLiteral("google"), QStringLiteral("Google (Firebase)")},
        {QStringLiteral("figma"), QStringLiteral("Figma")},
    };
    return entries;
}

} // namespace orvane
