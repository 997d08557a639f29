#include "app/firebase/integrations/integration_vault_json.h"

#include "app/platform/json_encoding.h"


namespace orvane {

QVariantMap IntegrationVaultJson::toVariantMap(const Json &object) { return JsonEncoding::toVariantMap(object); }

Json IntegrationVaultJson::fromVariantMap(const QVariantMap &map)
{
    Json converted = JsonEncoding::toOrderedJson(map);
    return converted.is_object() ? converted : Json::object();
}

} // namespace orvane
