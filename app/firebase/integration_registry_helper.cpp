#include "app/firebase/integration_registry_helper.h"

namespace orvane {

const QList<IntegrationSpecModel> &IntegrationRegistryHelper::all()
{
    static const QList<IntegrationSpecModel> specs{
        {QStringLiteral("google"), QStringLiteral("Google (Firebase)")},
        {QStringLiteral("figma"), QStringLiteral("Figma")},
    };
    return specs;
}

} // namespace orvane
